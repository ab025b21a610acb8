/*
 * Runs a machine that lives in a JSON file through reads, changes and failures, with each
 * file-based test in its own temporary directory. Reads and changes return an error code that is
 * false on success, so EXPECT_FALSE here means the call worked. A change goes through modify,
 * which takes the action name for the call log and an optional function that edits the document in
 * place. Later reads and the log then show what reached the file.
 */
#include "kelm/platform/simulated_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kelm/platform/json.h"
#include "tests/support/test_support.h"

namespace kelm::platform {
namespace {

TEST(simulated_machine_test, an_empty_file_is_an_empty_machine) {
    const test::temp_dir directory;
    test::write_file(directory.file("machine.json"), "\n");
    const simulated_machine machine(directory.file("machine.json"));
    // Leftover content shows that read replaces the caller's document instead of merging into it,
    // and the same holds when read fails.
    nlohmann::json document = {{"left", "over"}};
    EXPECT_FALSE(machine.read(document));
    EXPECT_EQ(document, nlohmann::json::object());
    EXPECT_TRUE(machine.call_log().empty());
}

TEST(simulated_machine_test, a_missing_file_or_a_folder_reads_as_no_machine_and_is_never_made) {
    const test::temp_dir directory;
    const struct {
        std::string path;
        std::errc expected;
    } rows[] = {{directory.file("missing.json"), std::errc::no_such_file_or_directory},
                {directory.file("no-folder/machine.json"), std::errc::no_such_file_or_directory},
                {directory.path(), std::errc::is_a_directory}};
    for (const auto& row : rows) {
        simulated_machine machine(row.path);
        nlohmann::json document = {{"left", "over"}};
        EXPECT_TRUE(machine.read(document) == row.expected) << row.path;
        EXPECT_EQ(document, nlohmann::json::object());
        EXPECT_TRUE(machine.check() == row.expected) << row.path;
        EXPECT_TRUE(machine.modify("hide_taskbar", nullptr) == row.expected) << row.path;
    }
    // Nothing was made: no machine, no lock, no folder.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

TEST(simulated_machine_test, changes_keep_other_sections_and_log_each_action) {
    const test::temp_dir directory;
    // In this raw string the backslashes are JSON escapes, so the stored name is the same text
    // that the ordinary C++ literal below spells.
    test::write_file(directory.file("machine.json"), R"({"displays": [{"name": "\\\\.\\DISPLAY1"}]})");
    simulated_machine machine(directory.file("machine.json"));
    EXPECT_FALSE(machine.modify("hide_taskbar", [](nlohmann::json& document) { document["machine"]["x"] = 1; }));
    // A null function edits nothing, yet the action must still be logged.
    EXPECT_FALSE(machine.modify("show_taskbar", nullptr));
    nlohmann::json document;
    ASSERT_FALSE(machine.read(document));
    EXPECT_EQ(document["displays"][0]["name"], "\\\\.\\DISPLAY1");
    EXPECT_EQ(document["machine"]["x"], 1);
    EXPECT_EQ(machine.call_log(), (std::vector<std::string>{"hide_taskbar", "show_taskbar"}));
}

TEST(simulated_machine_test, a_document_that_is_not_an_object_is_never_overwritten) {
    const test::temp_dir directory;
    simulated_machine machine(directory.file("machine.json"));
    // The first text is valid JSON but an array, the second is cut off; both must give the same
    // error and leave the file byte for byte as it was.
    for (const std::string text : {"[1, 2]", "{\"cut\": "}) {
        test::write_file(machine.path(), text);
        nlohmann::json document;
        EXPECT_EQ(machine.read(document), std::make_error_code(std::errc::bad_message)) << text;
        EXPECT_EQ(machine.modify("hide_taskbar", nullptr), std::make_error_code(std::errc::bad_message)) << text;
        EXPECT_EQ(test::read_file(machine.path()), text);
    }
}

TEST(simulated_machine_test, concurrent_changes_are_all_kept) {
    const test::temp_dir directory;
    test::write_file(directory.file("machine.json"), "{}");
    constexpr int writers = 6;
    constexpr int changes = 20;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&directory, writer] {
            // A machine object each, as separate processes would have.
            simulated_machine machine(directory.file("machine.json"));
            // Reading, editing and writing must be one step across machine objects. If two writers
            // both read 5 and both wrote 6, one change would be lost and the total would fall
            // below 6 * 20 = 120.
            for (int change = 0; change < changes; ++change)
                machine.modify("count " + std::to_string(writer), [](nlohmann::json& document) {
                    // The default of 0 lets whichever writer comes first start the count from the
                    // empty object.
                    document["count"] = document.value("count", 0) + 1;
                });
        });
    }
    for (auto& thread : threads) thread.join();
    const simulated_machine machine(directory.file("machine.json"));
    nlohmann::json document;
    ASSERT_FALSE(machine.read(document));
    EXPECT_EQ(document["count"], writers * changes);
    // The log is checked apart from the count, since an entry could be lost while the counter
    // stays right.
    EXPECT_EQ(machine.call_log().size(), size_t{writers * changes});
}

TEST(simulated_machine_test, the_environment_names_the_machine) {
    // The environment belongs to the whole process, so the variable is cleared first against an
    // inherited value and again at the end for later tests.
    unsetenv("KESTRIX_SIMULATED_MACHINE");
    EXPECT_FALSE(simulated_machine::from_environment());
    setenv("KESTRIX_SIMULATED_MACHINE", "/tmp/m.json", 1);
    ASSERT_TRUE(simulated_machine::from_environment());
    EXPECT_EQ(simulated_machine::from_environment()->path(), "/tmp/m.json");
    unsetenv("KESTRIX_SIMULATED_MACHINE");
}

}  // namespace
}  // namespace kelm::platform
