// The file dialog's moves (file_transfer) and copies (system::copy_file, system::copy_directory):
// renames on one file system, refused names, and, on small and read-only file systems mounted in
// a mount namespace of their own, failed copies and moves that keep every source.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "kelm/gl/ui/velg/file_transfer.h"
#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "kelm/system/file_operations.h"
#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

std::string content(const fs::path& file) {
    return kelm::test::read_file(file.string());
}

ino_t inode(const fs::path& file) {
    struct stat status {};
    ::lstat(file.c_str(), &status);
    return status.st_ino;
}

class file_dialog_transfer_test : public file_dialog_fixture {};

TEST_F(file_dialog_transfer_test, a_move_on_one_file_system_renames) {
    make_file("a/file.bin", "data");
    make_file("a/folder/inner", "i");
    const ino_t file = inode(root_ / "a/file.bin");
    const ino_t folder = inode(root_ / "a/folder");
    make_folder("b");
    ASSERT_TRUE(file_transfer::move(path("a/file.bin"), path("b/file.bin")));
    ASSERT_TRUE(file_transfer::move(path("a/folder"), path("b/folder")));
    EXPECT_EQ(inode(root_ / "b/file.bin"), file);
    EXPECT_EQ(inode(root_ / "b/folder"), folder);
    EXPECT_FALSE(fs::exists(root_ / "a/file.bin"));
    // Never into itself: the copy would go with the source.
    EXPECT_FALSE(file_transfer::move(path("b/folder"), path("b/folder/again")));
    EXPECT_EQ(content(root_ / "b/folder/inner"), "i");
    EXPECT_FALSE(fs::exists(root_ / "b/folder/again"));
}

TEST_F(file_dialog_transfer_test, typed_names_are_refused_when_they_would_leave_the_folder) {
    struct name_case {
        std::string name;
        bool multiple;
        bool accepted;
    };
    for (const name_case& c : std::vector<name_case>{{"show.cue", false, true},
                                                     {"a:b", false, true},
                                                     {".hidden", false, true},
                                                     {"a|b", false, true},
                                                     {"a|b", true, false},
                                                     {"", false, false},
                                                     {".", false, false},
                                                     {"..", false, false},
                                                     {"a/b", false, false},
                                                     {"a\\b", false, false}})
        EXPECT_EQ(file_transfer::is_acceptable_name(c.name, c.multiple), c.accepted) << c.name;
}

// Runs the small-disk tests in a mount namespace of their own with a 64 kB tmpfs and a read-only
// tmpfs mounted over two folders; skipped where namespaces cannot be made.
TEST_F(file_dialog_transfer_test, no_source_is_lost_on_full_or_read_only_file_systems) {
    platform::process_start probe;
    probe.arguments = {"unshare", "--mount", "true"};
    int32_t status = -1;
    if (platform::run_process(probe, status) || status != 0) GTEST_SKIP() << "no mount namespace here";
    make_folder("small");
    make_folder("readonly");
    platform::process_start start;
    start.arguments = {"unshare", "--mount", "sh", "-c",
                       "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs \"$0/small\" && "
                       "mount -t tmpfs -o ro,size=64k tmpfs \"$0/readonly\" && "
                       "exec \"$1\" --gtest_filter='file_dialog_small_disk_test.*'",
                       root_.string(), platform::executable_path()};
    start.environment = platform::environment_snapshot();
    start.environment.push_back("KESTRIX_SMALL_DISKS=" + root_.string());
    ASSERT_FALSE(platform::run_process(start, status));
    EXPECT_EQ(status, 0);
}

// Only in the child above: the folders are mounts there.
class file_dialog_small_disk_test : public file_dialog_fixture {
protected:
    void SetUp() override {
        file_dialog_fixture::SetUp();
        const char* disks = std::getenv("KESTRIX_SMALL_DISKS");
        if (!disks) GTEST_SKIP() << "run by no_source_is_lost_on_full_or_read_only_file_systems";
        small_ = fs::path(disks) / "small";
        read_only_ = fs::path(disks) / "readonly";
        big_ = std::string(200 * 1024, 'b');
        make_file("big.bin", big_);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!small_.empty())
            for (const auto& left : fs::directory_iterator(small_, ignored)) fs::remove_all(left.path(), ignored);
        file_dialog_fixture::TearDown();
    }
    // Nothing but what the test put there: no temporary, no half copy.
    std::vector<std::string> small_entries() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(small_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path small_;
    fs::path read_only_;
    std::string big_;
};

TEST_F(file_dialog_small_disk_test, a_file_too_big_for_the_destination_stays_where_it_was) {
    EXPECT_FALSE(system::copy_file(path("big.bin"), (small_ / "big.bin").string()));
    EXPECT_FALSE(file_transfer::move(path("big.bin"), (small_ / "big.bin").string()));
    EXPECT_EQ(content(root_ / "big.bin"), big_);
    EXPECT_TRUE(small_entries().empty());
    EXPECT_FALSE(file_transfer::move(path("big.bin"), (read_only_ / "big.bin").string()));
    EXPECT_EQ(content(root_ / "big.bin"), big_);
}

TEST_F(file_dialog_small_disk_test, a_replacement_that_does_not_fit_leaves_the_old_file) {
    kelm::test::write_file((small_ / "big.bin").string(), "old");
    EXPECT_FALSE(system::copy_file(path("big.bin"), (small_ / "big.bin").string()));
    EXPECT_EQ(content(small_ / "big.bin"), "old");
    EXPECT_EQ(small_entries(), (std::vector<std::string>{"big.bin"}));
}

TEST_F(file_dialog_small_disk_test, a_folder_moved_across_file_systems_takes_its_links_and_not_their_targets) {
    make_file("outside/precious.txt", "keep");
    make_file("tree/own.txt", "own");
    fs::create_directory_symlink(root_ / "outside", root_ / "tree/away");
    ASSERT_TRUE(file_transfer::move(path("tree"), (small_ / "tree").string()));
    EXPECT_FALSE(fs::exists(root_ / "tree"));
    EXPECT_TRUE(fs::is_symlink(small_ / "tree/away"));
    EXPECT_EQ(content(root_ / "outside/precious.txt"), "keep");
    EXPECT_EQ(content(small_ / "tree/own.txt"), "own");
}

TEST_F(file_dialog_small_disk_test, a_folder_that_does_not_fit_stays_whole_and_leaves_no_half_copy) {
    make_file("tree/small.txt", "s");
    make_file("tree/big.bin", big_);
    EXPECT_FALSE(file_transfer::move(path("tree"), (small_ / "tree").string()));
    EXPECT_EQ(content(root_ / "tree/big.bin"), big_);
    EXPECT_EQ(content(root_ / "tree/small.txt"), "s");
    EXPECT_TRUE(small_entries().empty());
    // A copy that does not fit says so as well.
    EXPECT_FALSE(system::copy_directory(path("tree"), (small_ / "copy").string()));
    EXPECT_FALSE(system::copy_directory(path("tree"), (read_only_ / "copy").string()));
    EXPECT_EQ(content(root_ / "tree/big.bin"), big_);
}

TEST_F(file_dialog_small_disk_test, the_dialog_says_when_a_move_failed_and_keeps_the_source) {
    open(mode_open_files, root_.string());
    const int row = row_of("big.bin");
    dialog_->get_file_table()->get_selection()->set_cell({row, 0});
    event changed(type_id::table, invalid_id);
    changed.event_type = event_kind::selection_changed;
    dialog_->on_file_table_event(changed);
    dialog_->copy_selection(true);
    for (const fs::path& target : {small_, read_only_}) {
        dialog_->paste_entries(target.string(), 0);
        ASSERT_NE(top_box(), nullptr) << target;
        EXPECT_EQ(top_box()->get_title(), "File browser");
        EXPECT_EQ(top_message(), "'" + path("big.bin") + "' could not be moved to '" + (target / "big").string() +
                                     ".bin'. The original is unchanged.");
        answer(0);
        EXPECT_EQ(content(root_ / "big.bin"), big_);
    }
    EXPECT_TRUE(small_entries().empty());
    // The clipboard keeps the entry for another try.
    EXPECT_EQ(dialog_->get_clipboard().size(), 1u);
}

}  // namespace
}  // namespace kelm::velg::test
