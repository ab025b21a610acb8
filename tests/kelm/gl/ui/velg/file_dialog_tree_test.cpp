// The file dialog's folder tree: drive rows that follow the drive list, expanding and
// collapsing, and the resync after the dialog's own changes.

#include <gtest/gtest.h>

#include "tests/kelm/gl/ui/velg/file_dialog_fixture.h"

namespace kelm::velg::test {
namespace {

// Drives the dialog's folder tree through its event handler and reads the outcome back as strings,
// one for each list row, so a wrong order or depth fails as surely as a missing row. Each test
// starts from one drive folder, disk, which SetUp makes and opens. Tests then change folders on
// disk or the drives_ list, and the tree follows only once they expand a row, update the tree or
// resync a folder. The two mount table tests pass text to static parsers instead and leave the
// tree alone.
class file_dialog_tree_test : public file_dialog_fixture {
protected:
    void SetUp() override {
        file_dialog_fixture::SetUp();
        make_folder("disk");
        // The folder exists and drives_ names it before the tree is filled, so every test begins
        // with two rows, Computer and the disk drive.
        drives_ = {path("disk")};
        open(mode_open_file, path("disk"));
        dialog_->update_folder_tree(0);
    }
    list* tree() const { return dialog_->get_folder_tree(); }
    // Each row as its depth in dots and its label.
    std::vector<std::string> rows() const {
        std::vector<std::string> shown;
        // The root has depth 0 and gets no dot; a folder two levels below a drive has depth 3 and
        // reads "...inner".
        for (const list_item* row : tree()->get_list_items())
            shown.push_back(std::string(static_cast<size_t>(row->get_depth()), '.') + row->get_label());
        return shown;
    }
    // The first row with the label wins, so a test must not show two folders of the same name at
    // once.
    int id_of(const std::string& label) const {
        for (const list_item* row : tree()->get_list_items())
            if (row->get_label() == label) return row->get_custom_id();
        return invalid_id;
    }
    // Sends a double click straight to the handler, with the row named by caller_id. It toggles: a
    // second call on an expanded row collapses it. A failed assertion here leaves only this
    // helper, and the test goes on.
    void expand(const std::string& label) {
        list_item* row = tree()->get_list_item_by_custom_id(id_of(label));
        ASSERT_NE(row, nullptr) << label;
        event clicked(type_id::list, invalid_id);
        clicked.event_type = event_kind::double_click;
        clicked.caller_id = row->get_custom_id();
        dialog_->on_folder_tree_event(clicked);
    }
    std::string disk() const { return "Local Disk ( " + path("disk") + " )"; }
};

TEST_F(file_dialog_tree_test, drive_rows_follow_the_drive_list_in_order) {
    make_folder("usb");
    make_folder("card");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk()}));
    // The new drives sort on both sides of the one already shown, so card must be inserted before
    // it and not merely appended.
    drives_ = {path("card"), path("disk"), path("usb")};
    dialog_->update_folder_tree(0);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", ".Local Disk ( " + path("card") + " )", "." + disk(),
                                                ".Local Disk ( " + path("usb") + " )"}));
    make_folder("disk/a");
    // Gives the drive a child row, a, which must not be left behind when the drive goes.
    expand(disk());
    drives_ = {path("card"), path("usb")};
    dialog_->update_folder_tree(0);
    // The drive goes with its expanded rows.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", ".Local Disk ( " + path("card") + " )",
                                                ".Local Disk ( " + path("usb") + " )"}));
    // The node tree behind the rows is checked too: card and usb remain, disk is gone.
    EXPECT_EQ(dialog_->get_computer_root()->get_child_count(), 2u);
}

TEST_F(file_dialog_tree_test, expanding_lists_sub_folders_in_natural_order_and_collapsing_removes_every_deeper_row) {
    // Plain text order would put x10 before x3; natural order compares 3 with 10. The hidden
    // folder and the file must not appear at all.
    make_folder("disk/x10/inner");
    make_folder("disk/x3");
    make_folder("disk/.hidden");
    make_file("disk/file.txt");
    expand(disk());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk(), "..x3", "..x10"}));
    expand("x3");
    // A folder without sub-folders loses its arrow.
    EXPECT_FALSE(tree()->get_list_item_by_custom_id(id_of("x3"))->is_expandable());
    expand("x10");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk(), "..x3", "..x10", "...inner"}));
    // The second double click on the drive collapses it while x10 is still open, so inner, two
    // levels down, has to go as well.
    expand(disk());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk()}));
    expand(disk());
    // Expanding the drive again brings x10 back closed; its earlier expansion is not remembered.
    EXPECT_TRUE(tree()->get_list_item_by_custom_id(id_of("x10"))->is_folded());
    // The root row is neither collapsed nor expanded.
    event folded(type_id::list, invalid_id);
    folded.event_type = event_kind::minimised;
    folded.caller_id = dialog_->get_computer_root()->get_id();
    dialog_->on_folder_tree_event(folded);
    // Still Computer, the drive, x3 and x10.
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(file_dialog_tree_test, a_resync_keeps_expanded_siblings_and_puts_new_folders_in_place) {
    make_folder("disk/x3/a");
    make_folder("disk/x10/b");
    expand(disk());
    expand("x3");
    expand("x10");
    make_folder("disk/x4");
    make_folder("disk/z_last");
    // x3 is expanded when it vanishes, so the resync has to drop its child row a along with it.
    fs::remove_all(root_ / "disk/x3");
    dialog_->resync_tree_folder(path("disk"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk(), "..x4", "..x10", "...b", "..z_last"}));
    EXPECT_FALSE(tree()->get_list_item_by_custom_id(id_of("x10"))->is_folded());
    // A row's custom id also finds its node below the root, which is how a row leads to a full
    // path.
    EXPECT_EQ(dialog_->get_computer_root()->find_by_id(id_of("x4"))->get_full_path(), path("disk/x4"));
}

TEST_F(file_dialog_tree_test, a_new_folder_below_an_expanded_sub_folder_goes_under_its_existing_rows) {
    make_folder("disk/a/a1");
    make_folder("disk/b");
    expand(disk());
    expand("a");
    // The rows form one flat list, so a2 must land after a1 but before b, the next row of the
    // level above.
    make_folder("disk/a/a2");
    dialog_->resync_tree_folder(path("disk/a"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Computer", "." + disk(), "..a", "...a1", "...a2", "..b"}));
}

TEST_F(file_dialog_tree_test, removable_media_are_read_from_the_mount_table) {
    // The table writes a space as the octal escape \040, which is decoded. \9x is no octal escape
    // and stays as it stands. The root and tmpfs mounts are left out.
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/show\\040drive vfat rw 0 0\n"
        "/dev/sdc1 /run/media/op/CARD exfat rw 0 0\n"
        "/dev/sdd1 /media/odd\\9x vfat rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n";
    EXPECT_EQ(file_dialog::get_media_mount_points(mounts),
              (std::vector<std::string>{"/media/show drive", "/run/media/op/CARD", "/media/odd\\9x"}));
    const std::vector<std::string> drives = file_dialog::get_mounted_drives();
    // This reads the machine's own mounts, so only the first entry can be foretold.
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front(), "/");
}

TEST_F(file_dialog_tree_test, network_shares_are_the_network_mounts_of_the_mount_table) {
    // Escapes are decoded in both the share and its mount point. The last line has no mount point
    // and yields nothing.
    const std::string mounts =
        "/dev/sda1 / ext4 rw 0 0\n"
        "//nas/show\\040files /mnt/show\\040files cifs rw 0 0\n"
        "nas:/export/media /mnt/media nfs4 rw 0 0\n"
        "op@host:/cues /home/op/cues fuse.sshfs rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "nas:/lonely\n";
    EXPECT_EQ(file_dialog::get_network_shares(mounts),
              (std::vector<network_share>{{"//nas/show files", "/mnt/show files"},
                                          {"nas:/export/media", "/mnt/media"},
                                          {"op@host:/cues", "/home/op/cues"}}));
}

TEST_F(file_dialog_tree_test, choosing_a_tree_row_opens_its_folder) {
    make_folder("disk/a");
    expand(disk());
    event chosen(type_id::list, invalid_id);
    chosen.event_type = event_kind::selection_changed;
    chosen.caller_id = id_of("a");
    dialog_->on_folder_tree_event(chosen);
    EXPECT_EQ(shown_folder(), path("disk/a"));
    chosen.caller_id = dialog_->get_computer_root()->get_id();
    chosen.s_value = "Computer";
    dialog_->on_folder_tree_event(chosen);
    // For the root, the shown folder is the name Computer and not a path.
    EXPECT_EQ(shown_folder(), "Computer");
}

}  // namespace
}  // namespace kelm::velg::test
