/*
 * Builds the network by running the ip tool and drives each agent through files in its node's
 * folder: reports come back in status, and commands go in through inbox. The constructor makes the
 * bridge, then for each node a folder, a namespace and a veth pair. start_node launches the agent
 * there and keeps a process handle, on which killing, stopping and the check for an end all rely.
 * Teardown ends the agents first, then deletes the namespaces and the bridge.
 */
#include "tests/harness/node_network.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "tests/support/test_paths.h"

namespace kelm::test {
namespace {

std::string read_text(const std::string& path) {
    // A file that cannot be opened gives an empty string, so status() returns its defaults until
    // the agent has written its first report.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Interface names are limited to 15 bytes: "kx", the process id's last 5 digits, the network's
// number in the process, then one letter and the node number.
std::string unique_prefix() {
    static std::atomic<uint32_t> networks{0};
    // Process 1234567 gets "kx34567x0" for its first network, and the inside end of node 12 is
    // then "kx34567x0e12", 12 bytes. The two remainders keep the prefix to 10 bytes at most, which
    // leaves 5 for the letter and the node number.
    return "kx" + std::to_string(platform::process_id() % 100000) + "x" + std::to_string(networks++ % 100);
}

// Named namespaces are mounts in /run/netns, outside the test's own network namespace: they
// carry the whole id of the process that made them, so that those of a test that died (and never
// ran its destructors) can be found and removed. Their interfaces go with them.
constexpr const char* namespace_stem = "kestrix-test-";
constexpr const char* namespace_folder = "/run/netns";

void remove_stale_namespaces(const std::function<bool(const std::vector<std::string>&)>& ip) {
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(namespace_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(namespace_stem, 0) != 0) continue;
        // strtoul stops at the dash behind the id: "kestrix-test-4321-kx4321x0-1" gives 4321. The
        // owner's id therefore has to stay directly behind the stem in namespace_name.
        const auto owner = static_cast<uint32_t>(std::strtoul(name.c_str() + std::strlen(namespace_stem), nullptr, 10));
        // Namespaces whose owner can still be opened are kept, since they may belong to a test
        // running in parallel.
        if (!platform::open_process(owner)) ip({"netns", "del", name});
    }
}

}  // namespace

node_network::node_network(size_t count, const std::set<size_t>& without_address)
    : count_(count), prefix_(unique_prefix()), processes_(count) {
    remove_stale_namespaces([this](const std::vector<std::string>& arguments) { return ip(arguments); });
    ready_ = ip({"link", "add", prefix_ + "br", "type", "bridge"}) && ip({"link", "set", prefix_ + "br", "up"});
    // A failed ip step clears ready_, which skips the rest of its chain and ends the loop. What
    // was made by then stays until the destructor removes it.
    for (size_t node = 0; ready_ && node < count_; ++node) {
        const std::string ns = namespace_name(node);
        const std::string outside = prefix_ + "v" + std::to_string(node);
        const std::string inside = prefix_ + "e" + std::to_string(node);
        std::filesystem::create_directories(folder(node) + "/autostart");
        std::filesystem::copy_file(kelm::test::fixtures_dir() + "/machines/none.json",
                                   folder(node) + "/machine.json");
        // The order counts: the namespace must exist before the inside end can move into it, and
        // that end is brought up and given its address only after the move, because changing
        // namespace takes an interface down and drops its addresses. From then on it is reached
        // through "ip -n".
        ready_ = ip({"netns", "add", ns}) && ip({"link", "add", outside, "type", "veth", "peer", "name", inside}) &&
                 ip({"link", "set", inside, "netns", ns}) && ip({"link", "set", outside, "master", prefix_ + "br"}) &&
                 ip({"link", "set", outside, "up"}) && ip({"-n", ns, "link", "set", "lo", "up"}) &&
                 ip({"-n", ns, "link", "set", inside, "up"}) && (without_address.count(node) || add_address(node));
    }
}

node_network::~node_network() { remove_all(); }

void node_network::remove_all() {
    // Agents go first because deleting a named namespace only removes its name while a process
    // still lives in it, and its veth end would live on too. Results are ignored here, so a
    // network that was only partly built is removed as far as it got.
    for (size_t node = 0; node < count_; ++node) kill_node(node);
    for (size_t node = 0; node < count_; ++node) ip({"netns", "del", namespace_name(node)});
    ip({"link", "del", prefix_ + "br"});  // the veth ends went with their namespaces
}

bool node_network::ip(const std::vector<std::string>& arguments) {
    platform::process_start start;
    start.arguments = {"ip"};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    int32_t status = -1;
    // False covers both an ip that could not be run and one that ran and exited with a status
    // other than 0.
    return !platform::run_process(start, status) && status == 0;
}

std::string node_network::namespace_name(size_t node) const {
    return namespace_stem + std::to_string(platform::process_id()) + "-" + prefix_ + "-" + std::to_string(node);
}

std::string node_network::folder(size_t node) const { return dir_.file(name(node)); }

bool node_network::add_address(size_t node) { return add_address(node, address(node)); }

bool node_network::add_address(size_t node, const std::string& address) {
    // The /24 puts every address of the network on one subnet, so the nodes reach each other over
    // the bridge without further routes. Adding an address that the interface already has makes ip
    // fail and gives false.
    return ip({"-n", namespace_name(node), "addr", "add", address + "/24", "dev", prefix_ + "e" + std::to_string(node)});
}

bool node_network::set_connected(size_t node, bool connected) {
    // Only the outside end is switched, so the node keeps its interface and address and merely
    // loses the carrier.
    return ip({"link", "set", prefix_ + "v" + std::to_string(node), connected ? "up" : "down"});
}

bool node_network::use_machine(size_t node, const std::string& sample) {
    std::error_code error;
    // Overwriting is needed because the constructor has already put none.json in this place. An
    // unknown sample gives false through the error code.
    std::filesystem::copy_file(kelm::test::fixtures_dir() + "/machines/" + sample + ".json",
                               folder(node) + "/machine.json", std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

bool node_network::start_node(size_t node, const std::vector<std::string>& options) {
    // A report left by an earlier agent would hand the wait below an old process id.
    std::filesystem::remove(folder(node) + "/status");
    platform::process_start start;
    start.arguments = {"ip",      "netns",   "exec", namespace_name(node), KESTRIX_NODE_BINARY, "--name", name(node),
                       "--owner", std::to_string(platform::process_id())};
    start.arguments.insert(start.arguments.end(), options.begin(), options.end());
    start.working_directory = folder(node);
    start.environment = platform::environment_snapshot();
    const std::vector<std::string> own = environment(node);
    start.environment.insert(start.environment.end(), own.begin(), own.end());
    if (platform::start_process(start, true)) return false;
    // The node names its process in its first report.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A pid of 0 means that no report has come yet, so the loop polls again. The steady clock
    // keeps the ten seconds independent of changes to the system time.
    while (std::chrono::steady_clock::now() < deadline) {
        if (const uint32_t pid = status(node).pid) {
            processes_[node] = platform::open_process(pid);
            return processes_[node].is_open();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void node_network::kill_node(size_t node) {
    // Without an open handle there is nothing to do, so stop_node, the destructor and a test may
    // all call this for the same node.
    if (!processes_[node]) return;
    if (processes_[node].terminate() == std::error_code())
        processes_[node].wait_for_exit(std::chrono::seconds(10));
    processes_[node].close();
    // Removed only after the wait, so that an agent still ending does not write its report again
    // behind the removal.
    std::filesystem::remove(folder(node) + "/status");
}

bool node_network::stop_node(size_t node, std::chrono::milliseconds time) {
    if (!processes_[node]) return true;
    post(node, "quit");
    const bool ended = processes_[node].wait_for_exit(time);
    // Needed in both cases: it ends an agent that ran past its time, and for one that ended by
    // itself it closes the handle and removes the report.
    kill_node(node);
    return ended;
}

bool node_network::has_ended(size_t node) const {
    // A wait of zero only polls. A node that was never started, or was killed, has no open handle
    // and counts as ended.
    return !processes_[node] || processes_[node].wait_for_exit(std::chrono::milliseconds(0));
}

node_status node_network::status(size_t node) const {
    node_status result;
    std::istringstream lines(read_text(folder(node) + "/status"));
    std::string line;
    // Each line is a kind followed by its values. Unknown kinds are skipped, and a field whose
    // line is missing keeps its default.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "pid") {
            words >> result.pid;
        } else if (kind == "self") {
            std::string own_name;
            words >> own_name >> result.ip;
        } else if (kind == "system") {
            std::string system_name;
            node_system system;
            words >> system_name >> system.ip >> std::ws;
            std::getline(words, system.target_args);
            // This replaces the whole entry, so the system line has to come before the target and
            // mosaic lines of the same system, or their values are lost.
            result.systems[system_name] = system;
        } else if (kind == "target") {
            std::string system_name;
            words >> system_name;
            node_system& system = result.systems[system_name];
            // The flag is read as 0 or 1. A word such as "true" fails the stream, and both
            // timeouts then stay as they were.
            words >> system.auto_run_target >> system.auto_run_target_timeout >> system.quit_target_timeout;
        } else if (kind == "mosaic") {
            std::string system_name;
            words >> system_name >> std::ws;
            std::getline(words, result.systems[system_name].mosaic);
        } else if (kind == "transfer") {
            words >> result.transfer_running >> std::ws;
            std::getline(words, result.transfer_status);
        } else if (kind == "transfer-file") {
            words >> std::ws;
            std::getline(words, result.transfer_file);
        } else if (kind == "incoming") {
            words >> result.incoming_transfer_id >> result.incoming_bytes;
        } else if (kind == "heap") {
            words >> result.heap_in_use >> result.heap_free;
        } else if (kind == "push-us") {
            words >> result.push_us;
        } else if (kind == "outcome") {
            std::string system_name;
            words >> system_name >> std::ws;
            std::getline(words, result.outcomes[system_name]);
        }
    }
    return result;
}

void node_network::send_command(size_t from, const std::string& to, int32_t type, const std::string& value) {
    // Type 7 with the value "x y" for node1 becomes "send node1 7 x y". The value goes last and
    // must hold no line break, because the inbox takes one line.
    post(from, "send " + to + " " + std::to_string(type) + " " + value);
}

void node_network::post(size_t node, const std::string& line) {
    const std::string inbox = folder(node) + "/inbox";
    // The line is written beside the inbox and then renamed over it, so a reader finds either the
    // whole line or none of it. The temporary stream closes at the end of this statement, before
    // the rename. A second post replaces a line that has not been picked up yet.
    std::ofstream(inbox + ".new") << line << "\n";
    std::filesystem::rename(inbox + ".new", inbox);
}

int32_t node_network::run_in(size_t node, const std::vector<std::string>& arguments) {
    platform::process_start start;
    start.arguments = {"ip", "netns", "exec", namespace_name(node)};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.working_directory = folder(node);
    int32_t status = -1;
    // A program that could not be run gives -1; otherwise the status is the one that ip netns exec
    // ends with.
    if (platform::run_process(start, status)) return -1;
    return status;
}

std::vector<std::string> node_network::environment(size_t node) const {
    return {"KESTRIX_REGISTRY_DIR=" + folder(node) + "/registry",
            "KESTRIX_SIMULATED_MACHINE=" + folder(node) + "/machine.json", "XDG_CONFIG_HOME=" + folder(node)};
}

bool node_network::start_in(size_t node, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment) {
    platform::process_start start;
    start.arguments = {"ip", "netns", "exec", namespace_name(node)};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.working_directory = folder(node);
    // Passed on as given: unlike start_node, this does not add the node's own variables, so a
    // caller that wants them includes environment(node). No handle is kept either, so kill_node
    // does not reach this program.
    start.environment = environment;
    return !platform::start_process(start, true);
}

std::string node_network::node_program() { return KESTRIX_NODE_BINARY; }

std::string node_network::file_text(size_t node, const std::string& name) const {
    return read_text(folder(node) + "/" + name);
}

std::string node_network::log_text(size_t node) const {
    std::string text;
    const std::string logs = folder(node) + "/logs";
    // The iterator below throws on a missing folder, so a node without logs returns here with an
    // empty text. Files are joined in the order the folder lists them, which need not be by name
    // or time.
    if (!std::filesystem::exists(logs)) return text;
    for (const auto& entry : std::filesystem::directory_iterator(logs)) text += read_text(entry.path().string());
    return text;
}

}  // namespace kelm::test
