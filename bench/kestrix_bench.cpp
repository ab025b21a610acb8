// The agent between nodes, in network namespaces on one bridge (run as root inside
// `unshare -n`): the bytes of one announcement datagram, the latency of a command from
// send_command_to_system on one node to its handler on another (p50, p99) beside ping's round
// trip on the same link, and the CPU that an idle node spends with 16 peers.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "tests/harness/node_network.h"

namespace {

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
        const std::string path = std::string(KESTRIX_FIXTURES_DIR) + "/machines/" + machine + ".json";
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

// Nanoseconds the process has run on a CPU (the first field of its schedstat).
double cpu_ns(uint32_t pid) {
    std::istringstream stat(kelm::test::read_file("/proc/" + std::to_string(pid) + "/schedstat"));
    double ns = 0;
    stat >> ns;
    return ns;
}

void idle_cpu() {
    const size_t peers = 16;
    node_network nodes(peers + 1);
    for (size_t node = 0; node <= peers; ++node)
        if (!nodes.is_ready() || !nodes.start_node(node, {"--network", node_network::network})) {
            std::printf("idle CPU: could not start node %zu\n", node);
            return;
        }
    if (!wait_for([&] { return nodes.status(0).systems.size() == peers + 1; }, 20)) {
        std::printf("idle CPU: node 0 lists %zu systems\n", nodes.status(0).systems.size());
        return;
    }
    const double seconds = 10;
    const double before = cpu_ns(nodes.pid(0));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = cpu_ns(nodes.pid(0)) - before;
    std::printf("idle node with %zu peers: %.2f %% of one core (headless program, over %.0f s)\n", peers,
                100.0 * used / (seconds * 1e9), seconds);
}

}  // namespace

int main() {
    announcement_bytes();
    command_latency();
    idle_cpu();
    return 0;
}
