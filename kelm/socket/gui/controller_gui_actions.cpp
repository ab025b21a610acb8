// The controller's event handler: refresh, selection, and the actions on the selected systems,
// each asked first in a confirmation box and carried out on its Yes.

#include <mutex>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/software_update.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/string_utils.h"

namespace kelm::socket {

// The update status event is known by two constants. on_gui_event switches on the first, so the
// build stops if they ever differ.
static_assert(gui_offset::status_message == gui_event_status_message);

// Works on offsets from the GUI's id base. An action that needs consent takes two passes: the
// button's offset opens a confirmation box, and the box sends back the matching answer offset,
// where the command goes out.
void controller_gui::on_gui_event(const velg::event& e) {
    int32_t base = invalid_id;
    {
        // Held just long enough to copy the base; the handlers below take the mutex themselves
        // where they need it.
        std::lock_guard lock(agent_.mutex_);
        base = agent_.gui_id_;
    }
    if (base == invalid_id) return;
    // The remote installation panel is offered the event first, and a true result ends the
    // handling here.
    if (remote_.on_gui_event(e, e.id - base)) return;
    switch (e.id - base) {
        case gui_offset::main_panel: refresh_everything(); return;
        case gui_offset::selection_toggle: toggle_system(e); return;
        case gui_offset::select_all: toggle_all_systems(e.b_value); return;
        case gui_offset::restart_program:
            confirm_for_selection("Do you want to restart the target product on the following systems ?",
                                  gui_offset::restart_answer);
            return;
        case gui_offset::quit_program:
            confirm_for_selection("Do you want to quit the running product on the following systems ?",
                                  gui_offset::quit_answer);
            return;
        case gui_offset::kill_program:
            confirm_for_selection("Do you want to kill the running product on the following systems ?",
                                  gui_offset::kill_answer);
            return;
        case gui_offset::reboot_system:
            confirm_for_selection("Do you want to restart the following systems ?", gui_offset::reboot_answer);
            return;
        case gui_offset::shutdown_system:
            confirm_for_selection("Do you want to shutdown the following systems ?", gui_offset::shutdown_answer);
            return;
        case gui_offset::restart_answer: send_on_yes(e, command_restart_target, ""); return;
        case gui_offset::quit_answer: send_on_yes(e, command_quit_target, ""); return;
        case gui_offset::kill_answer: send_on_yes(e, command_kill_target, ""); return;
        case gui_offset::reboot_answer: send_on_yes(e, command_reboot_machine, ""); return;
        case gui_offset::shutdown_answer: send_on_yes(e, command_shutdown_machine, ""); return;
        case gui_offset::install: install(); return;
        // Not routed through send_on_yes, because a Yes starts a file transfer instead of sending
        // a command.
        case gui_offset::install_answer:
            if (e.i_value == 1) agent_.start_file_transfer();
            return;
        case gui_offset::uninstall: confirm_uninstall(); return;
        // uninstall_choice() runs when the answer arrives, on Cancel too, where send_on_yes drops
        // its result.
        case gui_offset::uninstall_answer: send_on_yes(e, command_uninstall_product, uninstall_choice()); return;
        case gui_offset::hide_taskbar:
            send_to_selection_or_inform(command_hide_taskbar, "Please select 1 or more systems to hide taskbar.");
            return;
        case gui_offset::show_taskbar:
            send_to_selection_or_inform(command_show_taskbar, "Please select 1 or more systems to show taskbar.");
            return;
        case gui_offset::status_message: show_update_status(e.s_value); return;
        // The result is ignored on purpose of the fall-through: an offset the dialogs don't know
        // either has no effect.
        default: on_configuration_event(e, e.id - base); return;
    }
}

void controller_gui::refresh_everything() {
    // Comes before the redraw so that the panels are drawn from the renewed product list.
    agent_.refresh_installed_products(true);
    refresh_gui(true);
}

// The event's string_id is the system's name, the key of the selection. As that is a set, a
// repeated event changes nothing.
void controller_gui::toggle_system(const velg::event& e) {
    std::lock_guard lock(agent_.mutex_);
    std::set<std::string>& selection = agent_.settings_.selected_systems;
    if (e.b_value) {
        selection.insert(e.string_id);
    } else {
        selection.erase(e.string_id);
        // With one system taken out, "select all" no longer holds, so its toggle is switched off.
        // The root has offset 0; if it or the toggle cannot be found, the selection still changes.
        auto* root = static_cast<velg::container*>(velg::velg_interface::instance().get_item(id(0), velg::type_id::widget));
        if (auto* all = root ? static_cast<velg::toggle*>(root->get_item(id(gui_offset::select_all), velg::type_id::toggle))
                             : nullptr)
            all->set_value(false);
    }
    refresh_systems_table(false);
    save();
}

void controller_gui::toggle_all_systems(bool selected) {
    std::lock_guard lock(agent_.mutex_);
    std::set<std::string>& selection = agent_.settings_.selected_systems;
    if (selected) {
        // Adds the known systems to what is there, so a selected name the agent doesn't currently
        // know stays. Switching off clears such names too: with C selected and A and B known, on
        // gives A, B, C and off gives none.
        for (const auto& [name, system] : agent_.systems_) selection.insert(name);
    } else {
        selection.clear();
    }
    refresh_systems_table(false);
    save();
}

// Each name brings its own leading line break, so the result can be appended straight to a
// question. With A and B selected and only A known it is "\nA"; it is empty when no selected
// system is known.
std::string controller_gui::selected_system_lines() {
    std::lock_guard lock(agent_.mutex_);
    std::string lines;
    for (const std::string& name : agent_.settings_.selected_systems)
        if (agent_.systems_.contains(name)) lines += "\n" + name;
    return lines;
}

void controller_gui::confirm_for_selection(const std::string& question, int32_t answer_offset) {
    std::lock_guard lock(agent_.mutex_);
    if (agent_.settings_.selected_systems.empty()) return;
    // The extra line break leaves a blank line between the question and the first name. The 1
    // given for Yes is the value send_on_yes tests for.
    confirm_event(id(answer_offset), "", question + "\n" + selected_system_lines(), 1, 0, "Yes", "Cancel", true);
}

void controller_gui::send_on_yes(const velg::event& e, int32_t type, const std::string& value) {
    if (e.i_value != 1) return;
    agent_.send_command_to_selected_systems(type, value);
}

// The same button starts and stops: while a transfer runs, a press cancels it without asking.
// Otherwise it needs both a chosen file and a selection, and does nothing when either is missing.
void controller_gui::install() {
    std::lock_guard lock(agent_.mutex_);
    if (agent_.transfer_running_) {
        agent_.cancel_file_transfer();
        return;
    }
    if (agent_.transfer_file_path_.empty() || agent_.settings_.selected_systems.empty()) return;
    confirm_event(id(gui_offset::install_answer), "",
                  "The product \"" + get_file_name(agent_.transfer_file_path_) +
                      "\"\nwill be installed on the following systems :" + selected_system_lines() +
                      "\n\nDo you want to proceed ?",
                  1, 0, "Yes", "Cancel", true);
}

void controller_gui::confirm_uninstall() {
    std::lock_guard lock(agent_.mutex_);
    // Past this check the list has a front entry for uninstall_choice() to name in the question.
    if (agent_.recent_uninstall_products_.empty()) return;
    confirm_event(id(gui_offset::uninstall_answer), "",
                  "The product \"" + uninstall_choice() + "\"\nwill be uninstalled from the following systems :" +
                      selected_system_lines() + "\n\nDo you want to proceed ?",
                  1, 0, "Yes", "Cancel", true);
}

// The chosen version is the front of the recent list. The empty case is handled apart because
// front() on an empty list is undefined.
std::string controller_gui::uninstall_choice() {
    std::lock_guard lock(agent_.mutex_);
    const recent_product_list& choice = agent_.recent_uninstall_products_;
    return choice.empty() ? std::string() : get_product_display_name(choice.front());
}

// Unlike the confirmed actions, this sends at once, and an empty selection is answered with a
// message instead of silence.
void controller_gui::send_to_selection_or_inform(int32_t type, const std::string& missing_text) {
    std::lock_guard lock(agent_.mutex_);
    if (agent_.settings_.selected_systems.empty()) {
        show_information_box(missing_text);
        return;
    }
    agent_.send_command_to_selected_systems(type, "");
}

void controller_gui::show_status_text(const std::string& text) {
    // The label is looked up on each call, so when it is gone the text still reaches the log. An
    // empty text blanks the line and logs nothing.
    if (auto* line = static_cast<velg::label*>(
            velg::velg_interface::instance().get_item(id(gui_offset::status_label), velg::type_id::label)))
        line->set_label(text);
    if (!text.empty()) log_info << text;
}

// The update client speaks when its state changed (a check answered, a download ended), which
// no announcement tells: the update page is redrawn at the next frame.
void controller_gui::show_update_status(const std::string& text) {
    show_status_text(text);
    std::lock_guard lock(agent_.mutex_);
    // update_gui acts on this flag and clears it. By itself the flag does not force the systems
    // table's cells to be rebuilt.
    agent_.gui_dirty_ = true;
}

// The toggle handlers call this while holding the agent mutex, so a slot that locks it again on
// this thread depends on the mutex being recursive.
void controller_gui::save() { agent_.configuration_changed_.emit(); }

}  // namespace kelm::socket
