/*
 * Checks the version and product names derived from an installer's path, with either slash style;
 * a file name without the installer part gives two empty strings.
 */
#include "kelm/socket/installer_names.h"

#include <gtest/gtest.h>

namespace kelm::socket {
namespace {

TEST(installer_names, version_and_product_names_from_the_file_name) {
    struct name_case {
        const char* path;
        const char* version_name;
        const char* product_name;
    };
    for (const name_case& c : {
             // With nothing after the installer part both underscores stay: x_installer.exe gives
             // x__x64.
             name_case{"C:\\dl\\brell_installer_v_5_3_1_show.exe", "brell_v_5_3_1_show_x64", "brell"},
             name_case{"./downloads/brell_beta_installer_v_5_2_1_show.exe", "brell_beta_v_5_2_1_show_x64", "brell"},
             name_case{"x_installer.exe", "x__x64", "x"},
             name_case{"setup.exe", "", ""},
             name_case{"", "", ""},
         }) {
        EXPECT_EQ(get_installer_version_name(c.path), c.version_name) << c.path;
        EXPECT_EQ(get_installer_product_name(c.path), c.product_name) << c.path;
    }
}

}  // namespace
}  // namespace kelm::socket
