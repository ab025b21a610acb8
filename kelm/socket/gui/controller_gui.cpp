/*
 * Builds the controller's panel under a root item and keeps it in step with the agent. create_gui
 * must run first: it stores the root's id as the base that id() adds to an offset, and the
 * buttons, key bindings and confirmations are addressed through that sum. After that, update_gui
 * compares the agent's flags and the warning failures with the last frame and calls refresh_gui
 * when something moved. The agent's recursive mutex guards this state, so these methods lock it
 * again while calling each other.
 */
#include "kelm/socket/gui/controller_gui.h"

#include <mutex>
#include <utility>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/key_binding.h"
#include "kelm/gl/ui/velg/standard_boxes.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui_ids.h"

namespace kelm::socket {
namespace {

using platform::vk_f5;
// The panel and its buttons fill a root of this fixed size.
constexpr int gui_width = 1060;
constexpr int gui_height = 600;
constexpr int button_width = 140;
constexpr int button_height = 20;

struct global_button {
    const char* caption;
    int32_t offset;
    const char* tooltip;  // null: none; else followed by the shortcut of the binding that clicks it
    int32_t key;          // with Alt; 0: no binding
};

// A null tooltip may stand only beside key 0: create_global_menu appends the shortcut to the
// tooltip whenever there is a key, and a null pointer cannot be appended to. The texts end in a
// space to keep the shortcut apart.
const global_button global_buttons[] = {
    {"Restart Program", gui_offset::restart_program, "Restart the local target on all selected systems. ", 'R'},
    {"Quit Program", gui_offset::quit_program, "Quit the local target on all selected systems. ", 'Q'},
    {"Reboot System", gui_offset::reboot_system, nullptr, 0},
    {"Shutdown System", gui_offset::shutdown_system, nullptr, 0},
};

}  // namespace

int32_t controller_gui::id(int32_t offset) const {
    std::lock_guard lock(agent_.mutex_);
    return agent_.gui_id_ + offset;
}

void controller_gui::create_gui(velg::widget* root) {
    if (!root) return;
    std::lock_guard lock(agent_.mutex_);
    // Must come before the two create calls, since create_global_menu already asks id() for its
    // buttons' ids.
    agent_.gui_id_ = root->get_id();
    root->clear(true);
    root->set_spacing(1);
    root->set_margin(2);
    velg::widget* panel = create_main_panel();
    root->insert_item(panel);
    velg::widget* buttons = create_global_menu();
    root->insert_item(buttons);
    // The buttons are built first because the panel gets the height they leave over. With the
    // margin of 2, its width is at most 1060 - 2 * 2 = 1056.
    panel->set_max_size(gui_width - 2 * root->get_margin(), gui_height - buttons->get_height());
    root->set_min_size(gui_width, gui_height);
    root->set_max_size(gui_width, gui_height);
    // F5 sends the main panel's own id, which on_gui_event answers with refresh_everything.
    velg::velg_interface::instance().add_key_binding(
        velg::key_binding::make(vk_f5, {}, id(gui_offset::main_panel), "Refresh"));
}

velg::widget* controller_gui::create_global_menu() {
    auto* row = new velg::widget("", invalid_id, true, false, true, {0, 0});
    row->set_layout_mode(velg::layout_horizontal);
    row->set_margin(10);
    row->set_placement(velg::placement_bottom_right);
    velg::velg_interface& toolkit = velg::velg_interface::instance();
    for (const global_button& entry : global_buttons) {
        auto* made = new velg::button(entry.caption, id(entry.offset));
        made->set_size(button_width, button_height);
        if (entry.key != 0) {
            // The binding carries the button's id, so Alt+R and a click on Restart Program reach
            // the same case of on_gui_event and the same confirmation.
            const velg::key_binding binding =
                velg::key_binding::make(entry.key, {.alt = true}, id(entry.offset), entry.caption);
            toolkit.add_key_binding(binding);
            made->set_tooltip(entry.tooltip + binding.shortcut_text());
        }
        row->insert_item(made);
    }
    return row;
}

void controller_gui::update_gui() {
    std::lock_guard lock(agent_.mutex_);
    const std::pair<bool, bool> failures = warning_failures();
    // exchange stores the new pair and returns the old one, so a change counts for one frame:
    // going from {false, false} to {true, false} gives true now and false next time.
    const bool failures_changed = std::exchange(failures_seen_, failures) != failures;
    // Only a change of the systems forces new cells; the other two causes let the existing ones be
    // rewritten.
    if (agent_.gui_dirty_ || agent_.systems_changed_ || failures_changed) refresh_gui(agent_.systems_changed_);
    agent_.gui_dirty_ = false;
    agent_.systems_changed_ = false;
}

void controller_gui::refresh_gui(bool force) {
    // Held across all four steps so that the panels show one state, and because
    // refresh_product_panel expects its caller to hold it.
    std::lock_guard lock(agent_.mutex_);
    refresh_systems_table(force);
    refresh_product_panel();
    remote_.refresh_remote_install_panel();
    remote_.refresh_target_product_panel();
}

void controller_gui::confirm_event(int32_t id, const std::string& string_id, const std::string& message,
                                   int32_t confirm_value, int32_t cancel_value, const std::string& confirm_caption,
                                   const std::string& cancel_caption, bool fixed) {
    velg::confirm_event(id, string_id, message, confirm_value, cancel_value, confirm_caption, cancel_caption, fixed);
}

void controller_gui::show_confirmation_box(const std::string& message, const velg::event& confirm,
                                           const velg::event& cancel, const std::string& confirm_caption,
                                           const std::string& cancel_caption, bool fixed) {
    velg::show_confirmation_box(message, confirm, cancel, confirm_caption, cancel_caption, fixed);
}

void controller_gui::show_information_box(const std::string& text) { velg::show_information_box(text, true, true); }

}  // namespace kelm::socket
