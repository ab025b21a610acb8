// The open and save dialogs through a stand-in chooser on PATH that records its arguments and
// answers as told: filters, initial folder, the save confirmation, cancelling, a missing file,
// and no chooser at all.
#include "kelm/gl/file_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kelm/log.h"
#include "tests/support/child_test_run.h"
#include "tests/support/file_chooser_stand_in.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class file_dialogs_test : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(folder); }

    std::string arguments() const { return chooser.arguments(); }

    fs::path folder = fs::current_path() / (std::string("file_dialogs_test_") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    kelm::test::file_chooser_stand_in chooser{folder};
};

TEST_F(file_dialogs_test, the_open_dialog_passes_filters_and_folder_and_returns_an_existing_choice) {
    const std::string chosen = (folder / "edid.bin").string();
    kelm::test::write_file(chosen, "x");
    chooser.answer(chosen);
    const fs::path before = fs::current_path();
    EXPECT_EQ(show_open_file_dialog("EDID files\0*.bin;*.hex\0All files\0*.*\0\0"s, "/srv/edids", nullptr), chosen);
    EXPECT_EQ(arguments(),
              "--file-selection\n--filename=/srv/edids/\n--file-filter=EDID files | *.bin *.hex\n"
              "--file-filter=All files | *.*\n");
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(file_dialogs_test, the_save_dialog_accepts_a_new_name_after_confirming_overwrites) {
    const std::string chosen = (folder / "new.bin").string();
    chooser.answer(chosen);
    EXPECT_EQ(show_save_file_dialog({}, "", nullptr), chosen);
    EXPECT_EQ(arguments(), "--file-selection\n--save\n--confirm-overwrite\n");
    // Opening asks for a file that exists.
    EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
}

TEST_F(file_dialogs_test, cancelling_gives_empty_text_without_a_warning) {
    chooser.answer((folder / "args").string(), 1);
    const kelm::test::log_capture log;
    EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
    EXPECT_EQ(show_save_file_dialog({}, "", nullptr), "");
    EXPECT_TRUE(log.texts(log_level_warning).empty());
}

// The warning comes once per process; with no fixture, whose folder the process would leave.
TEST(file_dialogs_process_test, having_no_chooser_gives_empty_text_and_one_warning) {
    kelm::test::expect_in_own_process([] {
        const kelm::test::temp_dir empty;
        const kelm::test::scoped_environment_variable no_programs("PATH", empty.path());
        const kelm::test::log_capture log;
        EXPECT_EQ(show_save_file_dialog({}, "", nullptr), "");
        EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
        const std::vector<std::string> warnings = log.texts(log_level_warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("file chooser (zenity) is not installed"), std::string::npos) << warnings[0];
    });
}

}  // namespace
}  // namespace kelm::gl
