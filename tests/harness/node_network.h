#pragma once
// Several nodes on one LAN for the tests: N network namespaces, each with one veth end on a
// bridge in the caller's namespace and the address 10.77.0.(i+1)/24, each able to run one
// headless agent (kestrix_node) with its own computer name ("node<i>"), registry folder,
// simulated machine and Startup folder. Needs root inside the test namespace. Names carry the
// process id, so parallel runs never meet; everything is removed when the object goes.

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelm/platform/process.h"
#include "tests/support/test_support.h"

namespace kelm::test {

struct node_system {
    std::string ip;
    std::string target_args;
    // The announced Mosaic layout: "<columns>x<rows> <enabled> <display order, comma-separated>".
    std::string mosaic;
    // The announced target start options.
    bool auto_run_target = false;
    int64_t auto_run_target_timeout = 0;
    int64_t quit_target_timeout = 0;
};

// What a node last reported.
struct node_status {
    uint32_t pid = 0;
    std::string ip;
    std::map<std::string, node_system> systems;
    bool transfer_running = false;
    std::string transfer_status;
    std::string transfer_file;  // the file of its last push
    int32_t incoming_transfer_id = 0;
    int64_t incoming_bytes = 0;
    // How each system requested by the node's last push stands there.
    std::map<std::string, std::string> outcomes;
    // Bytes its heap has in use, and free bytes it holds.
    uint64_t heap_in_use = 0;
    uint64_t heap_free = 0;
    // How long its last push ran, from its start to its end, in µs; -1 before one has ended.
    int64_t push_us = -1;
};

class node_network {
public:
    // Namespaces listed in without_address get their interface up but no address.
    explicit node_network(size_t count, const std::set<size_t>& without_address = {});
    ~node_network();
    node_network(const node_network&) = delete;
    node_network& operator=(const node_network&) = delete;

    // False when a namespace, the bridge or a link could not be made.
    bool is_ready() const { return ready_; }
    size_t size() const { return count_; }
    static std::string name(size_t node) { return "node" + std::to_string(node); }
    static std::string address(size_t node) { return "10.77.0." + std::to_string(node + 1); }
    static constexpr const char* network = "10.77.0.0";

    // Starts the node's agent in its namespace with the extra options of kestrix_node.
    bool start_node(size_t node, const std::vector<std::string>& options = {});
    // Kills the node's agent (it is ours) and forgets its last report.
    void kill_node(size_t node);
    // Asks the node's agent to end as the program does at its end, and waits up to the time for
    // it; false, and the agent killed, when it has not ended by then.
    bool stop_node(size_t node, std::chrono::milliseconds time);
    // Gives the node's interface its address, or one more address of the network.
    bool add_address(size_t node);
    bool add_address(size_t node, const std::string& address);
    // Cuts the node off the bridge, or joins it again.
    bool set_connected(size_t node, bool connected);
    // Gives the node the sample machine of tests/fixtures/machines (by default "none"); before
    // its agent starts.
    bool use_machine(size_t node, const std::string& sample);

    node_status status(size_t node) const;
    // Asks the node's agent to send a command to a system of its table.
    void send_command(size_t from, const std::string& to, int32_t type, const std::string& value);
    // Hands the node program one line of its inbox.
    void post(size_t node, const std::string& line);
    // Runs a program with its arguments in the node's namespace and folder and waits for it;
    // its exit status.
    int32_t run_in(size_t node, const std::vector<std::string>& arguments);
    // What a node's program finds in its environment: its registry folder, simulated machine and
    // configuration home (its Startup folder), all in the node's folder.
    std::vector<std::string> environment(size_t node) const;
    // Starts a program with its arguments and environment in the node's namespace and folder,
    // without waiting for it.
    bool start_in(size_t node, const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    // The headless node program, for run_in.
    static std::string node_program();
    // Everything the node has written to its log files.
    std::string log_text(size_t node) const;
    // A file of the node's folder; empty when there is none.
    std::string file_text(size_t node, const std::string& name) const;
    std::string file_path(size_t node, const std::string& name) const { return folder(node) + "/" + name; }
    // The process of the node's running agent; 0 when none runs.
    uint32_t pid(size_t node) const { return processes_[node].id(); }
    // Whether the agent started last on the node has ended, killed or not.
    bool has_ended(size_t node) const;

private:
    bool ip(const std::vector<std::string>& arguments);
    std::string namespace_name(size_t node) const;
    std::string folder(size_t node) const;
    void remove_all();

    size_t count_;
    std::string prefix_;
    temp_dir dir_;
    // Held open from the start, so that a kill or a check never reaches another process that
    // took the id of an agent that ended.
    std::vector<platform::process_handle> processes_;
    bool ready_ = false;
};

}  // namespace kelm::test
