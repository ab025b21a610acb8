/*
 * Runs the file and folder helpers on a real temporary directory and checks both the returned
 * result and what is left on disk. The fixture turns relative names into paths below that
 * directory; a test builds a small tree with write and std::filesystem, calls a helper and reads
 * the tree back. Refused operations get the same attention as successful ones: the source, a
 * blocking target and anything behind a link must still be there afterwards. Only the pure path
 * functions are tested without the fixture.
 */
#include "kelm/system/file_operations.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace kelm::system {
namespace {
namespace fs = std::filesystem;

class file_operations_test : public ::testing::Test {
protected:
    std::string path(const std::string& relative) const { return dir_.file(relative); }
    void write(const std::string& relative, const std::string& content) const {
        // Parents are made first, so a test can write "src/sub/b.txt" without preparing the
        // folders; parents that already exist are no error.
        fs::create_directories(fs::path(path(relative)).parent_path());
        test::write_file(path(relative), content);
    }
    std::string read(const std::string& relative) const { return test::read_file(path(relative)); }
    // symlink_status looks at the link itself, so a dangling link counts as existing here, while
    // the tested file_exists follows it and says false.
    bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(path(relative))); }

    test::temp_dir dir_;
};

TEST_F(file_operations_test, make_directory_codes_and_messages) {
    write("file", "x");
    fs::create_directory(path("there"));
    const std::string failed = "make directory for path ";
    struct case_t {
        std::string path;
        directory_result expected;
    };
    // Code 0 means made, 1 that the name is already taken, by a folder or a file alike, and 2 that
    // nothing could be made. In the last case a file stands where a parent folder is needed, so
    // the system error is 20, shown in decimal and as 0x14.
    const case_t cases[] = {
        {"", {2, "make_directory : empty path"}},
        {path("new"), {0, ""}},
        {path("there"), {1, failed + path("there") + " failed path already exists"}},
        {path("file"), {1, failed + path("file") + " failed path already exists"}},
        {path("absent/new"), {2, failed + path("absent/new") + " failed path not found"}},
        {path("file/new"), {2, failed + path("file/new") + " failed with error (err=20 (0x14) Not a directory)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(make_directory(c.path), c.expected) << c.path;
    EXPECT_TRUE(fs::is_directory(path("new")));
}

TEST_F(file_operations_test, make_directories_makes_every_missing_level) {
    // The doubled and the trailing separator yield empty levels (a, b, "", c, ""), which must be
    // passed over and not reported as failures.
    EXPECT_EQ(make_directories(path("a/b//c/")), (directory_result{0, ""}));
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    EXPECT_EQ(make_directories(path("a/b/c")), (directory_result{0, ""}));  // all there already
    EXPECT_EQ(make_directories(path("x\\y")).code, 0);                       // "\" separates as well
    EXPECT_TRUE(fs::is_directory(path("x/y")));

    // With false, only the last level may be made; p is missing, so q fails just as "absent/new"
    // does in make_directory.
    EXPECT_EQ(make_directories(path("p/q"), false).code, 2);  // one level only
    write("a/file", "x");
    // a/file is a regular file in the middle of the path, so no level below it can be made. The
    // message is searched for the system's reason only, which leaves the rest of the wording free.
    const directory_result blocked = make_directories(path("a/file/d/e"));
    EXPECT_EQ(blocked.code, 2);
    EXPECT_NE(blocked.message.find("Not a directory"), std::string::npos) << blocked.message;
    EXPECT_FALSE(exists("a/file/d"));
}

TEST(path_pieces, split_convert_and_directory_part) {
    // A leading separator gives two entries, "/" and an empty level, whereas a doubled or trailing
    // one gives a single empty level. An empty path gives no entries at all, not one empty entry.
    const std::pair<std::string, std::vector<std::string>> splits[] = {
        {"", {}},
        {"/a/b", {"/", "", "a", "b"}},
        {"a\\b/", {"a", "b", ""}},
        {"a//b", {"a", "", "b"}},
        {"file", {"file"}},
    };
    for (const auto& [path, levels] : splits) EXPECT_EQ(split_path(path), levels) << path;

    EXPECT_EQ(convert_path_separators("a/b\\c/", true), "a\\b\\c\\");
    EXPECT_EQ(convert_path_separators("a/b\\c/", false), "a/b/c/");
    // The cut is at the last separator of either kind, and that separator is dropped. Without a
    // separator the whole text comes back, so "name" yields "name" and not an empty text.
    EXPECT_EQ(get_directory_part("/x/y\\z.txt"), "/x/y");
    EXPECT_EQ(get_directory_part("/x/y/"), "/x/y");
    EXPECT_EQ(get_directory_part("name"), "name");
    EXPECT_EQ(get_unc_prefix(), "\\\\");
}

TEST_F(file_operations_test, exists_checks_follow_links) {
    write("f", "x");
    fs::create_directory(path("d"));
    fs::create_symlink(path("f"), path("link_f"));
    fs::create_symlink(path("d"), path("link_d"));
    fs::create_symlink(path("nothing"), path("dangling"));
    // Each tuple holds the name, then the expected file_exists and directory_exists results. The
    // dangling link is neither, because following it leads nowhere.
    const std::tuple<std::string, bool, bool> cases[] = {
        {"f", true, false},      {"d", false, true},        {"link_f", true, false},
        {"link_d", false, true}, {"dangling", false, false}, {"absent", false, false},
    };
    for (const auto& [name, is_file, is_directory] : cases) {
        EXPECT_EQ(file_exists(path(name)), is_file) << name;
        EXPECT_EQ(directory_exists(path(name)), is_directory) << name;
    }
}

TEST_F(file_operations_test, copy_file_makes_one_parent_level_and_reports_failure) {
    // The length 3 is given explicitly because the content starts with a null byte, which would
    // otherwise end the text at once.
    write("src.bin", std::string("\0\1\2", 3));
    EXPECT_TRUE(copy_file(path("src.bin"), path("new/dst.bin")));
    EXPECT_EQ(read("new/dst.bin"), std::string("\0\1\2", 3));
    write("run.sh", "#!/bin/sh\n");
    // These bits make mode 0740, which a newly created file would not normally get, so equal
    // permissions show that the mode was carried over.
    fs::permissions(path("run.sh"), fs::perms::owner_all | fs::perms::group_read);
    EXPECT_TRUE(copy_file(path("run.sh"), path("new/run.sh")));
    EXPECT_EQ(fs::status(path("new/run.sh")).permissions(), fs::perms::owner_all | fs::perms::group_read);

    // A source that cannot be read must not leave an empty destination behind.
    EXPECT_FALSE(copy_file(path("absent"), path("dst2")));
    EXPECT_FALSE(exists("dst2"));
    // Both "two" and "two/levels" are missing, and just one parent level is made; the copies above
    // needed only "new".
    EXPECT_FALSE(copy_file(path("src.bin"), path("two/levels/dst")));
    EXPECT_FALSE(copy_file(path("new"), path("folder_copy")));  // a folder is no file
    EXPECT_FALSE(exists("folder_copy"));
    // Onto itself: refused, and the content survives.
    EXPECT_FALSE(copy_file(path("src.bin"), path("src.bin")));
    EXPECT_EQ(read("src.bin"), std::string("\0\1\2", 3));
}

TEST_F(file_operations_test, copy_file_replaces_by_renaming_a_whole_copy_and_never_empties_first) {
    write("src.bin", "new content");
    write("old.bin", "previous content");
    // Taken before the second name is added, so it is 1. After the copy old.bin must again have
    // one link; writing into the existing file would leave it at 2 and change old_link.bin too.
    const auto before = fs::hard_link_count(path("old.bin"));
    fs::create_hard_link(path("old.bin"), path("old_link.bin"));
    EXPECT_TRUE(copy_file(path("src.bin"), path("old.bin")));
    EXPECT_EQ(read("old.bin"), "new content");
    // A new file took the name: the old one, reached through its other name, was never truncated.
    EXPECT_EQ(read("old_link.bin"), "previous content");
    EXPECT_EQ(fs::hard_link_count(path("old.bin")), before);

    // A folder in the way: refused, the folder kept, no temporary left beside it.
    write("blocked/inside.txt", "i");
    EXPECT_FALSE(copy_file(path("src.bin"), path("blocked")));
    EXPECT_EQ(read("blocked/inside.txt"), "i");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before comparing. A
    // leftover temporary file would show up as a fifth name.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"blocked", "old.bin", "old_link.bin", "src.bin"}));
}

TEST_F(file_operations_test, move_file_keeps_its_source_unless_the_copy_succeeded) {
    write("a", "content");
    EXPECT_TRUE(move_file(path("a"), path("b")));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(read("b"), "content");

    // A file stands where the target's parent folder would go, so neither a rename nor a copy can
    // succeed and the source has to stay.
    write("blocker", "x");
    EXPECT_FALSE(move_file(path("b"), path("blocker/sub/c")));
    EXPECT_EQ(read("b"), "content");
}

// Another file system: the rename fails and the copy takes over.
TEST_F(file_operations_test, move_file_across_file_systems) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system at /dev/shm";
    // The source lies outside dir_, so the temporary directory's name is added to keep runs with
    // different directories apart.
    const std::string source = "/dev/shm/kestrix-move-" + fs::path(dir_.path()).filename().string();
    test::write_file(source, "moved");
    EXPECT_TRUE(move_file(source, path("arrived")));
    EXPECT_EQ(read("arrived"), "moved");
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(file_operations_test, delete_file_removes_files_and_links_never_folders) {
    write("f", "x");
    fs::create_directory(path("d"));
    fs::create_symlink(path("d"), path("link_d"));
    EXPECT_TRUE(delete_file(path("f")));
    // A file that is already gone counts as a failure here, unlike delete_directory, which reports
    // success for an absent folder.
    EXPECT_FALSE(delete_file(path("f")));
    EXPECT_FALSE(delete_file(path("d")));
    // The link leads to a folder but is itself removable like a file; the folder behind it must
    // remain.
    EXPECT_TRUE(delete_file(path("link_d")));
    EXPECT_TRUE(fs::is_directory(path("d")));
}

TEST_F(file_operations_test, copy_directory_copies_everything_and_merges_into_an_existing_folder) {
    write("src/a.txt", "a");
    write("src/sub/b.txt", "b");
    // No file inside would cause this folder to be made on the way, so it shows that folders are
    // copied for their own sake.
    fs::create_directory(path("src/empty"));
    EXPECT_TRUE(copy_directory(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt"), "a");
    EXPECT_EQ(read("dst/sub/b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(path("dst/empty")));

    // Into an existing folder: same names replaced, the rest kept, and that is a success.
    write("existing/keep.txt", "k");
    write("existing/a.txt", "old a");
    write("existing/sub/other.txt", "o");
    EXPECT_TRUE(copy_directory(path("src"), path("existing")));
    EXPECT_EQ(read("existing/a.txt"), "a");
    EXPECT_EQ(read("existing/sub/b.txt"), "b");
    EXPECT_EQ(read("existing/sub/other.txt"), "o");
    EXPECT_EQ(read("existing/keep.txt"), "k");

    EXPECT_FALSE(copy_directory(path("absent"), path("dst2")));
    EXPECT_FALSE(exists("dst2"));
    // The target name belongs to a file, so the folder cannot be merged into it; the file must be
    // neither replaced nor emptied.
    write("file", "f");
    EXPECT_FALSE(copy_directory(path("src"), path("file")));
    EXPECT_EQ(read("file"), "f");
}

TEST_F(file_operations_test, copy_directory_says_when_an_entry_did_not_arrive_and_copies_the_rest) {
    write("src/a.txt", "a");
    write("src/sub/b.txt", "b");
    write("src/z.txt", "z");
    write("dst/a.txt/held.txt", "h");  // a folder where the file a.txt goes
    EXPECT_FALSE(copy_directory(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt/held.txt"), "h");
    EXPECT_EQ(read("dst/sub/b.txt"), "b");
    EXPECT_EQ(read("dst/z.txt"), "z");
}

TEST_F(file_operations_test, copy_directory_copies_links_as_links_and_passes_over_a_copy_inside_the_source) {
    write("outside/precious.txt", "p");
    write("src/a.txt", "a");
    // This link points back at the folder being copied, so following it would descend without end.
    fs::create_directory_symlink(path("src"), path("src/back"));
    fs::create_directory_symlink(path("outside"), path("src/away"));
    // The target is relative and must be copied as written: dst/near then resolves to dst/a.txt,
    // the copied file, and not back into src. The target "gone" does not exist, so a copy that
    // followed links would fail on it.
    fs::create_symlink("a.txt", path("src/near"));
    fs::create_symlink("gone", path("src/dangling"));
    EXPECT_TRUE(copy_directory(path("src"), path("dst")));
    EXPECT_EQ(read("dst/a.txt"), "a");
    for (const char* link : {"back", "away", "near", "dangling"}) {
        EXPECT_TRUE(fs::is_symlink(path(std::string("dst/") + link))) << link;
        EXPECT_EQ(fs::read_symlink(path(std::string("dst/") + link)), fs::read_symlink(path(std::string("src/") + link)));
    }
    EXPECT_EQ(read("dst/near"), "a");

    // The destination lies inside the source. Unless it is left out of the walk, the copy would
    // find its own output and nest copy/copy inside it.
    EXPECT_TRUE(copy_directory(path("src"), path("src/copy")));
    EXPECT_EQ(read("src/copy/a.txt"), "a");
    EXPECT_FALSE(exists("src/copy/copy"));
}

TEST_F(file_operations_test, delete_directory_never_follows_a_link_out_of_the_tree) {
    write("outside/precious.txt", "p");
    write("tree/a.txt", "a");
    write("tree/sub/b.txt", "b");
    fs::create_directory_symlink(path("outside"), path("tree/sub/link"));
    // One link sits inside the tree and this one is passed as the folder to delete; both lead to
    // the same file, which the last read of this part checks.
    fs::create_directory_symlink(path("outside"), path("top_link"));

    EXPECT_FALSE(delete_directory(path("tree"), false));  // not empty
    EXPECT_TRUE(delete_directory(path("tree"), true));
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(delete_directory(path("top_link"), true));  // the link goes, its target stays
    EXPECT_FALSE(exists("top_link"));
    EXPECT_EQ(read("outside/precious.txt"), "p");

    // An absent folder is already in the wanted state and counts as success, while a plain file is
    // refused even with the recursive flag.
    EXPECT_TRUE(delete_directory(path("absent"), true));
    fs::create_directory(path("empty"));
    EXPECT_TRUE(delete_directory(path("empty"), false));
    write("plain", "x");
    EXPECT_FALSE(delete_directory(path("plain"), true));
    EXPECT_TRUE(exists("plain"));
}

TEST_F(file_operations_test, open_file_and_change_directory) {
    std::FILE* out = open_file(path("f.bin"), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("abc", out);
    std::fclose(out);
    EXPECT_EQ(read("f.bin"), "abc");
    EXPECT_EQ(open_file(path("absent"), "rb"), nullptr);

    // The working directory belongs to the whole process, so it is remembered and set back at the
    // end for the tests that run later.
    const fs::path before = fs::current_path();
    EXPECT_TRUE(change_directory(dir_.path()));
    // The system reports the working directory with links resolved, so the expected path is made
    // canonical before comparing.
    EXPECT_EQ(fs::current_path(), fs::canonical(dir_.path()));
    EXPECT_FALSE(change_directory(path("absent")));
    fs::current_path(before);
}

}  // namespace
}  // namespace kelm::system
