// The handler's part for the configuration dialogs: opening them, storing each edit of the local
// settings (and saving it), Apply to the selected systems, and the software update page.

#include <cmath>
#include <mutex>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/json.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/gui/controller_gui_items.h"
#include "kelm/socket/gui/product_choice.h"
#include "kelm/socket/recent_products.h"
#include "kelm/system/display_ui/display_window.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

// Must equal the page id that create_configuration_panel gives "Software Update", since it ends up
// in set_current_tab, either directly or as the value of a configure event.
constexpr int update_tab = 3;

// The switches here match on the gui_offset names. Should a value drift from its gui_event
// counterpart, an event raised under that other name would miss its case, so the build stops
// instead.
static_assert(gui_offset::install_update_answer == gui_event_install_update);
static_assert(gui_offset::update_button == gui_event_update_display);

// Seconds of a slider as whole milliseconds, truncated.
int64_t to_milliseconds(double seconds) { return static_cast<int64_t>(std::floor(seconds * 1000.0)); }

// Makes the event a pressed button would send, for use as a message box answer or for dispatching
// directly. The number travels in i_value and the text in s_value, which is where the handlers
// below read them.
velg::event button_event(int32_t id, int32_t value, const std::string& text) {
    velg::event made(velg::type_id::button, id, value);
    made.event_type = velg::event_kind::action;
    made.s_value = text;
    return made;
}

// A fixed, modal box without a title.
void show_question(const std::string& text, const velg::message_box_button& first, const velg::message_box_button& second,
                   const velg::message_box_button& third = {}) {
    auto* box = new velg::message_box("", text, invalid_id, {0, 0}, true, first, second, third, nullptr);
    box->set_fixed(true);
    velg::velg_interface::instance().push_message_box(box, true);
}

// A modal box that has been answered but is still in the list does not count.
bool is_modal_box_open() {
    for (const velg::message_box* box : velg::velg_interface::instance().get_pop_ups())
        if (box->is_modal() && box->is_awaiting_answer()) return true;
    return false;
}

// The first newer version the upgrade path knows for the version's product, else the version.
product_version_info download_candidate(const system_info& self) {
    // The path's own order decides: the first entry newer than the target wins, even when a later
    // one is newer still. With no such entry the result is the target's present version, so
    // callers get a version in either case.
    for (const auto& [installed, latest] : self.upgrade_path)
        if (latest.is_newer_than(self.target_pvi)) return latest;
    return self.target_pvi;
}

std::string target_name(const product_version_info& version) {
    return string_utils::remove_extension(version.get_executable_path());
}

}  // namespace

// Returns true once an event is taken. The four cases that open or apply something are settled
// first; the rest is offered to the local settings, the update page and the display windows in
// turn, and the first to accept it ends the chain. False means that none of them knows the offset.
bool controller_gui::on_configuration_event(const velg::event& e, int32_t offset) {
    switch (offset) {
        case gui_offset::configure: open_configuration(e.i_value); return true;
        case gui_offset::update_button: show_update_page(); return true;
        case gui_offset::arguments_button: show_command_line_dialog(); return true;
        case gui_offset::apply_configuration: apply_configuration(); return true;
        default: break;
    }
    return edit_local_setting(e, offset) || on_update_event(e, offset) || route_to_display_window(e, offset);
}

// No lock: the windows take the agent mutex where they need it.
bool controller_gui::route_to_display_window(const velg::event& e, int32_t offset) {
    int32_t window = 0;
    if (offset >= gui_offset::edid_window_first && offset <= gui_offset::edid_window_last)
        window = gui_offset::edid_window_first;
    else if (offset >= gui_offset::mosaic_window_first && offset <= gui_offset::mosaic_window_last)
        window = gui_offset::mosaic_window_first;
    else
        return false;
    // The window exists only while the dialog holds it. If it is not found the event is dropped,
    // yet still counts as taken because its offset lies in the window's range.
    if (auto* found = dynamic_cast<system::display_window*>(
            velg::velg_interface::instance().get_item(id(window), velg::type_id::widget)))
        found->handle_event(e);
    return true;
}

void controller_gui::open_configuration(int tab) {
    // Held across show_configuration_dialog and refresh_product_panel, which lock the same mutex
    // again, so it has to be one that a thread can take repeatedly.
    std::lock_guard lock(agent_.mutex_);
    if (agent_.settings_.selected_systems.empty()) {
        show_information_box("Please select 1 or more systems to configure.");
        return;
    }
    show_configuration_dialog(tab);
    // The panel is built with empty product, version, project and adapter combos; this fills them.
    refresh_product_panel();
}

// The table's update buttons and the update client both ask for the update page: an open dialog
// shows it; a box waiting for an answer is not covered by a dialog (the status line says what
// happened); else the dialog opens on it.
void controller_gui::show_update_page() {
    std::lock_guard lock(agent_.mutex_);
    if (auto* tabs = open_configuration_tabs()) {
        tabs->set_current_tab(update_tab);
        refresh_product_panel();
        return;
    }
    if (is_modal_box_open()) return;
    // Comes back through on_configuration_event as configure with tab 3 in i_value, so the check
    // for selected systems in open_configuration applies here too.
    velg::velg_interface::instance().dispatch_event(button_event(id(gui_offset::configure), update_tab, ""));
}

// A case that breaks has changed a setting and goes on to the shared refresh and save at the end.
// A case that returns true has taken the event but needs no shared ending, and false hands the
// event on to the next handler.
bool controller_gui::edit_local_setting(const velg::event& e, int32_t offset) {
    std::lock_guard lock(agent_.mutex_);
    agent_settings& settings = agent_.settings_;
    system_info& self = agent_.self_;
    switch (offset) {
        case gui_offset::product_combo: push_recent_product(settings.recent_products, e.s_value); break;
        case gui_offset::version_combo: push_recent_version_text(settings.recent_products, e.s_value); break;
        case gui_offset::project_combo:
        case gui_offset::new_project_label: choose_project(e); break;
        case gui_offset::project_folder_chosen:
            // An empty path changes nothing. Otherwise take_project_folder does its own refresh
            // and save, so the case returns instead of doing both twice.
            if (!e.s_value.empty()) take_project_folder(e.s_value);
            return true;
        case gui_offset::arguments_label: settings.target_arguments = e.s_value; break;
        // A check box option stands alone in the argument line, hence no value; the tick decides
        // whether it is wanted. The subnet below has its text as value, and an emptied field
        // counts as not wanted.
        case gui_offset::argument_option: agent_.set_target_argument(e.string_id, std::nullopt, e.b_value); break;
        case gui_offset::subnet_label: agent_.set_target_argument(subnet_option, e.s_value, !e.s_value.empty()); break;
        case gui_offset::node_start_toggle: settings.auto_run_kx_ui_state = e.b_value; break;
        case gui_offset::target_start_toggle: settings.auto_run_target_ui_state = e.b_value; break;
        // The sliders work in seconds and the fields in milliseconds: 2.5 on the slider is stored
        // as 2500.
        case gui_offset::target_start_slider: self.auto_run_target_timeout = to_milliseconds(e.d_value); break;
        case gui_offset::startup_delay_slider: self.startup_delay = to_milliseconds(e.d_value); break;
        case gui_offset::target_quit_slider: self.quit_target_timeout = to_milliseconds(e.d_value); break;
        // The configured network; the adapter in use follows it once that network is up.
        case gui_offset::adapter_combo: agent_.select_network(static_cast<uint32_t>(e.i_value)); break;
        case gui_offset::refresh_adapters:
            Socket::Adapters(network_adapter_manager::instance());
            refresh_product_panel();
            // No setting is assigned in this case, so it leaves ahead of the save.
            return true;
        case gui_offset::use_multicast:
            settings.kx_use_multicast_ui_state = e.b_value;
            agent_.apply_discovery_settings();
            break;
        case gui_offset::multicast_address:
            // Text that is not a valid multicast address is taken without a refresh. The refresh
            // would write the stored address back into the field, over what is being typed.
            if (e.event_type != velg::event_kind::text_changed || !is_valid_multicast_address(e.s_value)) return true;
            agent_.set_multicast_address(e.s_value);
            agent_.apply_discovery_settings();
            break;
        case gui_offset::automatic_update_check: settings.update_prefs.enabled = e.b_value; break;
        // The value is the id of the chosen entry, not its position: "Weekly" is the third entry
        // and stores 7.
        case gui_offset::update_frequency_combo: settings.update_prefs.frequency = e.i_value; break;
        case gui_offset::update_action_combo: settings.update_prefs.update_action = e.i_value; break;
        default: return false;
    }
    // The panel is drawn again from the stored settings, so items that show the same setting
    // agree: ticking an option, for example, also updates the arguments field.
    refresh_product_panel();
    save();
    return true;
}

// "New..." starts a new project and "Browse..." asks for a folder; an entry or the new
// project's typed name (0) is the project.
void controller_gui::choose_project(const velg::event& e) {
    if (e.i_value == project_entry_browse)
        show_select_project_dialog(id(gui_offset::project_folder_chosen));
    else if (e.i_value == project_entry_new)
        agent_.target_project_.clear();
    else
        agent_.target_project_ = e.s_value;
}

// A folder that is none of the product's projects shows as the new project's path.
void controller_gui::take_project_folder(const std::string& path) {
    // Only the last part of the path becomes the project: "/shows/opening/" gives "opening". The
    // trailing slash goes first, or the part after it would be empty.
    agent_.target_project_ = get_file_name(remove_trailing_slashes(path));
    refresh_product_panel();
    auto* projects =
        static_cast<velg::combo*>(velg::velg_interface::instance().get_item(id(gui_offset::project_combo), velg::type_id::combo));
    auto* name = static_cast<velg::label*>(
        velg::velg_interface::instance().get_item(id(gui_offset::new_project_label), velg::type_id::label));
    // The refresh above has to come first, because it settles which entry the combo stands on.
    // Only the label shows the full path; target_project_ keeps the short name, and that is what
    // Apply sends.
    if (projects && name && projects->get_current_id() == project_entry_new) name->set_label(path);
    save();
}

// Gives the project the dialog starts with: that of the first selected system that has one. If A
// is unknown and B runs "opening", selecting both gives "opening". The agent's own name ends the
// search at once, even with an empty workspace, and its workspace is also the answer when no
// system qualifies.
std::string controller_gui::selected_systems_project() {
    std::lock_guard lock(agent_.mutex_);
    for (const std::string& name : agent_.settings_.selected_systems) {
        if (name == agent_.self_.name) return agent_.self_.target_workspace;
        const auto system = agent_.systems_.find(name);
        if (system != agent_.systems_.end() && !system->second.target_workspace.empty())
            return system->second.target_workspace;
    }
    return agent_.self_.target_workspace;
}

// Sent in this order; the receivers store and save what they get.
void controller_gui::apply_configuration() {
    std::lock_guard lock(agent_.mutex_);
    const agent_settings& settings = agent_.settings_;
    // Without a recent product there is no name to send, so the product command is left out and
    // the others still go.
    if (!settings.recent_products.empty())
        agent_.send_command_to_selected_systems(command_set_target_product,
                                                get_product_display_name(settings.recent_products.front()));
    // The receivers read an empty name as "default": a field left empty would quietly undo
    // each system's project.
    if (agent_.target_project_.empty())
        show_status_text("No project name given: the selected systems keep their projects.");
    else
        agent_.send_command_to_selected_systems(command_set_target_project, agent_.target_project_);
    agent_.send_command_to_selected_systems(command_set_target_arguments, settings.target_arguments);
    // A command carries its value as text, so the network id goes as decimal digits and the
    // multicast switch below as "1" or "0".
    agent_.send_command_to_selected_systems(command_set_network_id, std::to_string(settings.kx_network_id));
    agent_.send_command_to_selected_systems(command_set_multicast_address, settings.kx_multicast_address);
    agent_.send_command_to_selected_systems(command_set_multicast_enabled,
                                            settings.kx_use_multicast_ui_state ? "1" : "0");
    agent_.send_start_options();
}

bool controller_gui::on_update_event(const velg::event& e, int32_t offset) {
    switch (offset) {
        case gui_offset::check_now: check_for_updates_now(); return true;
        case gui_offset::download_update: ask_download_update(); return true;
        case gui_offset::download_answer: {
            if (e.s_value.empty()) return true;
            // The last argument makes the parser return a discarded value for malformed text
            // instead of throwing. Such an answer, like an empty one, is taken without starting a
            // download.
            const nlohmann::json value = nlohmann::json::parse(e.s_value, nullptr, false);
            if (value.is_discarded()) return true;
            product_version_info version;
            version.from_json(value);
            // The version is captured by copy because the task runs on after this handler has
            // returned.
            update_task_.start([this, version](const threading::stoppable_task::pause_function&) {
                agent_.get_software_update().download_update(version);
            });
            return true;
        }
        case gui_offset::install_update: ask_install_update(); return true;
        case gui_offset::install_update_answer: install_update(e.s_value); return true;
        default: return false;
    }
}

// The questions to the server take seconds: they run off the GUI thread, and the outcome shows
// in the update state and the status line once they are answered.
void controller_gui::check_for_updates_now() {
    // The agent mutex is not held while check_now asks the server, so the GUI can go on taking it.
    // It is locked only to mark the GUI dirty and read the state, and released again before the
    // message is shown.
    update_task_.start([this](const threading::stoppable_task::pause_function&) {
        software_update& update = agent_.get_software_update();
        if (!update.check_now()) return;
        std::string state;
        {
            std::lock_guard lock(agent_.mutex_);
            agent_.gui_dirty_ = true;
            state = update.has_last_check_failed()
                        ? std::string("Error : ") + controller_items::update_check_failed_text
                        : controller_items::update_state_tooltips().at(update_state(agent_.self_));
        }
        update.show_status_message(state);
    });
}

void controller_gui::ask_download_update() {
    std::lock_guard lock(agent_.mutex_);
    const system_info& self = agent_.self_;
    const product_version_info candidate = download_candidate(self);
    // The candidate travels as JSON inside the answer event and is read back in the
    // download_answer case, so nothing has to be remembered while the box is open. Both questions
    // below use the same event.
    const velg::event download = button_event(id(gui_offset::download_answer), 0, candidate.to_json_string());
    const std::string name = target_name(self.target_pvi);
    // With the installer already on disk, "Install" skips ask_install_update and sends the
    // installer's path straight to install_update.
    if (agent_.get_software_update().is_installer_downloaded(candidate)) {
        show_question("An update for " + name + " has already been downloaded.",
                      {"Install", 2,
                       button_event(id(gui_offset::install_update_answer), 0, installer_download_path(candidate)),
                       platform::vk_return},
                      {"Download again", 1, download, -1}, {"Cancel", 0, velg::event(), platform::vk_escape});
        return;
    }
    show_question("You are about to download an update for " + self.target_pvi.get_base_name(),
                  {"Download", 1, download, platform::vk_return}, {"Cancel", 0, velg::event(), platform::vk_escape});
}

void controller_gui::ask_install_update() {
    std::lock_guard lock(agent_.mutex_);
    const system_info& self = agent_.self_;
    const product_version_info candidate = self.find_upgrade_target(self.target_pvi);
    // The same test enables the Install button in refresh_update_items, so a press that comes
    // after the installer has gone asks nothing.
    if (!agent_.get_software_update().is_installer_downloaded(candidate)) return;
    show_question("An update for " + self.target_pvi.get_base_name() + " is ready to install.",
                  {"Install", 1,
                   button_event(id(gui_offset::install_update_answer), 0, installer_download_path(candidate)),
                   platform::vk_return},
                  {"Cancel", 0, velg::event(), platform::vk_escape});
}

// The downloaded installer goes to the selected systems as an installation the operator
// confirmed.
void controller_gui::install_update(const std::string& installer) {
    {
        std::lock_guard lock(agent_.mutex_);
        // Has to be in place before the install_answer event goes out, since that event carries
        // only the value 1 and no path.
        agent_.transfer_file_path_ = installer;
    }
    show_status_text("Installing update " + string_utils::remove_extension(get_file_name(installer)));
    velg::velg_interface::instance().dispatch_event(button_event(id(gui_offset::install_answer), 1, ""));
}

}  // namespace kelm::socket
