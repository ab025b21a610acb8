// The agent between nodes, in network namespaces on one bridge (run as root inside
// `unshare -n`): the bytes of one announcement datagram, the latency of a command from
// send_command_to_system on one node to its handler on another (p50, p99) beside ping's round
// trip on the same link, and the CPU that an idle node's agent spends with 16 peers beside what a
// bare thread that only sleeps 10 ms per turn costs on the same machine in the same minute: the
// floor of a step that sleeps 10 ms (waking an idle CPU is dear on a virtual machine); then the
// same for an idle GUI node: the real program, agent and window on an X server of its own (Xvfb),
// with no input; how long after a node's program starts another, idle GUI node's systems table
// shows it; and the resident memory and heap of a master and its participants before a series of
// pushes and after each, once it has settled, which must come back rather than grow push by push.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/timing/clock.h"
#include "tests/harness/gui_nodes.h"
#include "tests/harness/node_network.h"
#include "tests/harness/process_figures.h"
#include "tests/support/test_paths.h"

namespace {

using kelm::test::gui_nodes;
using kelm::test::node_network;

bool wait_for(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void announcement_bytes() {
    for (const char* machine : {"none", "one_gpu_two_displays", "two_gpus_eight_displays"}) {
        const std::string path = kelm::test::fixtures_dir() + "/machines/" + machine + ".json";
        ::setenv("KESTRIX_SIMULATED_MACHINE", path.c_str(), 1);
        kelm::socket::kestrix_environment environment;
        environment.computer_name = [] { return "render-node-01"; };
        kelm::socket::kestrix agent(environment);
        std::ostringstream value;
        {
            std::lock_guard lock(agent.mutex_);
            agent.self_.ip = "10.77.0.1";
            kelm::socket::write_system_info(value, agent.self_);
        }
        const std::string datagram =
            kelm::socket::kestrix_command::serialize(kelm::socket::command_announce, value.str(), {});
        std::printf("announcement bytes per datagram (%s): %zu\n", machine, datagram.size());
    }
    ::unsetenv("KESTRIX_SIMULATED_MACHINE");
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// "rtt min/avg/max/mdev = 0.031/0.045/0.101/0.012 ms": the average.
double ping_average_ms(const std::string& summary) {
    const size_t equals = summary.find("rtt min/avg/max/mdev = ");
    if (equals == std::string::npos) return -1;
    const size_t average = summary.find('/', equals + 23);
    return std::atof(summary.c_str() + average + 1);
}

void command_latency() {
    const int count = 500;
    node_network nodes(2);
    if (!nodes.is_ready() || !nodes.start_node(0, {"--network", node_network::network}) ||
        !nodes.start_node(1, {"--network", node_network::network, "--latencies", "latencies.txt"})) {
        std::printf("command latency: could not set up the namespaces (root inside unshare -n?)\n");
        return;
    }
    wait_for([&] { return nodes.status(0).systems.size() == 2 && nodes.status(1).systems.size() == 2; }, 10);
    nodes.post(0, "stamps " + node_network::name(1) + " " + std::to_string(count));
    std::vector<double> latencies_us;
    wait_for(
        [&] {
            latencies_us.clear();
            std::istringstream lines(nodes.file_text(1, "latencies.txt"));
            for (double value = 0; lines >> value;) latencies_us.push_back(value);
            return latencies_us.size() >= static_cast<size_t>(count);
        },
        30);
    nodes.run_in(0, {"sh", "-c", "ping -q -c 200 -i 0.01 " + node_network::address(1) + " > ping.txt"});
    const double ping_ms = ping_average_ms(nodes.file_text(0, "ping.txt"));
    if (latencies_us.empty()) {
        std::printf("command latency: no command arrived\n");
        return;
    }
    const double p50 = percentile(latencies_us, 0.5) / 1000.0;
    const double p99 = percentile(latencies_us, 0.99) / 1000.0;
    std::printf("command latency over %zu commands: p50 %.3f ms, p99 %.3f ms\n", latencies_us.size(), p50, p99);
    std::printf("ping round trip on the same link: avg %.3f ms; p50 / ping = %.1f, p99 / ping = %.1f\n", ping_ms,
                p50 / ping_ms, p99 / ping_ms);
}

// Nanoseconds a task has spent in user and kernel mode (utime and stime of its stat, in the
// kernel's fixed 100 ticks per second). Not schedstat's run time: on a virtual machine that
// counts the time the host took the CPU away as well.
double cpu_ns(const std::string& task_folder) {
    constexpr double ns_per_tick = 1e7;
    return static_cast<double>(kelm::test::cpu_ticks(task_folder)) * ns_per_tick;
}

// Run time by thread name of the process's threads; without the main one of the headless node
// program, which is the harness's own report loop rather than the agent.
std::map<std::string, double> threads_ns(uint32_t pid, bool with_main) {
    std::map<std::string, double> by_name;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        if (!with_main && task.path().filename() == std::to_string(pid)) continue;
        std::string name = kelm::test::read_file(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        by_name[name] += cpu_ns(task.path().string());
    }
    return by_name;
}

// Node 0 idle among 16 headless peers: the headless node program, or the real GUI program.
void idle_cpu(bool gui_node) {
    const size_t peers = 16;
    gui_nodes all(peers + 1);
    node_network& nodes = all.network();
    for (size_t node = gui_node ? 1 : 0; node <= peers; ++node)
        if (!nodes.is_ready() || !nodes.start_node(node, {"--network", node_network::network})) {
            std::printf("idle CPU: could not start node %zu\n", node);
            return;
        }
    if (gui_node && !all.start(0)) {
        std::printf("idle CPU: the GUI node did not show its window\n");
        return;
    }
    // A headless node reports its table; the GUI node's peers report theirs.
    const size_t observer = gui_node ? 1 : 0;
    if (!wait_for([&] { return nodes.status(observer).systems.size() == peers + 1; }, 30)) {
        std::printf("idle CPU: node %zu lists %zu systems\n", observer, nodes.status(observer).systems.size());
        return;
    }
    const uint32_t pid = gui_node ? all.pid(0) : nodes.pid(0);
    const double seconds = 60;
    const std::string process = "/proc/" + std::to_string(pid);
    std::atomic<bool> measuring{true};
    std::atomic<pid_t> sleeper_id{0};
    std::thread sleeper([&] {
        sleeper_id = gettid();
        while (measuring) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    while (sleeper_id == 0) std::this_thread::yield();
    const std::string sleeper_task = "/proc/self/task/" + std::to_string(sleeper_id);
    const double sleeper_before = cpu_ns(sleeper_task);
    const double before = cpu_ns(process);
    const auto threads_before = threads_ns(pid, gui_node);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = cpu_ns(process) - before;
    const auto threads_after = threads_ns(pid, gui_node);
    const double sleeper_used = cpu_ns(sleeper_task) - sleeper_before;
    measuring = false;
    sleeper.join();
    const auto percent = [&](double ns) { return 100.0 * ns / (seconds * 1e9); };
    double agent_ns = 0;
    std::string detail;
    for (const auto& [name, ns] : threads_after) {
        const auto earlier = threads_before.find(name);
        const double spent = ns - (earlier == threads_before.end() ? 0 : earlier->second);
        agent_ns += spent;
        detail += " " + name + " " + std::to_string(percent(spent)).substr(0, 5) + ";";
    }
    std::printf("idle %s node with %zu peers: %s %.2f %% of one core, the whole program %.2f %% (over %.0f s)\n"
                "  by thread (%%):%s\n"
                "a bare thread sleeping 10 ms per turn, in the same minute: %.2f %% of one core\n",
                gui_node ? "GUI" : "headless", peers, gui_node ? "its threads" : "the agent's threads",
                percent(agent_ns), percent(used), seconds, detail.c_str(), percent(sleeper_used));
}

// Seconds since boot: the agents' clock (CLOCK_BOOTTIME) is the clock of a process's start time
// in its stat.
double boot_seconds() { return static_cast<double>(kelm::get_time_ms()) / 1000.0; }

// When the process began, in seconds since boot (the 22nd field of its stat, in clock ticks).
double process_start_seconds(uint32_t pid) {
    const uint64_t ticks = kelm::test::stat_number("/proc/" + std::to_string(pid) + "/stat", 22);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    char text[80];
    std::snprintf(text, sizeof text, "min %.3f s, median %.3f s, max %.3f s", values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

// Until node 0's systems table shows node 1 (its second row is drawn in node 0's window), from
// the start of node 1's program, and from the harness's start of node 1, which first starts the
// node's X server; both real GUI nodes on their own X servers, node 0 idle; a fresh pair each
// time.
void table_shows_new_node() {
    const int repetitions = 7;
    std::vector<double> seconds;
    std::vector<double> program_seconds;  // from node 1's process start
    std::vector<double> window_seconds;  // until node 1's own window showed, for comparison
    for (int run = 0; run < repetitions; ++run) {
        gui_nodes pair(2);
        if (!pair.is_ready() || !pair.start(0) || !wait_for([&] { return pair.shown_rows(0) == 1; }, 30)) {
            std::printf("table shows a new node: node 0 did not show its own row\n");
            return;
        }
        // Idle: no input for more than 2 s.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        std::atomic<bool> shown{false};
        std::atomic<bool> giving_up{false};
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point seen;
        double seen_since_boot = 0;
        std::thread watcher([&] {
            while (!giving_up && pair.shown_rows(0) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = std::chrono::steady_clock::now();
            seen_since_boot = boot_seconds();
            shown = !giving_up;
        });
        const bool second_started = pair.start(1);
        window_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        wait_for([&] { return shown.load(); }, 60);
        giving_up = true;
        watcher.join();
        if (!second_started || !shown) {
            std::printf("table shows a new node: node 1 %s\n", second_started ? "never showed" : "did not start");
            return;
        }
        seconds.push_back(std::chrono::duration<double>(seen - started).count());
        program_seconds.push_back(seen_since_boot - process_start_seconds(pair.pid(1)));
        pair.window(0).screenshot("table_shows_new_node.png");
    }
    std::string each;
    for (const double value : program_seconds) each += " " + std::to_string(value).substr(0, 5);
    std::printf("node 0's table shows node 1, from node 1's program start, over %zu pairs: %s (each:%s)\n"
                "  from the harness's start of node 1 (its X server first): %s\n"
                "  node 1's own window showed, from the harness's start: %s\n",
                program_seconds.size(), summary(program_seconds).c_str(), each.c_str(), summary(seconds).c_str(),
                summary(window_seconds).c_str());
}

// A memory figure of a process in MiB, from its status: "VmRSS:" its resident size, "RssAnon:"
// the part that is no file's (the heap, stacks), which a leak grows; -1 when it cannot be read.
double memory_mib(uint32_t pid, const std::string& field) {
    const std::optional<uint64_t> kib = kelm::test::status_value(pid, field);
    return kib ? static_cast<double>(*kib) / 1024.0 : -1;
}

// Each node's resident memory, its anonymous part, and its heap's bytes in use and held free
// (MiB), on one line.
void print_memory(const node_network& nodes, const std::string& when) {
    std::string line;
    for (size_t node = 0; node < nodes.size(); ++node) {
        const kelm::test::node_status status = nodes.status(node);
        constexpr double mib = 1024.0 * 1024.0;
        char figures[96];
        std::snprintf(figures, sizeof figures, "  %5.1f %5.1f %4.1f %4.1f", memory_mib(nodes.pid(node), "VmRSS:"),
                      memory_mib(nodes.pid(node), "RssAnon:"), static_cast<double>(status.heap_in_use) / mib,
                      static_cast<double>(status.heap_free) / mib);
        line += figures;
    }
    std::printf("%-13s%s\n", when.c_str(), line.c_str());
    std::fflush(stdout);
}

// Node 0 pushes a file of a few MB to nodes 1 to 3, one push after another; a push has settled
// once every participant is done with it and a second has passed.
void push_memory() {
    const size_t participants = 3;
    const int pushes = 16;
    const size_t megabytes = 4;
    node_network nodes(participants + 1);
    for (size_t node = 0; node <= participants; ++node)
        if (!nodes.is_ready() || !nodes.start_node(node, {"--network", node_network::network})) {
            std::printf("push memory: could not start node %zu\n", node);
            return;
        }
    if (!wait_for([&] { return nodes.status(0).systems.size() == participants + 1; }, 30)) {
        std::printf("push memory: node 0 lists %zu systems\n", nodes.status(0).systems.size());
        return;
    }
    kelm::test::temp_dir sources;
    std::string bytes(megabytes << 20, '\0');
    uint32_t state = 1;
    for (char& byte : bytes) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    std::printf("%d pushes of %zu MiB from node 0 to nodes 1-%zu; MiB resident, of it anonymous, heap in use, heap "
                "free, node by node:\n",
                pushes, megabytes, participants);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    print_memory(nodes, "before");
    for (int push = 1; push <= pushes; ++push) {
        // A name of its own, so that the master's report tells this push from the last.
        const std::string path = sources.file("push-" + std::to_string(push) + ".bin");
        kelm::test::write_file(path, bytes);
        std::string line = "transfer " + path;
        for (size_t node = 1; node <= participants; ++node) line += " " + node_network::name(node);
        nodes.post(0, line);
        const bool ended = wait_for(
            [&] {
                const kelm::test::node_status master = nodes.status(0);
                if (master.transfer_file != path || master.transfer_running) return false;
                for (size_t node = 1; node <= participants; ++node)
                    if (nodes.status(node).incoming_transfer_id != 0) return false;
                return true;
            },
            120);
        std::string outcomes;
        for (const auto& [name, outcome] : nodes.status(0).outcomes)
            if (outcome != "done") outcomes += " " + name + " " + outcome;
        if (!ended || !outcomes.empty()) {
            std::printf("push %d %s:%s\n", push, ended ? "ended" : "did not end", outcomes.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        print_memory(nodes, "after push " + std::to_string(push));
    }
}

}  // namespace

// With case names given ("announcement", "latency", "idle", "idle_gui", "table", "push_memory"),
// only those run.
int main(int argc, char** argv) {
    const std::vector<std::string> chosen(argv + 1, argv + argc);
    const auto runs = [&](const std::string& name) {
        return chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end();
    };
    if (runs("announcement")) announcement_bytes();
    if (runs("latency")) command_latency();
    if (runs("idle")) idle_cpu(false);
    if (runs("idle_gui")) idle_cpu(true);
    if (runs("table")) table_shows_new_node();
    if (runs("push_memory")) push_memory();
    return 0;
}
