// The file dialog's operations at random: random trees, random copies, moves, drops, renames, new
// folders and actions in the "Computer" and "Network" views, each with a failure of its Nth step
// on the disk, renames answered as if across file systems, or a source changed while it is copied.
// After each operation every file's content is still somewhere, and nothing changed outside the
// folders the operation works in. The seed is printed; KESTRIX_SEED repeats a run.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "kelm/gl/ui/velg/transfer_disk.h"
#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

// Fails the Nth step of one kind (a write: a file, a link or a folder made; a remove; a rename),
// answers renames as another file system would, and changes the source of its Nth copied file
// after copying it, as another program writing to the file would.
class faulty_disk : public transfer_disk {
public:
    enum step_kind { write, removal, renaming, kinds };
    void arm(step_kind failing, int fail_at, bool cross_device, int change_at) {
        counts_ = {};
        copies_ = 0;
        failing_ = failing;
        fail_at_ = fail_at;
        cross_device_ = cross_device;
        change_at_ = change_at;
    }
    bool copy_file(const std::string& source, const std::string& destination) override {
        if (fails(write)) return false;
        if (!transfer_disk::copy_file(source, destination)) return false;
        if (++copies_ == change_at_ && is_in_tree(source)) change(source);
        return true;
    }
    bool copy_link(const std::string& source, const std::string& destination) override {
        return !fails(write) && transfer_disk::copy_link(source, destination);
    }
    bool make_folder(const std::string& path) override { return !fails(write) && transfer_disk::make_folder(path); }
    bool remove(const std::string& path) override { return !fails(removal) && transfer_disk::remove(path); }
    std::error_code rename(const std::string& source, const std::string& destination) override {
        if (fails(renaming)) return std::make_error_code(std::errc::permission_denied);
        if (cross_device_) return std::make_error_code(std::errc::cross_device_link);
        return transfer_disk::rename(source, destination);
    }
    // The contents replaced by changes: before and after.
    std::vector<std::pair<std::string, std::string>> changes;
    // Where the other program writes: not through links that lead out of it.
    fs::path tree;

private:
    bool fails(step_kind kind) { return ++counts_[kind] == fail_at_ && kind == failing_; }
    bool is_in_tree(const std::string& file) const {
        std::error_code error;
        return !fs::is_symlink(file) && fs::canonical(file, error).string().starts_with(tree.string() + "/");
    }
    void change(const std::string& file) {
        const std::string before = kelm::test::read_file(file);
        // Every other change keeps the size: only the bytes tell it.
        std::string after = before + " changed " + std::to_string(changes.size());
        if (changes.size() % 2 == 0 && before.size() > 1) after = before.substr(1) + before.front();
        kelm::test::write_file(file, after);
        changes.emplace_back(before, after);
    }
    std::array<int, kinds> counts_{};
    step_kind failing_ = write;
    int fail_at_ = 0;
    bool cross_device_ = false;
    int copies_ = 0;
    int change_at_ = 0;
};

// Every entry below the sandbox by path: a file's content, "<folder>", or a link's target.
using snapshot = std::map<std::string, std::string>;

class file_dialog_random_test : public file_dialog_fixture {
protected:
    void SetUp() override {
        file_dialog_fixture::SetUp();
        transfer_disk::install(&disk_);
        disk_.tree = root_ / "t";
        start_ = fs::current_path();
        make_folder("run/Computer");
        make_folder("run/Network");
        fs::current_path(root_ / "run");
    }
    void TearDown() override {
        fs::current_path(start_);
        transfer_disk::install(nullptr);
        file_dialog_fixture::TearDown();
    }

    void make_tree() {
        const std::vector<std::string> names{"a.txt", "b", "c.d.e", "x\\y.txt", "line\nfeed", ".hidden", "clip.mov"};
        std::vector<std::string> folders{"t"};
        for (int n = 0; n < 6; ++n) {
            const std::string folder = pick(folders) + "/" + pick(std::vector<std::string>{"d", "e.f", "g h"}) +
                                       std::to_string(n);
            make_folder(folder);
            folders.push_back(folder);
        }
        for (int n = 0; n < 24; ++n)
            make_file(pick(folders) + "/" + pick(names), "content " + std::to_string(n) + " " + std::to_string(seed_));
        make_file("outside/keep.txt", "outside");
        fs::create_symlink(root_ / "outside/keep.txt", root_ / pick(folders) / "to-keep");
        fs::create_directory_symlink(root_ / "outside", root_ / pick(folders) / "to-outside");
        for (const auto& [path, text] : take_snapshot())
            if (text != "<folder>" && !text.starts_with("<link ")) expected_.insert(text);
    }

    snapshot take_snapshot() const {
        snapshot found;
        for (auto entry = fs::recursive_directory_iterator(root_); entry != fs::recursive_directory_iterator(); ++entry) {
            const std::string path = entry->path().string();
            // The working folder holds the process's log as well: only the two folders named
            // like the views count there.
            if (entry->path().parent_path() == root_ / "run" && !entry->is_directory()) continue;
            if (entry->is_symlink())
                found[path] = "<link " + fs::read_symlink(entry->path()).string() + ">";
            else if (entry->is_directory())
                found[path] = "<folder>";
            else
                found[path] = kelm::test::read_file(path);
        }
        return found;
    }
    std::vector<std::string> tree_folders() const {
        std::vector<std::string> found{path("t")};
        for (const auto& [entry, text] : take_snapshot())
            if (text == "<folder>" && entry.starts_with(path("t") + "/")) found.push_back(entry);
        return found;
    }

    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random_)];
    }
    int roll(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    void select_some(bool just_one) {
        const std::vector<std::string> shown = names();
        auto selection = dialog_->get_file_table()->get_selection();
        selection->clear();
        if (shown.empty()) return;
        const int count = just_one ? 1 : 1 + roll(static_cast<int>(std::min<size_t>(3, shown.size())));
        for (int n = 0; n < count; ++n) selection->add_cell({row_of(pick(shown)), 0});
        event changed(type_id::table, invalid_id);
        changed.event_type = event_kind::selection_changed;
        dialog_->on_file_table_event(changed);
    }
    static file_dialog::entry_ptr folder_entry(const std::string& folder) {
        return std::make_shared<system::file_structure>("", folder, true, 0, 0, "", 0, 0);
    }
    void rename_selected() {
        if (dialog_->get_selection().size() != 1 || !dialog_->get_selection()[0]) return;
        const std::string old_name = dialog_->get_selection()[0]->name;
        dialog_->start_rename();
        event edited(type_id::table, invalid_id);
        edited.event_type = event_kind::text_changed;
        edited.a_data = row_of(old_name);
        edited.s_value = pick(std::vector<std::string>{"renamed", "a.txt", "", "..", "d0/x", "x\\z", "l\nf", "n.txt"});
        edited.s_data = old_name;
        dialog_->on_file_table_event(edited);
    }
    // Prompts get a random answer, messages their "OK". True when a Replace or a Merge was chosen.
    bool answer_boxes() {
        bool replaced = false;
        for (int n = 0; n < 64 && top_box(); ++n) {
            const bool prompt = top_message().find("already exists") != std::string::npos;
            const int button = prompt ? roll(3) : 0;
            replaced = replaced || (prompt && button == 0);
            answer(button);
        }
        return replaced;
    }

    // One operation; the folders it may change are returned.
    std::vector<std::string> operate() {
        const std::vector<std::string> folders = tree_folders();
        const std::string from = pick(folders);
        const std::string to = pick(folders);
        dialog_->open_folder(from, true);
        // Copies only while the tree is small, so that it does not grow without end.
        int kind = roll(6);
        if (kind == 0 && folders.size() > 25) kind = 1;
        select_some(kind == 3);
        switch (kind) {
            case 0:
            case 1:
                dialog_->copy_selection(kind == 1);
                dialog_->open_folder(to, true);
                dialog_->paste_entries(shown_folder(), 0);
                return {from, to};
            case 2: dialog_->move_selection_into(folder_entry(to)); return {from, to};
            case 3: rename_selected(); return {from};
            case 4: dialog_->create_new_folder(none_); return {from};
            default: break;
        }
        // A view: the clipboard and the selection made above find no folder there.
        dialog_->copy_selection(roll(2) == 0);
        answer_boxes();
        dialog_->open_folder(roll(2) ? "Computer" : "Network", true);
        switch (roll(4)) {
            case 0: dialog_->paste_entries(shown_folder(), 0); break;
            case 1: dialog_->move_selection_into(dialog_->get_current_folder()); break;
            case 2: dialog_->create_new_folder(none_); break;
            default:
                select_some(true);
                rename_selected();
        }
        return {};
    }

    // Every content is somewhere, but for files replaced at the user's word; nothing changed
    // outside the operation's folders.
    void check(const snapshot& before, const std::vector<std::string>& folders, bool replaced) {
        const snapshot after = take_snapshot();
        std::multiset<std::string> present;
        for (const auto& [entry, text] : after) present.insert(text);
        for (const auto& [old_text, new_text] : disk_.changes) {
            expected_.erase(old_text);
            expected_.insert(new_text);
        }
        disk_.changes.clear();
        const auto overwritten = [&](const std::string& text) {
            return replaced && std::ranges::any_of(before, [&](const auto& entry) {
                       return entry.second == text && after.contains(entry.first) && after.at(entry.first) != text;
                   });
        };
        for (auto text = expected_.begin(); text != expected_.end();) {
            if (present.contains(*text)) {
                ++text;
            } else {
                EXPECT_TRUE(overwritten(*text)) << "lost: " << *text;
                text = expected_.erase(text);
            }
        }
        const auto inside = [&](const std::string& entry) {
            return std::ranges::any_of(folders, [&](const std::string& folder) {
                return entry == folder || entry.starts_with(folder + "/");
            });
        };
        for (const snapshot* side : {&before, &after})
            for (const auto& [entry, text] : *side) {
                if (inside(entry)) continue;
                const auto other = (side == &before ? after : before).find(entry);
                EXPECT_TRUE(other != (side == &before ? after : before).end() && other->second == text)
                    << "changed outside " << ::testing::PrintToString(folders) << ": " << entry;
            }
    }

    faulty_disk disk_;
    fs::path start_;
    unsigned seed_ = 0;
    std::mt19937 random_;
    std::set<std::string> expected_;
    event none_;
};

TEST_F(file_dialog_random_test, no_operation_loses_a_file_or_writes_outside_its_folders) {
    const char* given = std::getenv("KESTRIX_SEED");
    seed_ = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device()();
    std::cout << "seed " << seed_ << " (KESTRIX_SEED repeats it)\n";
    RecordProperty("seed", static_cast<int>(seed_));
    random_.seed(seed_);
    make_tree();
    drives_ = {path("t")};
    shares_ = {{"//nas/t", path("t")}};
    open(mode_open_files, path("t"));
    dialog_->update_folder_tree(0);
    for (int step = 0; step < 150 && !HasFailure(); ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed_) + ", operation " + std::to_string(step));
        // Removes fail most: a failure after some of a source is gone is the one that tests most.
        const auto failing = pick(std::vector{faulty_disk::write, faulty_disk::removal, faulty_disk::removal,
                                              faulty_disk::renaming});
        disk_.arm(failing, roll(4) == 0 ? 0 : 1 + roll(5), roll(2) == 0, roll(4) == 0 ? 1 + roll(6) : 0);
        const snapshot before = take_snapshot();
        const std::vector<std::string> folders = operate();
        const bool replaced = answer_boxes();
        disk_.arm(faulty_disk::write, 0, false, 0);
        check(before, folders, replaced);
    }
}

}  // namespace
}  // namespace kelm::velg::test
