// The Remote Installation and Remote Uninstallation dialogs drawn over the controller's panel in
// a GL window with the generated skin, opened by the operator's keys and saved as screenshots.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"

namespace kelm::socket {
namespace {

using gui_test::base;
using gui_test::parsed_version;

// Walks the remote install and uninstall dialogs in one GL window, checking titles, labels and the
// offered version on the way and saving a picture of each stage. SetUp seeds two installed
// products and two selected remote systems. The test then changes the agent's state directly under
// its mutex, opens a dialog with open() and acts on whichever box top_box() finds on top. Each
// stage has to close its boxes before the next one starts, because they all share the same pop-up
// list.
class remote_installation_gl_test : public velg::test::sized_pointer_gl_test<1060, 600> {
protected:
    void SetUp() override {
        sized_pointer_gl_test::SetUp();
        // A fatal failure in the base SetUp does not stop this function, so it is checked before
        // the window is used.
        if (HasFatalFailure()) return;
        ui().set_event_callback([this](velg::event& e) { gui_.on_gui_event(e); });
        auto* root = new velg::widget("", base, true, false, true, {0, 0});
        ui().add_top_container(root);
        gui_.create_gui(root);
        std::lock_guard lock(agent_.mutex_);
        // Versions are written as installer file names and parsed, so this one gives aurora 1.3.0
        // for x64.
        const product_version_info aurora_3 = parsed_version("aurora_v_1_3_0_x64.exe");
        // Two versions of aurora are installed, so the uninstall dialog's version list has more
        // than one entry for it.
        agent_.self_.installed_products["aurora"] = {
            "aurora", {aurora_3, parsed_version("aurora_v_1_1_0_x64.exe")}, {}, "aurora"};
        agent_.self_.installed_products["brell"] = {"brell", {parsed_version("brell_v_5_2_4_x64.exe")}, {}, "brell"};
        // The target decides what the uninstall dialog is expected to preselect: 1.3.0, not the
        // older 1.1.0.
        agent_.self_.target_pvi = aurora_3;
        for (const char* name : {"node-b", "node-c"}) {
            system_info& system = agent_.get_or_add_system(name);
            system.name = name;
            // Index 5 is the letter after "node-", so node-b gets the address ending in 2 and
            // node-c the one ending in 3.
            system.ip = std::string("10.0.0.") + (name[5] == 'b' ? "2" : "3");
            agent_.settings_.selected_systems.insert(name);
        }
        agent_.systems_changed_ = true;
    }

    // The event of a menu entry or button, as the operator's click or key sends it.
    void open(int32_t offset) {
        velg::event e(velg::type_id::menu_button, base + offset);
        e.event_type = velg::event_kind::action;
        gui_.on_gui_event(e);
        // The panel is updated by hand after the event, then frames run, so that the dialog is
        // complete when open() returns.
        gui_.update_gui();
        pump_for(std::chrono::milliseconds(100));
    }

    // The newest box is at the back of the list; null means that none is open. It is asked again
    // after each press, since the box on top changes.
    velg::message_box* top_box() {
        const auto& boxes = ui().get_pop_ups();
        return boxes.empty() ? nullptr : boxes.back();
    }

    // Must stay declared before agent_ and gui_: members are initialized in order of declaration,
    // and both references bind to parts of this node.
    gui_test::controller_gui_node node_;
    kestrix& agent_ = node_.agent;
    controller_gui& gui_ = node_.gui;
    velg::event none_;  // what a box's own buttons hand it
};

TEST_F(remote_installation_gl_test, the_two_dialogs_drawn_over_the_panel) {
    {
        // The block releases the mutex before open() runs the GUI's handlers on this same thread.
        std::lock_guard lock(agent_.mutex_);
        agent_.transfer_file_path_ = node_.home.file("brell_installer_v_5_3_1.exe");
    }
    open(gui_offset::open_remote_install);
    ASSERT_NE(top_box(), nullptr);
    ASSERT_EQ(top_box()->get_title(), "Remote Installation");
    shoot("remote_installation_dialog");
    // "..." chooses among the installers of the downloads folder.
    test::temp_dir downloads;
    // Two installers and one file that is not an installer; the file choice is judged from the
    // screenshot, as the test checks only its title.
    for (const char* name : {"aurora_installer_v_1_3_0.exe", "brell_installer_v_5_3_1.exe", "readme.txt"})
        test::write_file(downloads.file(name), "x");
    // Set before the button is pressed, so the choice is filled from this folder.
    directory_manager::instance().set_directory(directory_manager::downloads_directory, downloads.path());
    open(gui_offset::installer_button);
    ASSERT_NE(top_box(), nullptr);
    ASSERT_EQ(top_box()->get_title(), "Select Installer Path");
    shoot("remote_installation_installer_choice");
    // Closes the file choice, and the second press closes the installation dialog beneath it. The
    // frames in between let the first box go, so that top_box() finds the next one.
    top_box()->button_1_pressed(none_);
    pump_for(std::chrono::milliseconds(50));
    top_box()->button_1_pressed(none_);
    pump_for(std::chrono::milliseconds(50));
    // While a transfer runs the dialog offers to cancel it and shows how far it is.
    {
        std::lock_guard lock(agent_.mutex_);
        // No transfer really runs: the flag and the status text are all that the dialog is given
        // to show one.
        agent_.transfer_running_ = true;
        agent_.outgoing_transfer_.status_text = "Transfer in progress : 40%";
    }
    // Opened afresh so that the dialog is built with the running flag already set.
    open(gui_offset::open_remote_install);
    auto* install = static_cast<velg::button*>(ui().get_item(base + gui_offset::install, velg::type_id::button));
    ASSERT_NE(install, nullptr);
    // The install button keeps its id and only changes its caption while a transfer runs.
    EXPECT_EQ(install->get_label(), "Cancel");
    shoot("remote_installation_dialog_during_a_transfer");
    top_box()->button_1_pressed(none_);
    pump_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(agent_.mutex_);
        // Reset so that the uninstall dialog is not opened in the middle of a supposed transfer.
        agent_.transfer_running_ = false;
    }

    open(gui_offset::open_remote_uninstall);
    ASSERT_NE(top_box(), nullptr);
    ASSERT_EQ(top_box()->get_title(), "Remote Uninstallation");
    auto* versions =
        static_cast<velg::combo*>(ui().get_item(base + gui_offset::uninstall_version_combo, velg::type_id::combo));
    ASSERT_NE(versions, nullptr);
    // The entry shown is the target set in SetUp, written as a product name with "show" and the
    // platform.
    EXPECT_EQ(versions->get_current_text(), "aurora_v_1_3_0_show_x64");
    shoot("remote_uninstallation_dialog");
    // The list is opened only for the picture and closed again before the dialog's own button is
    // pressed.
    versions->open_drop_down();
    pump_for(std::chrono::milliseconds(50));
    shoot("remote_uninstallation_dialog_versions");
    versions->close_drop_down();
    // Button 0 goes ahead with the uninstallation, which first brings up a confirmation; the test
    // ends there without answering it.
    top_box()->button_0_pressed(none_);
    pump_for(std::chrono::milliseconds(100));
    ASSERT_NE(top_box(), nullptr);
    EXPECT_EQ(top_box()->get_title(), "Confirmation Box");
    shoot("remote_uninstallation_confirmation");
}

}  // namespace
}  // namespace kelm::socket
