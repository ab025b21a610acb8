#pragma once
// The controller's panel in the main window: the systems table (one row per system the agent
// knows, with its selection toggle) above the row of global buttons, and the one handler that
// turns the operator's clicks, keys and confirmations into agent commands for the selected
// systems. Every item it finds again carries the GUI's id base (the root's id) plus an offset of
// controller_gui_ids.h; it keeps no pointer to an item, so a refresh of an item that is gone
// changes nothing. GUI thread only: the agent's threads reach it through the main-thread queue.
// The agent's state is read and changed under the agent mutex (recursive: a handler that holds
// it may refresh and save).

#include <cstdint>
#include <string>
#include <utility>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/socket/gui/remote_installation.h"
#include "kelm/threading/stoppable_task.h"

namespace kelm::velg {
class container;
class tab_widget;
class widget;
}  // namespace kelm::velg

namespace kelm::socket {

class kestrix;
struct system_info;

class controller_gui {
public:
    explicit controller_gui(kestrix& agent) : agent_(agent), remote_(agent) {}
    // Closes the System Configuration dialog: its display windows use the agent's display
    // control, which goes with the agent.
    ~controller_gui();
    controller_gui(const controller_gui&) = delete;
    controller_gui& operator=(const controller_gui&) = delete;

    // Builds the panel and the global buttons into the root, whose id becomes the agent's GUI
    // id base, and binds F5 to the refresh. Nothing for a null root.
    void create_gui(velg::widget* root);
    // The systems table with its warning lines; the caller owns it.
    velg::widget* create_main_panel();
    // Restart, Quit, Reboot and Shutdown, anchored at the root's bottom-right corner, with the
    // Alt+R and Alt+Q bindings; the caller owns it.
    velg::widget* create_global_menu();

    // Once per frame: refreshes the panels when the agent raised its flags, then clears them.
    void update_gui();
    // Refreshes every panel now; `force` rebuilds the systems table's cells.
    void refresh_gui(bool force);
    // The warning lines and every cell, under the agent mutex; the cells are made again when
    // forced or when the number of systems changed, else rewritten in place.
    void refresh_systems_table(bool force);

    // Every event the application does not handle itself; ids outside the panel's do nothing.
    void on_gui_event(const velg::event& e);
    // Whether to take the product that this node's own transfer has just installed as target.
    void ask_use_installed_product() { remote_.ask_use_installed_product(); }

    // The System Configuration dialog, opened on the tab of that index; when it is open already,
    // that tab is shown instead: there is never a second one.
    void show_configuration_dialog(int tab);
    // Its pages: product, network, start options, software update, EDID and Mosaic; the
    // caller owns them.
    velg::widget* create_configuration_panel(int tab);
    // The open dialog's tabs, or null. A dialog just answered stays on the stack, fading, until
    // the next frame; it goes at once here, as a new one opened meanwhile would share its ids.
    velg::tab_widget* open_configuration_tabs();
    // Brings the dialog's items up to date from the agent; nothing while it is closed. The
    // caller holds the agent mutex.
    void refresh_product_panel();
    // The Command Line Arguments dialog over the target's argument line.
    void show_command_line_dialog();
    velg::widget* create_command_line_panel();

    // A modal, centred "Confirmation Box" whose two buttons send the event `id` back with the
    // confirm or cancel value in its integer and true or false in its flag.
    static void confirm_event(int32_t id, const std::string& string_id, const std::string& message,
                              int32_t confirm_value, int32_t cancel_value, const std::string& confirm_caption,
                              const std::string& cancel_caption, bool fixed);
    // The box itself: Enter presses the confirming button, Escape the cancelling one.
    static void show_confirmation_box(const std::string& message, const velg::event& confirm,
                                      const velg::event& cancel, const std::string& confirm_caption,
                                      const std::string& cancel_caption, bool fixed);
    // A modal, centred "Information Box" with an OK button.
    static void show_information_box(const std::string& text);

private:
    // The GUI's id base plus the offset.
    int32_t id(int32_t offset) const;

    // The systems table's steps.
    // The warning lines' failures: the log's file, the configuration's save.
    std::pair<bool, bool> warning_failures() const;
    void refresh_warning_lines();
    void refresh_column(int32_t body_offset, bool force);
    void make_cells(velg::container& body, int32_t body_offset);
    void update_cell(int32_t body_offset, velg::container& body, int index, const system_info& system);
    // The text, skin element and tooltip of a system's Status cell.
    struct cell_look {
        std::string text;
        int32_t element = 0;
        std::string tooltip;
    };
    cell_look status_look(const system_info& system) const;
    cell_look version_look(const system_info& system) const;
    int32_t update_state(const system_info& system) const;
    bool is_local(const system_info& system) const;

    // The handler's actions.
    void refresh_everything();
    void toggle_system(const velg::event& e);
    void toggle_all_systems(bool selected);
    // Opens the confirmation of an action on the selected systems, when there is a selection.
    void confirm_for_selection(const std::string& question, int32_t answer_offset);
    // Sends the command to the selected systems when the answer is Yes.
    void send_on_yes(const velg::event& e, int32_t type, const std::string& value);
    void install();
    void confirm_uninstall();
    // The display name of the version chosen for uninstallation; empty when none is.
    std::string uninstall_choice();
    void send_to_selection_or_inform(int32_t type, const std::string& missing_text);
    void show_status_text(const std::string& text);
    void show_update_status(const std::string& text);
    // A line break and the name of each selected system the agent still knows.
    std::string selected_system_lines();
    // Emits the agent's configuration-changed signal: its slot saves and refreshes.
    void save();

    // The dialogs' actions: false for an offset that is none of theirs.
    bool on_configuration_event(const velg::event& e, int32_t offset);
    void open_configuration(int tab);
    void show_update_page();
    bool edit_local_setting(const velg::event& e, int32_t offset);
    void choose_project(const velg::event& e);
    void take_project_folder(const std::string& path);
    // The project the first selected system that names one runs, else the local target's.
    std::string selected_systems_project();
    void apply_configuration();
    bool on_update_event(const velg::event& e, int32_t offset);
    // Hands the event to the display window whose id range holds the offset; false for others.
    bool route_to_display_window(const velg::event& e, int32_t offset);
    void check_for_updates_now();
    void ask_download_update();
    void ask_install_update();
    void install_update(const std::string& installer);
    // The dialog's refresh steps.
    void refresh_network_items();
    void refresh_update_items();

    kestrix& agent_;
    remote_installation remote_;
    // The failures as the last frame saw them: they change without marking the GUI dirty.
    std::pair<bool, bool> failures_seen_{false, false};
    // The update check and download started from the dialog, off the GUI thread; one at a
    // time, a later one waiting for the earlier one's end.
    threading::stoppable_task update_task_;
};

}  // namespace kelm::socket
