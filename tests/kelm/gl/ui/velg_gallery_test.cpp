// The gallery program draws a sheet for every widget class, and its scenes of widgets in use,
// into the test's screenshot folder, so that each run leaves them for a human look, without a
// frame that finds events left over by the sheet before it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int widget_classes = 51;
constexpr int scenes = 13;

TEST(velg_gallery_test, draws_one_sheet_per_widget_class_into_the_folder_given) {
    const fs::path folder = fs::current_path() / "screenshots" / "velg_gallery";
    fs::remove_all(folder);
    const fs::path output = fs::current_path() / "velg_gallery_output.txt";
    const std::string command =
        "'" + kelm::test::velg_gallery_binary() + "' '" + folder.string() + "' >'" + output.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Every sheet runs what it queued before its frame and before it goes: no frame finds events
    // left over.
    std::ifstream printed(output);
    const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("internal_events_.empty()"), std::string::npos) << text;

    int sheets = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".png");
        // A sheet holds captions, cells and widgets: far more than an empty picture's bytes.
        EXPECT_GT(entry.file_size(), 2000u) << entry.path();
        ++sheets;
    }
    EXPECT_EQ(sheets, widget_classes + scenes);
}

TEST(velg_gallery_test, refuses_to_run_without_a_folder) {
    const std::string command = "'" + kelm::test::velg_gallery_binary() + "' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
