// The file dialog's moves (file_transfer) and copies (system::copy_file, system::copy_directory):
// renames on one file system, refused names, and, on small and read-only file systems mounted in
// a mount namespace of their own, failed copies and moves that keep every source.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kelm/gl/ui/velg/file_transfer.h"
#include "kelm/gl/ui/velg/transfer_disk.h"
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

using file_transfer::outcome;

class file_dialog_transfer_test : public file_dialog_fixture {};

TEST_F(file_dialog_transfer_test, a_move_on_one_file_system_renames) {
    make_file("a/file.bin", "data");
    make_file("a/folder/inner", "i");
    const ino_t file = inode(root_ / "a/file.bin");
    const ino_t folder = inode(root_ / "a/folder");
    make_folder("b");
    ASSERT_EQ(file_transfer::move(path("a/file.bin"), path("b/file.bin")), outcome::done);
    ASSERT_EQ(file_transfer::move(path("a/folder"), path("b/folder")), outcome::done);
    EXPECT_EQ(inode(root_ / "b/file.bin"), file);
    EXPECT_EQ(inode(root_ / "b/folder"), folder);
    EXPECT_FALSE(fs::exists(root_ / "a/file.bin"));
    // Never into itself: the copy would go with the source.
    EXPECT_EQ(file_transfer::move(path("b/folder"), path("b/folder/again")), outcome::failed);
    EXPECT_EQ(file_transfer::copy(path("b/folder"), path("b/folder/again")), outcome::failed);
    // Also when the way in goes through a link, and a file is never moved onto itself.
    fs::create_directory_symlink(root_ / "b/folder", root_ / "b/alias");
    EXPECT_EQ(file_transfer::move(path("b/folder"), path("b/alias/again")), outcome::failed);
    fs::create_symlink(root_ / "b/file.bin", root_ / "b/file.link");
    EXPECT_EQ(file_transfer::move(path("b/file.link"), path("b/file.bin")), outcome::failed);
    EXPECT_EQ(content(root_ / "b/folder/inner"), "i");
    EXPECT_EQ(content(root_ / "b/file.bin"), "data");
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
                                                     {"a\\b", false, false},
                                                     {"a\nb", false, false},
                                                     {std::string("a\0b", 3), false, false}})
        EXPECT_EQ(file_transfer::is_acceptable_name(c.name, c.multiple), c.accepted) << c.name;
}

// Answers every rename as another file system would and, once the named file is copied, rewrites
// its source, as a program still writing to it would.
class rewriting_disk : public transfer_disk {
public:
    rewriting_disk(std::string name, bool same_size) : name_(std::move(name)), same_size_(same_size) {
        transfer_disk::install(this);
    }
    ~rewriting_disk() override { transfer_disk::install(nullptr); }
    std::error_code rename(const std::string&, const std::string&) override {
        return std::make_error_code(std::errc::cross_device_link);
    }
    bool copy_file(const std::string& source, const std::string& destination) override {
        if (!transfer_disk::copy_file(source, destination)) return false;
        if (fs::path(source).filename() == name_) kelm::test::write_file(source, same_size_ ? "cba" : "abc and more");
        return true;
    }

private:
    std::string name_;
    bool same_size_;
};

TEST_F(file_dialog_transfer_test, a_source_that_changes_while_it_is_moved_keeps_its_new_bytes) {
    for (const bool same_size : {true, false}) {
        SCOPED_TRACE(same_size ? "same size" : "grown");
        fs::remove_all(root_);
        make_file("a/set/still.txt", "still");
        make_file("a/set/live.txt", "abc");
        make_folder("b");
        outcome moved = outcome::done;
        {
            rewriting_disk disk("live.txt", same_size);
            moved = file_transfer::move(path("a/set"), path("b/set"));
        }
        const std::string now = same_size ? "cba" : "abc and more";
        EXPECT_EQ(content(root_ / "a/set/live.txt"), now);
        if (same_size) {
            // Found by its bytes just before its deletion: the rest went.
            EXPECT_EQ(moved, outcome::source_kept);
            EXPECT_EQ(content(root_ / "b/set/live.txt"), "abc");
            EXPECT_EQ(content(root_ / "b/set/still.txt"), "still");
            EXPECT_FALSE(fs::exists(root_ / "a/set/still.txt"));
        } else {
            // Found by its size when the copy is checked: nothing was deleted, the copy went.
            EXPECT_EQ(moved, outcome::failed);
            EXPECT_EQ(content(root_ / "a/set/still.txt"), "still");
            EXPECT_FALSE(fs::exists(root_ / "b/set"));
        }
    }
}

// Runs the small-disk and locked-source tests in a mount namespace of their own with a 64 kB tmpfs,
// a read-only tmpfs and a 4 MB tmpfs mounted over three folders; skipped where namespaces cannot
// be made.
TEST_F(file_dialog_transfer_test, no_source_is_lost_on_full_or_read_only_file_systems) {
    platform::process_start probe;
    probe.arguments = {"unshare", "--mount", "true"};
    int32_t status = -1;
    if (platform::run_process(probe, status) || status != 0) GTEST_SKIP() << "no mount namespace here";
    make_folder("small");
    make_folder("readonly");
    make_folder("disk");
    platform::process_start start;
    start.arguments = {"unshare", "--mount", "sh", "-c",
                       "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs \"$0/small\" && "
                       "mount -t tmpfs -o ro,size=64k tmpfs \"$0/readonly\" && "
                       "mount -t tmpfs -o size=4m tmpfs \"$0/disk\" && "
                       "exec \"$1\" --gtest_filter='file_dialog_small_disk_test.*:file_dialog_locked_source_test.*'",
                       root_.string(), platform::executable_path()};
    start.environment = platform::environment_snapshot();
    start.environment.push_back("KESTRIX_SMALL_DISKS=" + root_.string());
    ASSERT_FALSE(platform::run_process(start, status));
    EXPECT_EQ(status, 0);
}

// Only in the child above: the folders are mounts there.
class mounted_disks_fixture : public file_dialog_fixture {
protected:
    void SetUp() override {
        file_dialog_fixture::SetUp();
        const char* disks = std::getenv("KESTRIX_SMALL_DISKS");
        if (!disks) GTEST_SKIP() << "run by no_source_is_lost_on_full_or_read_only_file_systems";
        disks_ = disks;
    }
    // Empties a mounted disk for the next test.
    static void empty(const fs::path& disk) {
        std::error_code ignored;
        if (!disk.empty())
            for (const auto& left : fs::directory_iterator(disk, ignored)) fs::remove_all(left.path(), ignored);
    }
    fs::path disks_;
};

class file_dialog_small_disk_test : public mounted_disks_fixture {
protected:
    void SetUp() override {
        mounted_disks_fixture::SetUp();
        if (disks_.empty()) return;
        small_ = disks_ / "small";
        read_only_ = disks_ / "readonly";
        big_ = std::string(200 * 1024, 'b');
        make_file("big.bin", big_);
    }
    void TearDown() override {
        empty(small_);
        mounted_disks_fixture::TearDown();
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
    EXPECT_EQ(file_transfer::move(path("big.bin"), (small_ / "big.bin").string()), outcome::failed);
    EXPECT_EQ(content(root_ / "big.bin"), big_);
    EXPECT_TRUE(small_entries().empty());
    EXPECT_EQ(file_transfer::move(path("big.bin"), (read_only_ / "big.bin").string()), outcome::failed);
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
    ASSERT_EQ(file_transfer::move(path("tree"), (small_ / "tree").string()), outcome::done);
    EXPECT_FALSE(fs::exists(root_ / "tree"));
    EXPECT_TRUE(fs::is_symlink(small_ / "tree/away"));
    EXPECT_EQ(content(root_ / "outside/precious.txt"), "keep");
    EXPECT_EQ(content(small_ / "tree/own.txt"), "own");
}

TEST_F(file_dialog_small_disk_test, a_folder_that_does_not_fit_stays_whole_and_leaves_no_half_copy) {
    make_file("tree/small.txt", "s");
    make_file("tree/big.bin", big_);
    EXPECT_EQ(file_transfer::move(path("tree"), (small_ / "tree").string()), outcome::failed);
    EXPECT_EQ(content(root_ / "tree/big.bin"), big_);
    EXPECT_EQ(content(root_ / "tree/small.txt"), "s");
    EXPECT_TRUE(small_entries().empty());
    // A copy that does not fit says so as well.
    EXPECT_EQ(file_transfer::copy(path("tree"), (small_ / "copy").string()), outcome::failed);
    EXPECT_EQ(file_transfer::copy(path("tree"), (read_only_ / "copy").string()), outcome::failed);
    EXPECT_TRUE(small_entries().empty());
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

// Only in the child as well: sources on a tmpfs of their own, parts of which not even root can
// delete: immutable files, and folders mounted a second time, read-only. The namespace takes both
// away with it.
class file_dialog_locked_source_test : public mounted_disks_fixture {
protected:
    void SetUp() override {
        mounted_disks_fixture::SetUp();
        if (disks_.empty()) return;
        disk_ = disks_ / "disk";
        // tmpfs keeps the immutable flag since Linux 6.0.
        put(disk_ / "probe", "");
        if (!set_immutable(disk_ / "probe", true)) GTEST_SKIP() << "no immutable files on tmpfs here";
        set_immutable(disk_ / "probe", false);
        fs::remove(disk_ / "probe");
    }
    void TearDown() override {
        for (auto folder = mounts_.rbegin(); folder != mounts_.rend(); ++folder) run({"umount", folder->string()});
        // Locked files may have moved with their folders: every file is unlocked.
        std::error_code ignored;
        for (const fs::path& top : {disk_, root_})
            for (auto entry = fs::recursive_directory_iterator(top, ignored); entry != fs::recursive_directory_iterator();
                 entry.increment(ignored))
                if (entry->is_regular_file(ignored)) set_immutable(entry->path(), false);
        empty(disk_);
        mounted_disks_fixture::TearDown();
    }
    static bool run(const std::vector<std::string>& arguments) {
        platform::process_start start;
        start.arguments = arguments;
        int32_t status = -1;
        return !platform::run_process(start, status) && status == 0;
    }
    static bool set_immutable(const fs::path& file, bool immutable) {
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        bool done = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        if (descriptor >= 0) ::close(descriptor);
        return done;
    }
    void put(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        kelm::test::write_file(file.string(), text);
    }
    void lock(const fs::path& file) { ASSERT_TRUE(set_immutable(file, true)) << file; }
    void mount_read_only(const fs::path& folder) {
        ASSERT_TRUE(run({"mount", "--bind", folder.string(), folder.string()}));
        mounts_.push_back(folder);
        ASSERT_TRUE(run({"mount", "-o", "remount,bind,ro", folder.string()}));
    }
    // Cut in the dialog and pasted into the folder, as Ctrl+X and Ctrl+V would.
    void cut_and_paste(const fs::path& entry, const fs::path& folder) {
        fs::create_directories(folder);
        open(mode_open_files, entry.parent_path().string());
        click_row(entry.filename().string());
        dialog_->copy_selection(true);
        dialog_->paste_entries(folder.string(), 0);
    }
    static std::string failed_text(const fs::path& source, const fs::path& destination) {
        return "'" + source.string() + "' could not be moved to '" + destination.string() + "'. The original is unchanged.";
    }
    static std::string kept_text(const fs::path& source, const fs::path& destination) {
        return "'" + source.string() + "' was copied to '" + destination.string() +
               "', but not all of it could be removed from where it was: what is left there is kept.";
    }
    fs::path disk_;
    std::vector<fs::path> mounts_;
};

// What is left where: each file by its path below the source's folder and the destination's.
struct file_places {
    std::vector<std::string> in_source;
    std::vector<std::string> in_destination;
};

TEST_F(file_dialog_locked_source_test, a_moved_source_that_cannot_be_fully_deleted_keeps_every_file) {
    enum class told { nothing, failed, kept };
    struct locked_case {
        std::string name;
        std::string moved;       // below src
        std::string locked;      // an immutable file below src, or none
        std::string read_only;   // a folder below src mounted read-only, or none
        bool other_file_system;  // the destination on the test's own disk, not on the tmpfs
        told message;
        file_places places;
    };
    const std::vector<std::string> tree{"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"};
    const std::vector<locked_case> cases{
        // Copied, checked, then deleted but for the file that cannot go.
        {"file to another file system", "set/deep/locked.txt", "set/deep/locked.txt", "", true, told::kept,
         {{"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}, {"locked.txt"}}},
        // A rename, refused: nothing moves.
        {"file within one file system", "set/deep/locked.txt", "set/deep/locked.txt", "", false, told::failed,
         {{"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}, {}}},
        // Another mount of the same file system: copied, and the source cannot go.
        {"file out of a read-only mount", "set/deep/b.txt", "", "set/deep", false, told::kept,
         {{"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}, {"b.txt"}}},
        {"folder to another file system", "set", "set/deep/locked.txt", "", true, told::kept,
         {{"set/deep/locked.txt"}, {"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}}},
        // Renamed whole: the file that cannot be deleted goes with its folder.
        {"folder within one file system", "set", "set/deep/locked.txt", "", false, told::nothing,
         {{}, {"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}}},
        {"folder holding a read-only mount, to another file system", "set", "", "set/deep", true, told::kept,
         {{"set/deep/b.txt", "set/deep/locked.txt"}, {"set/a.txt", "set/deep/b.txt", "set/deep/locked.txt"}}},
    };
    for (const locked_case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = disk_ / c.name / "src";
        const fs::path target = c.other_file_system ? root_ / c.name : disk_ / c.name / "to";
        for (const std::string& file : tree) put(source / file, file);
        if (!c.locked.empty()) lock(source / c.locked);
        if (!c.read_only.empty()) mount_read_only(source / c.read_only);
        cut_and_paste(source / c.moved, target);
        const fs::path moved = source / c.moved;
        const fs::path arrived = target / moved.filename();
        const std::string expected = c.message == told::failed ? failed_text(moved, arrived)
                                     : c.message == told::kept ? kept_text(moved, arrived)
                                                               : "";
        EXPECT_EQ(top_message(), expected);
        if (top_box()) answer(0);
        // Every file is somewhere, with its content; the source keeps only what could not go.
        std::vector<std::string> left;
        for (const std::string& file : tree) {
            if (!fs::exists(source / file)) continue;
            left.push_back(file);
            EXPECT_EQ(content(source / file), file);
        }
        EXPECT_EQ(left, c.places.in_source);
        for (const std::string& file : c.places.in_destination)
            EXPECT_EQ(content(target / file), fs::path(c.moved).filename() == file ? c.moved : file) << file;
        delete dialog_;
        dialog_ = nullptr;
    }
}

TEST_F(file_dialog_locked_source_test, every_answer_to_the_folder_prompt_keeps_a_source_that_cannot_be_fully_deleted) {
    struct answer_case {
        std::string name;
        int button;  // Merge and Replace, Copy, Cancel
        bool other_file_system;
        std::string arrived;  // the folder below the target that receives the files; empty: none
        bool kept;            // the box says that part of the source is left
    };
    const std::vector<answer_case> cases{
        {"merge to another file system", 0, true, "set", true},
        // A rename cannot merge: copied, and the locked file stays.
        {"merge within one file system", 0, false, "set", true},
        {"copy to another file system", 1, true, "set (1)", true},
        // Renamed into the new folder whole.
        {"copy within one file system", 1, false, "set (1)", false},
        {"cancel", 2, false, "", false},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = disk_ / c.name / "src";
        const fs::path target = c.other_file_system ? root_ / c.name : disk_ / c.name / "to";
        put(source / "set/a.txt", "a");
        put(source / "set/locked.txt", "locked");
        lock(source / "set/locked.txt");
        put(target / "set/other.txt", "other");
        cut_and_paste(source / "set", target);
        ASSERT_NE(top_message().find("The folder 'set' already exists."), std::string::npos);
        answer(c.button);
        const fs::path arrived = target / c.arrived;
        EXPECT_EQ(top_message(), c.kept ? kept_text(source / "set", arrived) : "");
        if (top_box()) answer(0);
        // The locked file is in the source still, unless its folder was renamed whole.
        const bool renamed = !c.kept && !c.arrived.empty();
        EXPECT_EQ(fs::exists(source / "set/locked.txt"), !renamed);
        if (!renamed) {
            EXPECT_EQ(content(source / "set/locked.txt"), "locked");
        }
        EXPECT_EQ(fs::exists(source / "set/a.txt"), c.arrived.empty());
        EXPECT_EQ(content(target / "set/other.txt"), "other");
        if (!c.arrived.empty()) {
            EXPECT_EQ(content(arrived / "a.txt"), "a");
            EXPECT_EQ(content(arrived / "locked.txt"), "locked");
        }
        delete dialog_;
        dialog_ = nullptr;
    }
}

}  // namespace
}  // namespace kelm::velg::test
