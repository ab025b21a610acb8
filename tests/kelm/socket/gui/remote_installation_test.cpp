// The Remote Installation and Remote Uninstallation dialogs over the recording peers: what opens
// them, the installer and version choices, the Install button that cancels a running transfer,
// the commands their confirmations send, and the question after this node's own installation.

#include "kelm/socket/gui/remote_installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/system/file_structure.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"
#include "tests/kelm/socket/installer_programs.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using gui_test::base;
using gui_test::received;
using gui_test::recording_peer;
using gui_test::vk_escape;
using gui_test::vk_return;

using gui_test::parsed_version;

// Events go into the GUI as its dialogs would send them, keys answer the boxes that open, and the
// recording peers show which commands went out. The choices are kept in the agent: the installer
// path, the installed products and target, and the recent products, which the tests read and write
// under its mutex. Peers are added and selected before a dialog is opened, because without a
// selection there is only an information box. save_count_ tells which choices count as settings to
// be saved.
const product_version_info aurora_3 = parsed_version("aurora_v_1_3_0_x64.exe");
const product_version_info aurora_1 = parsed_version("aurora_v_1_1_0_x64.exe");
const product_version_info brell_5 = parsed_version("brell_v_5_2_4_x64.exe");

class remote_installation_test : public gui_test::controller_gui_test {
protected:
    void SetUp() override {
        controller_gui_test::SetUp();
        create();
    }

    // An event of a dialog's item: a text in its text value.
    void send_text(int32_t offset, const std::string& text) {
        // One kind of event serves the combos and the file chooser's answer alike; the GUI tells
        // them apart by the id, base plus offset.
        velg::event e(velg::type_id::combo, base + offset);
        e.event_type = velg::event_kind::selection_changed;
        e.s_value = text;
        gui_.on_gui_event(e);
    }

    // Sets the path directly and so goes around the check that the installer_chosen event makes.
    // Tests can thus use a file with any content, or one that does not exist.
    void set_installer(const std::string& path) {
        std::lock_guard lock(agent_.mutex_);
        agent_.transfer_file_path_ = path;
    }

    std::string installer_path() {
        std::lock_guard lock(agent_.mutex_);
        // The copy that is returned is made while the lock is still held.
        return agent_.transfer_file_path_;
    }

    velg::label* path_label() { return find<velg::label>(gui_offset::installer_path_label, velg::type_id::label); }
    velg::button* install_button() { return find<velg::button>(gui_offset::install, velg::type_id::button); }
    // The captions of the open dialog's button row, in order.
    std::vector<std::string> button_captions() {
        std::vector<std::string> captions;
        // The row is reached through the Install button, so the installation dialog must be open
        // when this is called. The loop ends at the first index that has no button.
        velg::container* row = install_button()->get_parent();
        for (int i = 0; velg::item* button = row->get_item_at_index_of_type(i, velg::type_id::button); ++i)
            captions.push_back(button->get_label());
        return captions;
    }
    velg::combo* combo(int32_t offset) { return find<velg::combo>(offset, velg::type_id::combo); }
};

TEST_F(remote_installation_test, the_dialogs_open_only_for_a_selection) {
    // No system is selected yet, so each entry must lead to its message instead of the dialog.
    const std::pair<int32_t, const char*> missing[] = {
        {gui_offset::open_remote_install, "Please select 1 or more systems to launch installation."},
        {gui_offset::open_remote_uninstall, "Please select 1 or more systems to launch uninstallation."}};
    for (const auto& [offset, text] : missing) {
        send(offset);
        ASSERT_NE(open_box(), nullptr);
        EXPECT_EQ(open_box()->get_title(), "Information Box");
        EXPECT_EQ(open_box()->get_text(), text);
        // The box has to be closed before the next round, or open_box() could still find this one.
        answer(vk_return);
    }
    add_peer("node-b");
    select({"node-b"});
    // The application's menu entries 4033 and 4034 are these offsets from the base 1000.
    velg::event menu_entry(velg::type_id::menu_button, 4033);
    menu_entry.event_type = velg::event_kind::action;
    // The event goes to the GUI whole, with its menu button type, to show that the application's
    // menu opens the same dialog as the offset does.
    gui_.on_gui_event(menu_entry);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Remote Installation");
    EXPECT_TRUE(open_box()->is_modal());
    EXPECT_TRUE(open_box()->is_fixed());
    // The box's own button entry says "Install", while the button found in the dialog under that
    // event's id is labelled "Remote Install".
    EXPECT_EQ(open_box()->get_button(0).caption_, "Install");
    EXPECT_EQ(open_box()->get_button(0).event_.id, base + gui_offset::install);
    EXPECT_EQ(open_box()->get_button(1).caption_, "Cancel");
    ASSERT_NE(install_button(), nullptr) << "the Install button carries its event's id";
    EXPECT_EQ(install_button()->get_label(), "Remote Install");
    ASSERT_NE(path_label(), nullptr);
    EXPECT_EQ(path_label()->get_label(), "");
    EXPECT_EQ(path_label()->get_size(), (velg::vec2i{240, 20}));
    EXPECT_NE(find<velg::button>(gui_offset::installer_button, velg::type_id::button), nullptr);
    EXPECT_NE(find<velg::label>(gui_offset::transfer_status_label, velg::type_id::label), nullptr);
    answer(vk_escape);
    EXPECT_TRUE(peers_[0]->commands().empty()) << "Cancel does nothing";

    // The event is used again with just its id changed; it is still an action of a menu button.
    menu_entry.id = 4034;
    gui_.on_gui_event(menu_entry);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Remote Uninstallation");
    EXPECT_EQ(open_box()->get_button(0).caption_, "Uninstall");
    EXPECT_EQ(open_box()->get_button(0).event_.id, base + gui_offset::uninstall);
    ASSERT_NE(combo(gui_offset::uninstall_product_combo), nullptr);
    ASSERT_NE(combo(gui_offset::uninstall_version_combo), nullptr);
    EXPECT_EQ(combo(gui_offset::uninstall_version_combo)->get_drop_down_max_height(), 100);
}

TEST_F(remote_installation_test, an_installer_is_taken_only_when_its_texts_name_the_makers_installer) {
    test::temp_dir downloads;
    // The chooser opens in the downloads directory, so that has to point at the test's folder
    // before the installer button is sent.
    directory_manager::instance().set_directory(directory_manager::downloads_directory, downloads.path());
    const std::string installer = downloads.file("brell_installer_v_5_3_1.exe");
    test::write_file(installer, test::installer_program());
    // The upper-case ending shows that the filter *.exe ignores case: this file must be listed
    // below, though it is later refused as an installer.
    const std::string program = downloads.file("brell_v_5_3_1_x64.EXE");
    test::write_file(program, test::own_executable_with({}));
    test::write_file(downloads.file("notes.txt"), "not listed");
    add_peer("node-b");
    select({"node-b"});
    send(gui_offset::open_remote_install);
    send(gui_offset::installer_button);
    auto* chooser = dynamic_cast<velg::file_dialog*>(ui().get_pop_ups().back());
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_title(), "Select Installer Path");
    EXPECT_EQ(chooser->get_mode(), velg::mode_open_file);
    EXPECT_EQ(chooser->get_current_folder()->get_full_path(), velg::file_dialog::normalize_path(downloads.path()));
    ASSERT_EQ(chooser->get_filters().size(), 1u);
    EXPECT_EQ(chooser->get_filters()[0].name, "Executable files (*.exe)");
    EXPECT_EQ(chooser->get_filters()[0].patterns, (std::vector<std::string>{"*.exe"}));
    EXPECT_EQ(chooser->get_button(0).caption_, "Select Installer");
    EXPECT_EQ(chooser->get_button(0).event_.id, base + gui_offset::installer_chosen);
    // The names are collected and sorted, so the check does not depend on the order in which the
    // table shows them.
    std::vector<std::string> listed;
    for (int row = 0; row < chooser->get_file_table()->get_row_count(); ++row)
        listed.push_back(chooser->get_row_name(row));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"brell_installer_v_5_3_1.exe", "brell_v_5_3_1_x64.EXE"}));

    // The program is tried first, while nothing is chosen, to show that it leaves the path empty.
    // The loop below tries it again to show that it does not replace a choice already made.
    send_text(gui_offset::installer_chosen, program);
    EXPECT_EQ(installer_path(), "") << "a program of the maker that is no installer";
    EXPECT_EQ(path_label()->get_label(), "");
    send_text(gui_offset::installer_chosen, installer);
    EXPECT_EQ(installer_path(), installer);
    // The label shows the bare file name; the full path is in the tooltip.
    EXPECT_EQ(path_label()->get_label(), "brell_installer_v_5_3_1.exe");
    EXPECT_EQ(path_label()->get_tooltip(), installer);
    // An empty text, a program that is no installer and a file that does not exist are refused in
    // the same way.
    for (const std::string& rejected : {std::string(), program, downloads.file("missing.exe")}) {
        send_text(gui_offset::installer_chosen, rejected);
        EXPECT_EQ(installer_path(), installer) << rejected << ": the earlier choice stays";
    }
    EXPECT_EQ(save_count_, 0) << "the installer is not a saved setting";
}

TEST_F(remote_installation_test, the_install_button_cancels_the_running_transfer_it_started) {
    recording_peer& peer = add_peer("node-b");
    select({"node-b"});
    const std::string installer = home_.file("brell_installer_v_5_3_1.exe");
    // These bytes would not pass as an installer, which is why the path is set directly below and
    // not through the chooser.
    test::write_file(installer, "an installer's bytes");
    set_installer(installer);
    send(gui_offset::open_remote_install);
    EXPECT_EQ(path_label()->get_label(), "brell_installer_v_5_3_1.exe") << "the last choice is shown again";
    // The first Return presses Install and leads to the question; the second, further down,
    // accepts it and starts the transfer.
    answer(vk_return);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Confirmation Box");
    EXPECT_EQ(open_box()->get_text(),
              "The product \"brell_installer_v_5_3_1.exe\"\nwill be installed on the following systems :\nnode-b"
              "\n\nDo you want to proceed ?");
    answer(vk_return);
    // Starting sends a single command, the offer; the file's bytes are not part of this check.
    ASSERT_EQ(peer.commands(1).size(), 1u);
    EXPECT_EQ(peer.commands()[0].type, command_transfer_offer);
    ASSERT_TRUE(agent_.transfer_running_);
    // The id is kept now because the abort expected below has to name this very transfer.
    const int32_t transfer = agent_.outgoing_transfer_.transfer_id;

    send(gui_offset::open_remote_install);
    ASSERT_NE(install_button(), nullptr);
    // While the transfer runs, the same button is labelled "Cancel" and the box's closing button
    // becomes "Close".
    EXPECT_EQ(button_captions(), (std::vector<std::string>{"Cancel", "Close"})) << "one Cancel, the one that stops";
    EXPECT_EQ(find<velg::label>(gui_offset::transfer_status_label, velg::type_id::label)->get_label(),
              agent_.outgoing_transfer_.status_text);
    // Return presses the same button as before, but with a transfer running it stops that instead
    // of asking to install.
    answer(vk_return);
    EXPECT_EQ(open_box(), nullptr) << "no question: the transfer is cancelled";
    EXPECT_FALSE(agent_.transfer_running_);
    // The abort is the peer's second command, after the offer.
    EXPECT_EQ(peer.commands(2).back(), (received{command_transfer_abort, "<transfer_id>\n" + std::to_string(transfer) +
                                                                             "\n</transfer_id>\n"}));
    // With the transfer gone, a newly opened dialog has its usual captions again, so another
    // installation can be started.
    send(gui_offset::open_remote_install);
    EXPECT_EQ(button_captions(), (std::vector<std::string>{"Remote Install", "Cancel"}));
}

TEST_F(remote_installation_test, uninstall_sends_the_chosen_version_after_the_confirmation) {
    recording_peer& b = add_peer("node-b");
    recording_peer& c = add_peer("node-c");
    {
        // The block ends the lock before the GUI is given its first event.
        std::lock_guard lock(agent_.mutex_);
        agent_.self_.installed_products["aurora"] = {"aurora", {aurora_3, aurora_1}, {}, "aurora"};
        agent_.self_.installed_products["brell"] = {"brell", {brell_5}, {}, "brell"};
        // This target is what the dialog starts from: aurora in version 1.3.0, although 1.1.0 is
        // installed too.
        agent_.self_.target_pvi = aurora_3;
    }
    send(gui_offset::uninstall);
    EXPECT_EQ(open_box(), nullptr) << "nothing chosen: nothing asked";
    // "gone" is selected but is no peer, and the question below names node-b alone.
    select({"node-b", "gone"});
    send(gui_offset::open_remote_uninstall);
    velg::combo* products = combo(gui_offset::uninstall_product_combo);
    velg::combo* versions = combo(gui_offset::uninstall_version_combo);
    EXPECT_EQ(products->get_current_text(), "aurora") << "the node's target first";
    EXPECT_EQ(versions->get_current_text(), get_product_display_name(aurora_3));

    // Choosing a product refills the version combo: brell has one version, which gets id 1 and is
    // selected.
    send_text(gui_offset::uninstall_product_combo, "brell");
    EXPECT_EQ(products->get_current_text(), "brell");
    EXPECT_EQ(versions->get_items(), (std::vector<velg::combo_item>{{get_product_display_name(brell_5), 1}}));
    send_text(gui_offset::uninstall_product_combo, "aurora");
    // The versions are in ascending order, so aurora_1 has id 1 and aurora_3 would have id 2.
    send_text(gui_offset::uninstall_version_combo, get_product_display_name(aurora_1));
    EXPECT_EQ(versions->get_current_id(), 1);
    send_text(gui_offset::uninstall_version_combo, "not a version");
    EXPECT_EQ(versions->get_current_text(), get_product_display_name(aurora_1)) << "an unreadable text changes nothing";
    EXPECT_EQ(save_count_, 4);
    {
        std::lock_guard lock(agent_.mutex_);
        // aurora was chosen again after brell, yet the list has two entries and not three: a
        // product keeps one entry, which moves to the front and takes the version chosen last.
        ASSERT_EQ(agent_.recent_uninstall_products_.size(), 2u);
        EXPECT_EQ(agent_.recent_uninstall_products_[0], aurora_1);
        EXPECT_EQ(agent_.recent_uninstall_products_[1], brell_5);
    }

    const std::string name = get_product_display_name(aurora_1);
    // The uninstallation dialog is still open, so this Return presses its Uninstall button and
    // brings up the question.
    answer(vk_return);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "The product \"" + name +
                                          "\"\nwill be uninstalled from the following systems :\nnode-b\n\n"
                                          "Do you want to proceed ?");
    answer(vk_escape);
    EXPECT_TRUE(b.commands().empty()) << "Cancel sends nothing";
    // The event is sent without opening the dialog again. The choice is still at the front of the
    // recent list, so the question can be asked at once.
    send(gui_offset::uninstall);
    select({"node-b", "node-c"});  // the answer goes to the selection of its moment
    answer(vk_return);
    // The command carries the version's display name, the same text that the combo and the
    // question show.
    EXPECT_EQ(b.commands(1), (std::vector<received>{{command_uninstall_product, name}}));
    EXPECT_EQ(c.commands(1), (std::vector<received>{{command_uninstall_product, name}}));
}

TEST_F(remote_installation_test, after_its_own_installation_the_node_offers_the_product_as_target) {
    recording_peer& peer = add_peer("node-b");
    select({"node-b"});
    // The file is never written: the product is worked out from the name in the path alone.
    const std::string installer = home_.file("brell_installer_v_5_3_1.exe");
    set_installer(installer);
    gui_.ask_use_installed_product();
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "System Configuration");
    // The question quotes the file name without its folder.
    EXPECT_EQ(open_box()->get_text(),
              "Would you like to use the product \n\"brell_installer_v_5_3_1.exe\"\nyou just installed?");
    EXPECT_EQ(open_box()->get_button(0).caption_, "Yes");
    EXPECT_EQ(open_box()->get_button(1).caption_, "No");
    // Escape stands for "No": no command goes out, and the save count of 1 further down belongs to
    // the accepted question alone.
    answer(vk_escape);
    EXPECT_TRUE(peer.commands().empty());
    gui_.ask_use_installed_product();
    answer(vk_return);
    // The name brell_installer_v_5_3_1.exe must lead to the same version as the program
    // brell_v_5_3_1_x64.exe, which becomes the target.
    const product_version_info installed = parsed_version("brell_v_5_3_1_x64.exe");
    EXPECT_EQ(peer.commands(1),
              (std::vector<received>{{command_set_target_product, get_product_display_name(installed)}}));
    EXPECT_EQ(save_count_, 1);
    {
        std::lock_guard lock(agent_.mutex_);
        // Accepting works in three places: the peer is sent the product, this node takes it as its
        // own target, and it goes to the front of the recent products.
        EXPECT_EQ(agent_.self_.target_pvi, installed);
        ASSERT_FALSE(agent_.settings_.recent_products.empty());
        EXPECT_EQ(agent_.settings_.recent_products.front(), installed);
    }
    // A file not named as installers are: nothing is known of the product, nothing sent.
    set_installer(home_.file("setup.exe"));
    gui_.ask_use_installed_product();
    answer(vk_return);
    // Both counts are those from before, so an unreadable name neither sends a command nor saves
    // the settings, even when the answer is yes.
    EXPECT_EQ(peer.commands().size(), 1u);
    EXPECT_EQ(save_count_, 1);
}

}  // namespace
}  // namespace kelm::socket
