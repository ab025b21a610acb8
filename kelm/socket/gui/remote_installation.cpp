/*
 * Runs the remote installation and uninstallation dialogs. on_gui_event opens them and takes the
 * choices made in them; each choice is stored in the agent under its mutex, and a refresh then
 * copies the agent's state back to the items, found by id. The dialogs thus hold no state of their
 * own, and a refresh does nothing for items that are not on screen. The Install and Uninstall
 * events themselves are not taken here. After an installation the user can be asked to make the
 * installed product the target.
 */
#include "kelm/socket/gui/remote_installation.h"

#include <mutex>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/gui/controller_gui_items.h"
#include "kelm/socket/gui/product_choice.h"
#include "kelm/socket/installer_file.h"
#include "kelm/socket/installer_names.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

using namespace controller_items;
using platform::vk_escape;
using platform::vk_return;

constexpr int row_height = 20;
// The same element as element_header, which also serves as the field of an editable label.
constexpr int element_path_field = 15;

velg::event action_event(int32_t id) {
    velg::event made(velg::type_id::button, id);
    made.event_type = velg::event_kind::action;  // a box sends only an event whose kind is set
    made.b_value = true;
    return made;
}

// A dialog's cancelling button sends an event that no handler takes.
velg::event cancel_event(const velg::event& confirm) {
    // Copying keeps the event kind set, without which the box would not send it. The id is what
    // makes the event ineffective, and the false value marks it as a refusal.
    velg::event made(confirm);
    made.id = invalid_id;
    made.b_value = false;
    return made;
}

// Shows a fixed box around the content, with Return confirming and Escape cancelling. Pass
// invalid_id as the button id unless the confirming button must be found again later.
void push_dialog(const std::string& title, const std::string& confirm_caption, const velg::event& confirm,
                 const std::string& cancel_caption, velg::widget* content, int32_t confirm_button_id) {
    auto* box = new velg::message_box(title, "", invalid_id, {0, 0}, true,
                                      velg::message_box_button(confirm_caption, 1, confirm, vk_return),
                                      velg::message_box_button(cancel_caption, 0, cancel_event(confirm), vk_escape),
                                      content);
    box->set_fixed(true);
    // The box's last child is its button row, the confirming button first in it. One that is
    // found again to be renamed keeps the cancelling button's size, whatever its caption.
    if (confirm_button_id != invalid_id) {
        // Depends on how the message box arranges its children: anything added after the button
        // row would make this cast pick the wrong item.
        auto* row = static_cast<velg::container*>(box->get_item_at_index(box->get_item_count() - 1));
        velg::item* confirm_button = row->get_item_at_index_of_type(0, velg::type_id::button);
        const velg::item* cancel_button = row->get_item_at_index_of_type(1, velg::type_id::button);
        if (confirm_button && cancel_button) {
            confirm_button->set_id(confirm_button_id);
            confirm_button->set_auto_size(false);
            confirm_button->set_size_from_vector(cancel_button->get_size());
        }
    }
    velg::velg_interface::instance().push_message_box(box, true);
}

velg::widget* make_box(const std::string& name, int layout) {
    auto* made = new velg::widget(name, invalid_id, true, false, true, {0, 0});
    made->set_layout_mode(layout);
    return made;
}

// Text labels keep their size whatever their look (an image's look would size them to it).
velg::label* make_text(const std::string& text, int32_t id, int width) {
    auto* made = new velg::label(text, id);
    made->set_size(width, row_height);
    made->set_alignment(align_start, align_centre);
    return made;
}

// Caption and combo take 70 + 200 = 270 pixels, the width of the prompt above them in the
// uninstall panel.
velg::widget* make_choice_row(const std::string& caption, velg::combo* choice) {
    velg::widget* row = make_box("", velg::layout_horizontal);
    row->insert_item(make_text(caption, invalid_id, 70));
    choice->set_size(200, row_height);
    row->insert_item(choice);
    return row;
}

// The type id must belong to item_type, since the cast is unchecked. Items of a dialog that is not
// open are simply not found, so the result has to be tested.
template <typename item_type>
item_type* find(int32_t id, int type) {
    return static_cast<item_type*>(velg::velg_interface::instance().get_item(id, type));
}

}  // namespace

std::vector<velg::file_type_filter> installer_filters() { return {{"Executable files (*.exe)", {"*.exe"}}}; }

int32_t remote_installation::id(int32_t offset) const {
    // Callers such as refresh_remote_install_panel already hold this mutex, so it has to allow the
    // same thread to lock it again.
    std::lock_guard lock(agent_.mutex_);
    return agent_.gui_id_ + offset;
}

void remote_installation::show_remote_install_dialog() {
    // The Install button carries its event's id: the refresh names it "Cancel" while the
    // transfer runs, and pressing it then cancels the transfer.
    push_dialog("Remote Installation", "Install", action_event(id(gui_offset::install)), "Cancel",
                create_remote_install_panel(), id(gui_offset::install));
}

void remote_installation::show_remote_uninstall_dialog() {
    // The Uninstall button is never renamed, so it gets no id to be found by and keeps its own
    // size.
    push_dialog("Remote Uninstallation", "Uninstall", action_event(id(gui_offset::uninstall)), "Cancel",
                create_remote_uninstall_panel(), invalid_id);
}

// Only the path, the browse button and the status line get ids, because they are refreshed or send
// events. The path and button widths add up to 240 + 40 = 280, the same as the prompt above and
// the status line below.
velg::widget* remote_installation::create_remote_install_panel() {
    velg::widget* outer = make_box("", velg::layout_vertical);
    velg::widget* box = make_box("Remote Install", velg::layout_vertical);
    box->set_margin(10);
    box->set_spacing(10);
    box->set_draw_frame(true);
    box->set_child_alignment(align_start, align_centre);
    velg::widget* inner = make_box("", velg::layout_vertical);
    inner->set_child_alignment(align_start, align_centre);
    inner->insert_item(make_text("Select an installer.", invalid_id, 280));
    velg::widget* row = make_box("", velg::layout_horizontal);
    velg::label* path = make_text("", id(gui_offset::installer_path_label), 240);
    path->assign_skin_type(element_path_field);
    path->set_colors(grey, grey);
    row->insert_item(path);
    auto* browse = new velg::button("...", id(gui_offset::installer_button));
    browse->set_size(40, row_height);
    row->insert_item(browse);
    inner->insert_item(row);
    inner->insert_item(make_text("", id(gui_offset::transfer_status_label), 280));
    box->insert_item(inner);
    outer->insert_item(box);
    return outer;
}

velg::widget* remote_installation::create_remote_uninstall_panel() {
    velg::widget* panel = make_box("", velg::layout_vertical);
    panel->set_spacing(5);
    panel->set_child_alignment(align_start, align_centre);
    panel->insert_item(make_text("Select a version to uninstall.", invalid_id, 270));
    panel->insert_item(
        make_choice_row("Product : ", new velg::combo("Product", id(gui_offset::uninstall_product_combo))));
    auto* versions = new velg::combo("Version", id(gui_offset::uninstall_version_combo));
    versions->set_drop_down_max_height(100);
    panel->insert_item(make_choice_row("Version : ", versions));
    return panel;
}

// Can be called whether or not the dialog is open, as each item is looked up and tested
// separately. While no installer has been chosen, the path label is left untouched.
void remote_installation::refresh_remote_install_panel() {
    std::lock_guard lock(agent_.mutex_);
    if (auto* path = find<velg::label>(id(gui_offset::installer_path_label), velg::type_id::label);
        path && !agent_.transfer_file_path_.empty()) {
        path->set_label(get_file_name(agent_.transfer_file_path_));
        path->set_tooltip(agent_.transfer_file_path_);
    }
    if (auto* install = find<velg::button>(id(gui_offset::install), velg::type_id::button)) {
        // The dialog opens with "Install" and is refreshed at once, so the caption becomes "Remote
        // Install", or "Cancel" if a transfer is already running.
        install->set_label(agent_.transfer_running_ ? "Cancel" : "Remote Install");
        // The box's own button only closes it, and the transfer runs on: while it runs, the one
        // "Cancel" is the button that stops it.
        if (velg::item* close = install->get_parent()->get_item_at_index_of_type(1, velg::type_id::button))
            close->set_label(agent_.transfer_running_ ? "Close" : "Cancel");
    }
    if (auto* status = find<velg::label>(id(gui_offset::transfer_status_label), velg::type_id::label)) {
        status->set_label(agent_.outgoing_transfer_.status_text);
        status->set_tooltip(agent_.outgoing_transfer_.status_text);
    }
}

// Starts from the recent uninstall choices, which are kept apart from the products recently chosen
// as target. The fill may also change that list's front, so it needs the mutex as much as the
// reading does.
void remote_installation::refresh_target_product_panel() {
    std::lock_guard lock(agent_.mutex_);
    fill_product_combos(find<velg::combo>(id(gui_offset::uninstall_product_combo), velg::type_id::combo),
                        find<velg::combo>(id(gui_offset::uninstall_version_combo), velg::type_id::combo),
                        agent_.recent_uninstall_products_, agent_.self_.installed_products, agent_.self_.target_pvi,
                        product_choice_variant::uninstallation);
}

// Asks whether to switch to the product just installed. Only "Yes" sends an event that is handled,
// and it leads to use_installed_product.
void remote_installation::ask_use_installed_product() {
    std::string installer;
    {
        std::lock_guard lock(agent_.mutex_);
        if (agent_.gui_id_ == invalid_id) return;  // a node without a GUI asks no one
        // Copied while the mutex is held, so that the box can be built and shown after it is
        // released.
        installer = get_file_name(agent_.transfer_file_path_);
    }
    const velg::event yes = action_event(id(gui_offset::use_installed_product));
    auto* box = new velg::message_box(
        "System Configuration", "Would you like to use the product \n\"" + installer + "\"\nyou just installed?",
        invalid_id, {0, 0}, true, velg::message_box_button("Yes", 1, yes, vk_return),
        velg::message_box_button("No", 0, cancel_event(yes), vk_escape), nullptr);
    box->set_fixed(true);
    velg::velg_interface::instance().push_message_box(box, true);
}

// Returns true when the event was one of this class's, so the caller can offer the others
// elsewhere. The offset is the one listed in gui_offset, without the GUI's id base.
bool remote_installation::on_gui_event(const velg::event& e, int32_t offset) {
    switch (offset) {
        case gui_offset::open_remote_install: open_dialog(true); return true;
        case gui_offset::open_remote_uninstall: open_dialog(false); return true;
        case gui_offset::installer_button:
            // The dialog returns its result as a second event, installer_chosen, with the path as
            // its text; nothing is stored until that event arrives.
            show_velg_file_dialog(action_event(id(gui_offset::installer_chosen)), installer_filters(),
                                  directory_manager::instance().get_directory(directory_manager::downloads_directory),
                                  velg::mode_open_file, "Select Installer Path", "Select Installer", false);
            return true;
        case gui_offset::installer_chosen: choose_installer(e.s_value); return true;
        case gui_offset::uninstall_product_combo: choose_uninstall_version(e.s_value, false); return true;
        case gui_offset::uninstall_version_combo: choose_uninstall_version(e.s_value, true); return true;
        case gui_offset::use_installed_product: use_installed_product(); return true;
        default: return false;
    }
}

void remote_installation::open_dialog(bool install) {
    std::lock_guard lock(agent_.mutex_);
    // Both actions work on the selected systems, so with none selected the user gets a message in
    // place of the dialog.
    if (agent_.settings_.selected_systems.empty()) {
        controller_gui::show_information_box(install ? "Please select 1 or more systems to launch installation."
                                                     : "Please select 1 or more systems to launch uninstallation.");
        return;
    }
    if (install) {
        // The dialog has to be shown before the refresh, which finds its items through the
        // interface and would otherwise have nothing to fill. The refresh adds what the panel was
        // built without, such as the path of an installer chosen earlier.
        show_remote_install_dialog();
        refresh_remote_install_panel();
    } else {
        show_remote_uninstall_dialog();
        refresh_target_product_panel();
    }
}

void remote_installation::choose_installer(const std::string& path) {
    // An empty path changes nothing. A file that is not a valid installer also leaves the earlier
    // choice in place, and the refresh then shows that one again.
    if (path.empty()) return;
    std::lock_guard lock(agent_.mutex_);
    // Only the version texts are read here: each receiver checks the signature before it runs it.
    if (is_valid_installer_file(path, false)) agent_.transfer_file_path_ = path;
    refresh_remote_install_panel();
}

// A version text updates the entry for the current product, while a product text puts that product
// at the list's front without a version. The refresh then selects a version for it and records it,
// so it must run before save for the complete choice to be in place.
void remote_installation::choose_uninstall_version(const std::string& text, bool names_version) {
    std::lock_guard lock(agent_.mutex_);
    if (names_version)
        push_recent_version_text(agent_.recent_uninstall_products_, text);
    else
        push_recent_product(agent_.recent_uninstall_products_, text);
    refresh_target_product_panel();
    save();
}

// Makes the product of the last chosen installer the local target and passes the target on to the
// selected systems.
void remote_installation::use_installed_product() {
    std::lock_guard lock(agent_.mutex_);
    const std::string version_name = get_installer_version_name(agent_.transfer_file_path_);
    // Both names must be readable from the installer; if either is missing, neither the target nor
    // the selected systems are touched.
    if (version_name.empty() || get_installer_product_name(agent_.transfer_file_path_).empty()) return;
    product_version_info installed;
    // The extension is added because the parser expects a file name. The target is set only if
    // parsing succeeds, and the product joins the recent ones only if the target was accepted.
    if (installed.parse_file_name(version_name + ".exe") && agent_.set_local_target_pvi(installed))
        push_recent_product_version(agent_.settings_.recent_products, installed);
    // Sends the target this node has now, read back after the attempt above, so the selected
    // systems follow this node even if the new product was not accepted.
    agent_.send_command_to_selected_systems(command_set_target_product,
                                              get_product_display_name(agent_.self_.target_pvi));
    // The save's refresh shows the new target in the configuration panel.
    save();
}

// Only announces the change; whatever is connected to the signal does the work. Both callers in
// this class still hold the agent's mutex here, so they must have finished changing the state
// before they call it.
void remote_installation::save() { agent_.configuration_changed_.emit(); }

}  // namespace kelm::socket
