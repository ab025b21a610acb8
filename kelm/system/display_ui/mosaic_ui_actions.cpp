// The Mosaic window's actions on every selected system: enable, disable and resurrect, and the
// identification overlays. The local system is changed here through the display control; the
// others, and the local one for a layout across several GPUs (which needs the program
// relaunched), through the agent's callbacks, whose outcome comes back in the systems' records.

#include "kelm/gl/ui/velg/standard_boxes.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/log.h"
#include "kelm/platform/window_messages.h"
#include "kelm/system/desktop_tools.h"
#include "kelm/system/display/display_identification.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/mosaic_ui.h"

namespace kelm::system {
namespace {

// Carries a button press through to the machines. confirm_or_run either acts at once or puts up a
// question whose answer returns through handle_event, and both ways end in run_and_report. The
// actions then walk the selected systems one by one, calling the control directly for the local
// one where possible and sending a remote command otherwise. Remote commands give no result here,
// so only a local failure, or a missing control, leads to the failure box.
constexpr int key_down = 1;
// The sender type of the forced disable: a key, not one of the window's items.
constexpr int forced_disable_event_type = 1;

}  // namespace

// Names come both plain and as list labels. With "alpha" as the local name, "alpha" and "(LOCAL)
// alpha" both match, while "beta" does not.
bool mosaic_ui::is_local_system(const std::string& name, const std::string& local) const {
    return name == local || name.starts_with("(LOCAL) ");
}

// One failure does not end the loop. With the local alpha and beta selected, a failed set_mosaic
// on alpha makes the result false, but beta is still sent its command.
bool mosaic_ui::enable_mosaic() {
    if (!control_) return false;
    const std::vector<std::string> names = get_selected_systems();
    log_info << "Enabling mosaic on " << names.size() << " machines.";
    const std::string local = query_local_system_name(control_);
    bool result = true;
    for (const std::string& name : names) {
        // The displays are queried only for the local name, as the left test fails first for the
        // others. A local layout across several GPUs falls through to the remote command below.
        if (is_local_system(name, local) &&
            !configured_mosaic_.spans_multiple_gpus(query_system_displays(control_, local))) {
            log_info << "Setting mosaic for local machine: " << local;
            if (control_->set_mosaic(configured_mosaic_)) {
                log_info << "Mosaic successfully enabled.";
                // Reads the records of selected_system_ again, so that current_mosaic_ does not
                // keep the state from before the change.
                read_selected_system();
            } else {
                log_error << "Failed to enable mosaic.";
                result = false;
            }
            continue;
        }
        control_->remote_set_mosaic(name, configured_mosaic_);
        log_info << "Sent mosaic command to: " << name;
    }
    return result;
}

// Works through the names as enable_mosaic does, but needs no layout to send, so what is set in
// the editor has no influence on it.
bool mosaic_ui::disable_mosaic() {
    if (!control_) return false;
    const std::vector<std::string> names = get_selected_systems();
    log_info << "Disabling mosaic on " << names.size() << " machines.";
    const std::string local = query_local_system_name(control_);
    bool result = true;
    for (const std::string& name : names) {
        // Judged on the layout that system reports itself, not on the one the editor shows.
        if (is_local_system(name, local) && !query_system_mosaic(control_, local)
                                                  .spans_multiple_gpus(query_system_displays(control_, local))) {
            log_info << "Disabling mosaic for local machine: " << local;
            if (control_->unset_mosaic()) {
                log_info << "Mosaic successfully disabled.";
                read_selected_system();
            } else {
                log_error << "Failed to disable mosaic.";
                result = false;
            }
            continue;
        }
        control_->remote_unset_mosaic(name);
        log_info << "Sent mosaic command to: " << name;
    }
    return result;
}

bool mosaic_ui::resurrect_displays() {
    if (!control_) return false;
    const std::vector<std::string> names = get_selected_systems();
    log_info << "Resurrecting all displays on " << names.size() << " machines.";
    const std::string local = query_local_system_name(control_);
    for (const std::string& name : names) {
        // There is no test for several GPUs here, unlike in enable and disable, so the local
        // system is handled directly whatever its layout.
        if (is_local_system(name, local)) {
            const bool resurrected = control_->resurrect_displays();
            log_info << "Local machine '" << name << "' "
                     << (resurrected ? "successfully resurrected" : "failed to resurrect") << " all displays.";
            continue;
        }
        control_->remote_resurrect(name);
        log_info << "Command sent to: " << name;
    }
    return true;
}

void mosaic_ui::update_display_idents() {
    if (!control_) return;
    auto* identify = find_child<velg::toggle>(mosaic_offset::identify, velg::type_id::toggle);
    // A toggle that is not found counts as off, which hides the overlays on the selected systems
    // as well.
    const bool show = KELM_ASSERT(identify, "identify_displays_t") && identify->get_value();
    // Systems outside the selection are cleared whatever the toggle says, so an overlay shown for
    // an earlier selection does not stay up.
    show_display_idents(false, get_unselected_systems());
    show_display_idents(show, get_selected_systems());
}

void mosaic_ui::show_display_idents(bool show, const std::vector<std::string>& names) {
    if (!control_) return;
    for (const std::string& name : names) {
        log_info << (show ? "Showing" : "Hiding") << " display idents on: " << name;
        // The local system goes this way too. Each system gets data made from its own displays,
        // but with the one layout configured in the editor. Hiding sends the same kind of record,
        // with show false.
        control_->remote_identify(
            name, make_displays_ident_data(show, configured_mosaic_, query_system_displays(control_, name)));
    }
}

// The two arguments must agree: enable decides only the direct run, while after a question
// handle_event picks the action from the answer's id. So disable_answer goes with false and
// enable_answer with true.
void mosaic_ui::confirm_or_run(int answer_offset, bool enable) {
    if (!relaunch_required_) {
        run_and_report(enable);
        return;
    }
    velg::event confirm(velg::type_id::button, child_id(answer_offset), 1);
    confirm.event_type = velg::event_kind::action;
    // The mark of a yes: handle_event acts on the answer only if this is set.
    confirm.b_value = true;
    velg::event cancel(velg::type_id::button, child_id(answer_offset), 0);
    cancel.event_type = velg::event_kind::action;
    velg::show_confirmation_box(relaunch_question, confirm, cancel, "Yes", "Cancel", false);
}

void mosaic_ui::run_and_report(bool enable) {
    if (enable ? enable_mosaic() : disable_mosaic())
        return;
    velg::show_information_box(enable ? enable_failure_text : disable_failure_text, true, true);
}

bool mosaic_ui::key_event(int virtual_key, int& key_state) {
    // Reacts to the press alone, so letting the key go does not disable a second time. Backspace
    // without all three modifiers goes on to the base class.
    if (key_state == key_down && virtual_key == platform::vk_back) {
        const key_modifier_state keys = get_key_modifier_state();
        if (keys.control && keys.alt && keys.shift) {
            // At once, not queued: the operator's way out of a layout that hides the GUI.
            velg::velg_interface::instance().dispatch_event(
                velg::event(forced_disable_event_type, child_id(mosaic_offset::forced_disable)));
            return true;
        }
    }
    return display_window::key_event(virtual_key, key_state);
}

}  // namespace kelm::system
