#pragma once
// Where the controller's items and events sit above the GUI's id base: every id the panel gives
// an item it looks up again, or handles as an event, is the base plus one of these. The
// application's menu sends 4032 to 4034, 4261 and 4262, which the base 1000 turns into the
// configuration and taskbar offsets below.

#include <cstdint>

namespace kelm::socket::gui_offset {

enum : int32_t {
    main_panel = 1000,  // also F5, "Refresh"
    selection_body = 2001,
    select_all = 2002,
    selection_toggle = 2003,  // string id: the system's name
    system_body = 2004,
    ip_address_body = 2005,
    version_body = 2006,
    status_body = 2007,
    node_start_body = 2008,
    target_start_body = 2009,
    project_body = 2010,
    configuration_tabs = 3000,
    new_project_label = 3001,
    install = 3002,  // the Remote Installation dialog's Install button and its event
    install_answer = 3003,
    transfer_status_label = 3004,
    installer_button = 3005,
    installer_path_label = 3006,
    new_project_row = 3007,
    uninstall = 3008,
    uninstall_answer = 3009,
    product_combo = 3010,
    version_combo = 3011,
    restart_program = 3012,
    restart_answer = 3013,
    quit_program = 3014,
    quit_answer = 3015,
    kill_program = 3016,
    kill_answer = 3017,
    reboot_system = 3018,
    reboot_answer = 3019,
    shutdown_system = 3020,
    shutdown_answer = 3021,
    node_start_toggle = 3022,
    target_start_toggle = 3023,
    uninstall_product_combo = 3024,
    arguments_label = 3025,
    arguments_button = 3026,
    uninstall_version_combo = 3027,
    project_combo = 3028,
    apply_configuration = 3029,
    argument_option = 3030,  // string id: the option
    subnet_label = 3031,
    configure = 3032,  // the integer: the tab to open on
    open_remote_install = 3033,
    open_remote_uninstall = 3034,
    target_start_slider = 3035,
    startup_delay_slider = 3036,
    target_quit_slider = 3037,
    adapter_combo = 3038,
    use_multicast = 3039,
    multicast_address = 3040,
    use_installed_product = 3041,
    project_folder_chosen = 3042,
    installer_chosen = 3043,
    update_body = 3044,
    automatic_update_check = 3045,
    check_now = 3046,
    update_frequency_combo = 3047,
    update_action_combo = 3048,
    download_update = 3049,
    download_answer = 3050,
    status_label = 3051,
    status_message = 3052,
    local_target_label = 3053,
    update_state_icon = 3054,
    update_state_label = 3055,
    install_update = 3056,
    install_update_answer = 3057,  // text: the installer
    update_button = 3058,  // also the update client's "refresh the update display"
    // The display windows' own ids, handed to them when they exist.
    edid_window_first = 3059,
    edid_window_last = 3159,
    mosaic_window_first = 3160,
    mosaic_window_last = 3260,
    hide_taskbar = 3261,
    show_taskbar = 3262,
    refresh_adapters = 3263,
    messages = 4000,
    log_file_warning = 4001,
    configuration_file_warning = 4002,
};

}  // namespace kelm::socket::gui_offset
