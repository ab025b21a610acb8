#pragma once
// The types of the commands between nodes. 0 to 2 travel by UDP and are never dispatched from
// the TCP server; 20 is reserved; every other number means nothing.

#include <cstdint>

namespace kelm::socket {

enum kestrix_command_type : int32_t {
    command_announce = 0,
    command_target_status_request = 1,
    command_target_status = 2,
    command_set_target_product = 3,
    command_uninstall_product = 4,
    command_shutdown_machine = 5,
    command_reboot_machine = 6,
    command_quit_target = 7,
    command_kill_target = 8,
    command_restart_target = 9,
    command_set_start_options = 10,
    command_transfer_offer = 11,
    command_transfer_accept = 12,
    command_transfer_packet = 13,
    command_transfer_packet_ack = 14,
    command_transfer_end = 15,
    command_transfer_end_ack = 16,
    command_transfer_abort = 17,
    command_set_target_arguments = 18,
    command_set_target_project = 19,
    command_reserved = 20,
    command_set_multicast_enabled = 21,
    command_set_multicast_address = 22,
    command_set_network_id = 23,
    command_edid = 24,
    command_set_mosaic = 25,
    command_unset_mosaic = 26,
    command_identify_displays = 27,
    command_resurrect_displays = 28,
    command_hide_taskbar = 29,
    command_show_taskbar = 30,
    command_type_count = 31,
};

}  // namespace kelm::socket
