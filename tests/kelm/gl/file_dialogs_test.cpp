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
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class file_dialogs_test : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::current_path() /
                 (std::string("file_dialogs_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder / "bin");
        const fs::path chooser = folder / "bin" / "zenity";
        kelm::test::write_file(chooser.string(),
                               "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$CHOOSER_ARGS\"; done\n"
                               "cd /\n"
                               "printf '%s\\n' \"$CHOOSER_ANSWER\"\n"
                               "exit \"$CHOOSER_CODE\"\n");
        fs::permissions(chooser, fs::perms::owner_all);
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((folder / "bin").string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
        fs::remove_all(folder);
    }

    std::string arguments() const { return kelm::test::read_file((folder / "args").string()); }

    fs::path folder;
    std::string saved_path;
};

TEST_F(file_dialogs_test, the_open_dialog_passes_filters_and_folder_and_returns_an_existing_choice) {
    const std::string chosen = (folder / "edid.bin").string();
    kelm::test::write_file(chosen, "x");
    kelm::test::scoped_environment_variable args("CHOOSER_ARGS", (folder / "args").string());
    kelm::test::scoped_environment_variable answer("CHOOSER_ANSWER", chosen);
    kelm::test::scoped_environment_variable code("CHOOSER_CODE", "0");
    const fs::path before = fs::current_path();
    EXPECT_EQ(show_open_file_dialog("EDID files\0*.bin;*.hex\0All files\0*.*\0\0"s, "/srv/edids", nullptr), chosen);
    EXPECT_EQ(arguments(),
              "--file-selection\n--filename=/srv/edids/\n--file-filter=EDID files | *.bin *.hex\n"
              "--file-filter=All files | *.*\n");
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(file_dialogs_test, the_save_dialog_accepts_a_new_name_after_confirming_overwrites) {
    const std::string chosen = (folder / "new.bin").string();
    kelm::test::scoped_environment_variable args("CHOOSER_ARGS", (folder / "args").string());
    kelm::test::scoped_environment_variable answer("CHOOSER_ANSWER", chosen);
    kelm::test::scoped_environment_variable code("CHOOSER_CODE", "0");
    EXPECT_EQ(show_save_file_dialog({}, "", nullptr), chosen);
    EXPECT_EQ(arguments(), "--file-selection\n--save\n--confirm-overwrite\n");
    // Opening asks for a file that exists.
    EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
}

TEST_F(file_dialogs_test, cancelling_gives_empty_text_without_a_warning) {
    kelm::test::scoped_environment_variable args("CHOOSER_ARGS", (folder / "args").string());
    kelm::test::scoped_environment_variable answer("CHOOSER_ANSWER", (folder / "args").string());
    kelm::test::scoped_environment_variable code("CHOOSER_CODE", "1");
    const kelm::test::log_capture log;
    EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
    EXPECT_EQ(show_save_file_dialog({}, "", nullptr), "");
    EXPECT_TRUE(log.texts(log_level_warning).empty());
}

TEST_F(file_dialogs_test, having_no_chooser_gives_empty_text_and_one_warning) {
    ::setenv("PATH", (folder / "empty").string().c_str(), 1);
    const kelm::test::log_capture log;
    EXPECT_EQ(show_save_file_dialog({}, "", nullptr), "");
    EXPECT_EQ(show_open_file_dialog({}, "", nullptr), "");
    const std::vector<std::string> warnings = log.texts(log_level_warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("file chooser (zenity) is not installed"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace kelm::gl
