#pragma once
// What the agent takes from its surroundings, so that it runs headless with the defaults and
// tests can stand in for the machine: its ports, its computer name, the identification overlay
// windows of the display layer, the panels of the controller GUI and the update step of the
// software update. An empty callable does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kelm/system/display/ident_overlay.h"
#include "kelm/system/ofile_stream.h"
#include "kelm/system/process_runner.h"

namespace kelm::socket {

struct kestrix_ports {
    int32_t command = 43434;    // TCP: commands from peers
    int32_t discovery = 43430;  // UDP: announcements
    int32_t target_request = 56503;  // UDP on 127.0.0.1: where the target takes the agent's requests
    int32_t target_status = 56504;   // UDP: where the agent takes the target's answers
};

struct kestrix_environment {
    kestrix_ports ports;
    // The node's name before lower-casing; the host name when empty.
    std::function<std::string()> computer_name;
    // One identification overlay window; none when empty or when it gives none.
    std::function<std::unique_ptr<system::ident_overlay>()> make_ident_overlay;
    // Refreshes the GUI's systems table (rows kept), product, remote-installation and
    // target-product panels from the agent's state; called on the GUI thread.
    std::function<void()> refresh_panels;
    // Called on the agent's thread, under its mutex, when a system joins or leaves the systems
    // table: the GUI draws the change without waiting for its next idle frame.
    std::function<void()> systems_changed;
    // The update step, run by the 10000 ms timer once the GUI panel exists; the agent's own
    // software update when empty.
    std::function<void()> update_step;
    // Starts the elevated copies, installers and uninstallers; the system's runner when empty.
    std::shared_ptr<system::process_runner> process_runner;
    // Refills the machine list of the Mosaic window, the velg item of that id, when it exists;
    // called on the GUI thread.
    std::function<void(int32_t window_id)> refresh_mosaic_window;
    // Asks the operator whether to use the product that a transfer this node sent to itself has
    // just installed; called on the GUI thread.
    std::function<void()> ask_use_installed_product;
    // The stream a received file is written with, on the writer's thread; the framework's file
    // stream when empty.
    std::function<std::unique_ptr<system::ofile_stream_base>()> make_received_file_stream;
    // Hands an event of type 2 with that id and text to the controller GUI, on the GUI thread.
    std::function<void(int32_t id, const std::string& text)> dispatch_gui_event;
};

}  // namespace kelm::socket
