#pragma once
// The toolkit ids of the application's window: the root container, its menus and their entries,
// the agent panel and the answer of the quit confirmation.

namespace kestrix {

enum application_id : int {
    id_file_menu = 2,
    id_save = 3,
    id_quit = 4,
    id_quit_answer = 5,  // both buttons of the quit confirmation; the value says which
    id_view_menu = 6,
    id_tools_menu = 6,  // the View and Tools menus share it
    id_view_log = 7,
    id_help_menu = 9,
    id_about = 10,
    id_root = 11,
    id_show_console = 12,
    id_hide_console = 13,
    id_agent_panel = 1000,
    // Handled by the controller GUI.
    id_configure = 4032,
    id_remote_install = 4033,
    id_remote_uninstall = 4034,
    id_hide_taskbar = 4261,
    id_show_taskbar = 4262,
};

}  // namespace kestrix
