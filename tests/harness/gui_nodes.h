#pragma once
// Real GUI nodes on one LAN for the tests: node_network's namespaces, each node a copy of the
// real program with its own computer name ("node<i>", in a UTS namespace of its own), folder,
// configuration, simulated machine and X server (one the object starts for it), and the node's
// main window as the test drives it. Nodes not started as GUI nodes can run the headless agent
// through network().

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

    // False when a namespace could not be made.
    bool is_ready() const { return network_.is_ready(); }
    node_network& network() { return network_; }

    // Starts the node's program, with the configuration text given written first (none: the
    // program's defaults) and the environment entries given set (over the test's own and the
    // node's registry, machine and configuration home, which stand otherwise), and waits for its main
    // window; false when it does not show in 180 s or the node has no X server.
    bool start(size_t node, const std::string& configuration = {}, const std::vector<std::string>& environment = {});
    // A node always keeps itself selected at start: unticks its own row (the first of its
    // systems table) until it has saved a whole configuration without itself selected; false
    // after 60 s.
    bool unselect_itself(size_t node);
    // Clicks the selection toggle of the node's own row (the first of its systems table).
    void toggle_own_row(size_t node);
    // The rows the node's systems table shows, read from its window: those from the top whose
    // System cell holds text. 0 before the window shows.
    size_t shown_rows(size_t node) const;
    // Ends the node's program (it is ours) and waits for it.
    void stop(size_t node);
    // The node's main window, once started as a GUI node.
    x11_window& window(size_t node) { return *windows_[node]; }
    // The node's X server; empty before the node has started.
    std::string display(size_t node) const;
    // The process of the node's program; 0 when none runs.
    uint32_t pid(size_t node) const { return pids_[node]; }
    // The calls the node's simulated machine has recorded ("reboot", "shutdown", ...), in order.
    std::vector<std::string> machine_calls(size_t node) const;
    // A configuration text that selects the systems named.
    static std::string selecting(const std::vector<std::string>& systems);
    // One element of a configuration text.
    static std::string entry(const std::string& name, const std::string& value);

private:
    uint32_t find_process(const std::string& program) const;

    node_network network_;
    std::vector<std::unique_ptr<own_x_server>> servers_;  // of the GUI nodes
    std::vector<std::unique_ptr<x11_window>> windows_;
    std::vector<uint32_t> pids_;
};

}  // namespace kelm::test
