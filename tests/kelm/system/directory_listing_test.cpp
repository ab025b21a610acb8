/*
 * Lists and searches a small folder tree that the fixture builds anew for each test, and checks
 * what depth, kinds, flattening, hidden entries and links do to the result. The list helper runs
 * list_directory on a fresh root, and names, sorted_names and child pick the resulting tree apart.
 * File systems return entries in no fixed order, so comparisons use sorted names except where the
 * order itself is tested. The search and file info functions work on the same tree without a root
 * entry.
 */
#include "kelm/system/directory_listing.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "kelm/system/file_time.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {
namespace fs = std::filesystem;

// With these bits the kind filter drops no ordinary file or folder. Hidden entries still need
// include_hidden as well.
constexpr uint32_t all_kinds =
    file_kind::archive | file_kind::directory | file_kind::hidden | file_kind::normal | file_kind::system;

std::vector<std::string> names(const file_structure& entry) {
    std::vector<std::string> result;
    for (const auto& child : entry.children) result.push_back(child->name);
    return result;
}

std::vector<std::string> sorted_names(const file_structure& entry) {
    auto result = names(entry);
    std::sort(result.begin(), result.end());
    return result;
}

// The pointer belongs to the entry's child list and is valid only while that tree lives. Null
// means that no direct child has the name; deeper levels are not searched.
const file_structure* child(const file_structure& entry, const std::string& name) {
    for (const auto& c : entry.children)
        if (c->name == name) return c.get();
    return nullptr;
}

// root: a.txt (5 bytes), .hidden.txt, device (a link to /dev/null), sub/{inner.log, .inner_hidden,
// deep/deepest.bin}
class directory_listing_test : public ::testing::Test {
protected:
    void SetUp() override {
        write("a.txt", "12345");
        write(".hidden.txt", "h");
        write("sub/inner.log", "i");
        write("sub/.inner_hidden", "h");
        write("sub/deep/deepest.bin", "d");
        // A device is neither a regular file nor a folder. No listing below expects it, not even
        // those that ask for all kinds.
        fs::create_symlink("/dev/null", dir_.file("device"));
    }
    void write(const std::string& relative, const std::string& content) const {
        fs::create_directories(fs::path(dir_.file(relative)).parent_path());
        test::write_file(dir_.file(relative), content);
    }
    // A depth of 1 stays at the top level, -1 sets no limit and 0 lists nothing.
    std::shared_ptr<file_structure> list(int32_t depth, uint32_t kinds, bool flatten, bool include_hidden) const {
        auto root = std::make_shared<file_structure>();
        list_directory(root, dir_.path(), depth, kinds, flatten, include_hidden);
        return root;
    }

    test::temp_dir dir_;
};

TEST_F(directory_listing_test, one_level_lists_files_and_folders_without_their_contents) {
    const auto root = list(1, all_kinds, false, false);
    EXPECT_EQ(sorted_names(*root), (std::vector<std::string>{"a.txt", "sub"}));

    const file_structure* file = child(*root, "a.txt");
    EXPECT_FALSE(file->is_folder);
    // A file's location is the folder that holds it, whereas a folder's location is its own full
    // path, as checked for "sub" below.
    EXPECT_EQ(file->location, dir_.path());
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->type_name, "TXT File");
    EXPECT_EQ(file->get_full_path(), dir_.file("a.txt"));
    EXPECT_NE(file->last_write_time, 0u);

    const file_structure* folder = child(*root, "sub");
    EXPECT_TRUE(folder->is_folder);
    EXPECT_EQ(folder->location, dir_.file("sub"));
    EXPECT_EQ(folder->type_name, "File folder");
    EXPECT_EQ(folder->size, 0u);
    EXPECT_TRUE(folder->children.empty());
}

TEST_F(directory_listing_test, hidden_entries_only_at_the_first_level_and_on_request) {
    const auto root = list(-1, all_kinds, false, true);
    EXPECT_EQ(sorted_names(*root), (std::vector<std::string>{".hidden.txt", "a.txt", "sub"}));
    // ".inner_hidden" is missing although hidden entries were requested: the request does not
    // reach below the first level.
    EXPECT_EQ(sorted_names(*child(*root, "sub")), (std::vector<std::string>{"deep", "inner.log"}));
}

TEST_F(directory_listing_test, sub_folder_contents_nest_or_come_before_their_folder_when_flattened) {
    const auto nested = list(-1, all_kinds, false, false);
    EXPECT_EQ(sorted_names(*child(*child(*nested, "sub"), "deep")), std::vector<std::string>{"deepest.bin"});

    const auto flat = list(-1, all_kinds, true, false);
    const auto order = names(*flat);
    EXPECT_EQ(flat->count_entries(), 5u);  // a.txt, sub, inner.log, deep, deepest.bin: all at the top
    // Gives the position in listing order. A missing name gets the length of the list, so it can
    // never pass as coming before another entry.
    auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("deepest.bin"), at("deep"));
    EXPECT_LT(at("deep"), at("sub"));
    EXPECT_LT(at("inner.log"), at("sub"));
    // The contents already stand at the top level; keeping them here too would count them twice.
    EXPECT_TRUE(child(*flat, "sub")->children.empty());
}

TEST_F(directory_listing_test, kinds_choose_files_or_folders) {
    // Folders are still entered when only folders are kept, which is how "deep" turns up.
    EXPECT_EQ(sorted_names(*list(-1, file_kind::directory, true, false)), (std::vector<std::string>{"deep", "sub"}));
    // A folder that is not kept is not entered either.
    EXPECT_EQ(sorted_names(*list(-1, file_kind::archive, true, false)), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(sorted_names(*list(-1, file_kind::archive | file_kind::directory, true, false)),
              (std::vector<std::string>{"a.txt", "deep", "deepest.bin", "inner.log", "sub"}));
    // Ordinary files count as archive, not normal, so this combination finds nothing.
    EXPECT_TRUE(list(-1, file_kind::normal | file_kind::system, true, false)->children.empty());
    EXPECT_TRUE(list(0, all_kinds, false, false)->children.empty());
}

TEST_F(directory_listing_test, a_link_back_up_is_listed_but_not_entered) {
    // The link leads from inside "sub" back to the root. Entering it without a depth limit would
    // go round in circles, so it appears as a folder with no children and adds just one to the
    // five entries.
    fs::create_directory_symlink(dir_.path(), dir_.file("sub/up"));
    const auto root = list(-1, all_kinds, false, false);
    const file_structure* up = child(*child(*root, "sub"), "up");
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->is_folder);
    EXPECT_TRUE(up->children.empty());
    EXPECT_EQ(root->count_entries(), 6u);
}

TEST_F(directory_listing_test, an_unreadable_folder_prints_no_files_found) {
    auto root = std::make_shared<file_structure>();
    // The message goes to standard output and not to the log. The second call passes a null root
    // and has to return without touching it.
    testing::internal::CaptureStdout();
    list_directory(root, dir_.file("absent"), 1, all_kinds, false, false);
    list_directory(nullptr, dir_.path(), 1, all_kinds, false, false);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("No files found\n"), std::string::npos);
    EXPECT_TRUE(root->children.empty());
}

TEST_F(directory_listing_test, matching_keeps_whole_name_matches_and_refuses_a_bad_pattern) {
    auto root = std::make_shared<file_structure>();
    // The pattern must cover the whole name: "a" does not match "a.txt", while "inner.log" fits
    // the last alternative. "deep" and "deepest.bin" fit none.
    list_directory_matching(root, dir_.path(), "a|sub|[a-z]+\\.log", -1, all_kinds, true, false);
    EXPECT_EQ(sorted_names(*root), (std::vector<std::string>{"inner.log", "sub"}));

    test::log_capture capture;
    auto untouched = std::make_shared<file_structure>();
    list_directory_matching(untouched, dir_.path(), "([", 1, all_kinds, false, false);
    EXPECT_TRUE(untouched->children.empty());
    EXPECT_TRUE(capture.contains("list_directory_matching : pattern ([ cannot be used", log_level_error));
}

TEST_F(directory_listing_test, find_file_recursive_by_name_kind_case_and_links) {
    write("sub/deep/VIEWER.EXE", "v");
    write("elsewhere/linked.txt", "l");
    fs::create_directory_symlink(dir_.file("elsewhere"), dir_.file("sub/link"));
    const uint32_t files = file_kind::archive | file_kind::normal;
    const std::string root = dir_.path();

    // The two flags at the end are following links and ignoring case, in that order. Without the
    // second, "viewer.exe" does not find "VIEWER.EXE".
    EXPECT_EQ(find_file_recursive(root, "viewer.exe", files, false, true), dir_.file("sub/deep/VIEWER.EXE"));
    EXPECT_EQ(find_file_recursive(root, "viewer.exe", files, false, false), "");
    // The name alone is not enough: "deep" exists, but as a folder, and only files are asked for.
    EXPECT_EQ(find_file_recursive(root, "deep", file_kind::normal, false, false), "");
    EXPECT_EQ(find_file_recursive(root, "deep", file_kind::directory, false, false), dir_.file("sub/deep"));
    EXPECT_EQ(find_file_recursive(root, "inner.log", file_kind::directory, false, false), "");
    // The search starts in "sub" because from the root it would meet "elsewhere/linked.txt"
    // directly, without any link. Here the link is the only way to the file.
    EXPECT_EQ(find_file_recursive(dir_.file("sub"), "linked.txt", files, false, false), "");
    EXPECT_EQ(find_file_recursive(dir_.file("sub"), "linked.txt", files, true, false), dir_.file("sub/link/linked.txt"));
    fs::create_directory_symlink(dir_.path(), dir_.file("sub/up"));
    EXPECT_EQ(find_file_recursive(root, "absent", files, true, false), "");  // ends despite the loop
    // The starting point must be a folder; a file does not find itself.
    EXPECT_EQ(find_file_recursive(dir_.file("a.txt"), "a.txt", files, false, false), "");
}

TEST_F(directory_listing_test, file_info_of_files_and_folders) {
    // A date in whole seconds avoids differences from the clock's finer digits, so the times can
    // be compared exactly.
    const auto written = std::chrono::file_clock::from_sys(
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::sys_days{std::chrono::year{2020} / 1 / 2}));
    fs::last_write_time(dir_.file("a.txt"), written);
    const uint64_t expected_time = to_file_time(std::chrono::sys_days{std::chrono::year{2020} / 1 / 2});

    file_structure entry;
    ASSERT_TRUE(get_file_info(dir_.file("a.txt"), entry));
    EXPECT_EQ(entry.name, "a.txt");
    EXPECT_EQ(entry.location, dir_.path());
    EXPECT_FALSE(entry.is_folder);
    // The type here is plain "file", while a directory listing derives "TXT File" from the
    // extension.
    EXPECT_EQ(entry.type_name, "file");
    EXPECT_EQ(entry.size, 5u);
    EXPECT_EQ(entry.last_write_time, expected_time);
    EXPECT_EQ(get_last_write_time(dir_.file("a.txt")), expected_time);

    ASSERT_TRUE(get_file_info(dir_.file("sub"), entry));
    EXPECT_EQ(entry.name, "sub");
    EXPECT_EQ(entry.location, dir_.file("sub"));
    EXPECT_TRUE(entry.is_folder);
    EXPECT_EQ(entry.type_name, "File folder");

    fs::create_directory(dir_.file(".secret"));
    // Both calls below fail, the first because the folder is hidden and the second because nothing
    // is there. The unchanged id shows that a failure does not put a new entry in place of the old
    // one.
    const int32_t id = entry.id;
    EXPECT_FALSE(get_file_info(dir_.file(".secret"), entry));
    EXPECT_FALSE(get_file_info(dir_.file("absent"), entry));
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(get_last_write_time(dir_.file("absent")), 0u);
}

TEST(network_shares, cannot_be_listed_here) { EXPECT_FALSE(can_list_network_shares("\\\\server")); }

}  // namespace
}  // namespace kelm::system
