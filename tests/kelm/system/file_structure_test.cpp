/*
 * Checks the in-memory entry of a file tree and the 100 ns time values that go with it. Two small
 * factories make shared entries, which the tree test links through their children vectors before
 * counting, searching and removing. The time tests compare conversions with fixed instants and a
 * fake clock.
 */
#include "kelm/system/file_structure.h"

#include <gtest/gtest.h>

#include "kelm/platform/clock.h"
#include "kelm/system/file_time.h"

namespace kelm::system {
namespace {

// A folder is given its own path as location, whereas a file is given the path of the folder it
// lies in. get_full_path depends on this difference: it returns the first as it stands and appends
// the name to the second.
std::shared_ptr<file_structure> folder(const std::string& name) {
    return std::make_shared<file_structure>(name, "/data/" + name, true, 0, 0, "File folder", 0, 0);
}

std::shared_ptr<file_structure> file(const std::string& name, uint64_t size = 0) {
    return std::make_shared<file_structure>(name, "/data", false, 0, 0, "TXT File", size, 0);
}

TEST(file_structure, size_text_divides_while_above_1024_up_to_terabytes) {
    // The size is always divided once to reach kB, so 1536 gives 1.5. Further divisions happen
    // only above 1024: 1048577 bytes are just over 1024 kB and become 1.0 MB.
    const std::pair<uint64_t, std::string> cases[] = {
        {0, "0.0 kB"},
        {1536, "1.5 kB"},
        {1048576, "1024.0 kB"},  // exactly 1024 is not above 1024
        {1048577, "1.0 MB"},
        {3ull << 30, "3.0 GB"},
        {5ull << 50, "5120.0 TB"},  // no unit after TB
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(file("f", size)->get_size_text(), text) << size;
}

TEST(file_structure, each_entry_has_its_own_id_and_moving_keeps_it) {
    file_structure first;
    file_structure second("a", "/x", false, 1, 2, "file", 3, 4);
    EXPECT_TRUE(first.is_folder);
    EXPECT_EQ(first.get_name(), "");
    EXPECT_NE(first.get_id(), second.get_id());

    // The assignment replaces the id first had, so an id taken before the move still names the
    // same entry.
    const int32_t id = second.get_id();
    first = std::move(second);
    EXPECT_EQ(first.get_id(), id);
    EXPECT_EQ(first.get_name(), "a");
    EXPECT_FALSE(first.is_folder);
    EXPECT_EQ(first.get_write_time(), 2u);
}

TEST(file_structure, full_path_of_a_folder_is_its_location_and_of_a_file_joined) {
    EXPECT_EQ(folder("logs")->get_full_path(), "/data/logs");
    EXPECT_EQ(file("a.txt")->get_full_path(), "/data/a.txt");
}

TEST(file_structure, tree_queries_and_removal) {
    // root: [a (folder: [a1 (folder: [x.txt]), a2.txt]), b.txt, c (folder)]
    const auto root = folder("root");
    const auto a = folder("a"), a1 = folder("a1"), c = folder("c");
    const auto x = file("x.txt"), a2 = file("a2.txt"), b = file("b.txt");
    a1->children = {x};
    a->children = {a1, a2};
    root->children = {a, b, c};

    // The root itself is not counted: the six entries are a, a1, x, a2, b and c. count_folders
    // goes down the tree and includes a1, while get_folders lists direct children only.
    EXPECT_EQ(root->get_child_count(), 3u);
    EXPECT_EQ(root->count_entries(), 6u);
    EXPECT_EQ(root->count_folders(), 3u);
    EXPECT_EQ(root->get_folders(), (std::vector<std::shared_ptr<file_structure>>{a, c}));
    EXPECT_EQ(root->find_by_id(x->get_id()), x);
    EXPECT_EQ(root->find_by_id(c->get_id()), c);
    EXPECT_EQ(root->find_by_id(root->get_id()), nullptr);  // descendants only
    EXPECT_EQ(root->find_by_id(-999999999), nullptr);

    root->remove_child(*b);
    EXPECT_EQ(root->children, (std::vector<std::shared_ptr<file_structure>>{a, c}));
    root->remove_child(*x);  // not a direct child
    EXPECT_EQ(root->count_entries(), 5u);
}

TEST(file_time, counts_100_ns_from_1601_in_utc) {
    // 1500 ms are 15000000 units of 100 ns, added to the value for the start of 1970 that the next
    // check uses.
    const auto instant = std::chrono::system_clock::time_point(std::chrono::milliseconds(1500));
    EXPECT_EQ(to_file_time(instant), 116444736015000000u);
    EXPECT_EQ(to_file_time(std::chrono::system_clock::time_point()), 116444736000000000u);

    // The expected fields come from the platform's own local conversion, so the test holds in any
    // time zone; 500 is the millisecond rest of 1500.
    const platform::local_time local = platform::local_from_unix_ms(1500);
    const timing::date_time date = filetime_to_date_time(116444736015000000u);
    EXPECT_EQ(date, timing::date_time(local.year, local.month, local.day, local.day_of_week, local.hour,
                                      local.minute, local.second, 500));
}

TEST(file_time, current_file_time_is_on_the_utc_base_of_the_entries) {
    platform::fake_clock clock(0, 1700000000123);
    EXPECT_EQ(get_current_filetime(), to_file_time(std::chrono::system_clock::time_point(
                                          std::chrono::milliseconds(1700000000123))));
}

}  // namespace
}  // namespace kelm::system
