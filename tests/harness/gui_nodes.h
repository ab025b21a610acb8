#pragma once
// Real GUI nodes on one LAN for the tests: node_network's namespaces, each node a copy of the
// real program with its own computer name ("node<i>", in a UTS namespace of its own), folder,
// configuration, simulated machine and X server (node 0 on the test's display, every other on a
// server the object starts), and the node's main window as the test drives it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/node_network.h"
#include "tests/support/own_x_server.h"
#include "tests/support/x11_window.h"

namespace kelm::test {

class gui_nodes {
public:
    explicit gui_nodes(size_t count);
    ~gui_nodes();
    gui_nodes(const gui_nodes&) = delete;
    gui_nodes& operator=(const gui_nodes&) = delete;

    // False when a namespace or an X server could not be made.
    bool is_ready() const;
    node_network& network() { return network_; }

    // Starts the node's program, with the configuration text given written first (none: the
    // program's defaults), and waits for its main window; false when it does not show in 180 s.
    bool start(size_t node, const std::string& configuration = {});
    // Ends the node's program (it is ours) and waits for it.
    void stop(size_t node);
    // The node's main window, once started.
    x11_window& window(size_t node) { return *windows_[node]; }
    // The node's X server.
    std::string display(size_t node) const;
    // The calls the node's simulated machine has recorded ("reboot", "shutdown", ...), in order.
    std::vector<std::string> machine_calls(size_t node) const;
    // A configuration text that selects the systems named.
    static std::string selecting(const std::vector<std::string>& systems);

private:
    uint32_t find_process(const std::string& program) const;

    node_network network_;
    std::vector<std::unique_ptr<own_x_server>> servers_;  // of nodes 1 and up
    std::vector<std::unique_ptr<x11_window>> windows_;
    std::vector<uint32_t> pids_;
};

}  // namespace kelm::test
