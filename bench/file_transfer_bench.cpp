// A file pushed from one node to 1, 4 and 8 others over their agents' links, beside the same
// bytes sent by plain TCP (one socat stream per node at once, each written to a file and synced,
// as the transfer's participants do) on the same veth links, run after run, with the minimum,
// median and maximum of each and of their ratio; the CPU time (user and system) of the master,
// of the participants together and of all socat processes together; the master's peak memory;
// and the resident memory of the master and of one participant before the first push and after
// every push, which must come back rather than grow push by push. Each count's lines start with
// the machine's load average, which the figures depend on. Run as root inside `unshare -n`:
//
//   file_transfer_bench [--runs N (default 3)] [megabytes (default 64)] [node counts (default 1 4 8)]
//
// A push's time is the master's own, from the start of the transfer to its end, looked for every
// 5 ms by the node program; a plain copy's runs from the start of its senders to the end
// of its last receiver's sync.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/node_network.h"
#include "tests/harness/process_figures.h"
#include "tests/support/test_support.h"

namespace {

using kelm::test::node_network;
using clock_type = std::chrono::steady_clock;

constexpr int plain_port = 45000;

bool wait_for(const std::function<bool()>& done, int seconds) {
    const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (clock_type::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

uint64_t file_size(const std::string& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Bytes that do not compress or repeat, written in pieces.
bool write_source(const std::string& path, uint64_t size) {
    std::ofstream file(path, std::ios::binary);
    std::string piece(1 << 20, '\0');
    uint64_t state = 88172645463325252ull;
    for (uint64_t written = 0; written < size && file; written += piece.size()) {
        for (char& byte : piece) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            byte = static_cast<char>(state);
        }
        file.write(piece.data(), static_cast<std::streamsize>(std::min<uint64_t>(piece.size(), size - written)));
    }
    return static_cast<bool>(file);
}

// Pushes after the timed runs, so that the memory is seen over at least this many.
constexpr int memory_pushes = 5;

// A memory figure of a process in KiB: "VmHWM:" its peak resident size, "VmRSS:" its current one;
// -1 when it cannot be read.
long memory_kib(uint32_t pid, const std::string& field) {
    const std::optional<uint64_t> kib = kelm::test::status_value(pid, field);
    return kib ? static_cast<long>(*kib) : -1;
}

double cpu_seconds(uint32_t pid) {
    return static_cast<double>(kelm::test::cpu_ticks("/proc/" + std::to_string(pid))) / 100.0;
}

// The user and system time of this program's ended children (socat, through sh): fields 16 and
// 17 of its stat.
double children_cpu_seconds() {
    const std::string stat = "/proc/self/stat";
    return static_cast<double>(kelm::test::stat_number(stat, 16) + kelm::test::stat_number(stat, 17)) / 100.0;
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct run_figures {
    double push_seconds = -1;
    double plain_seconds = -1;
    double master_cpu = 0;
    double participants_cpu = 0;
    double plain_cpu = 0;
};

// Every receiver listens in its namespace; node 0 sends to all at once.
double plain_tcp_seconds(node_network& nodes, size_t count, const std::string& source) {
    std::vector<std::thread> receivers;
    for (size_t node = 1; node <= count; ++node)
        receivers.emplace_back([&nodes, node] {
            const std::string file = nodes.file_path(node, "plain.bin");
            nodes.run_in(node, {"sh", "-c",
                                "socat -u TCP-LISTEN:" + std::to_string(plain_port) + ",reuseaddr OPEN:" + file +
                                    ",creat,trunc && sync " + file});
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = clock_type::now();
    std::vector<std::thread> senders;
    for (size_t node = 1; node <= count; ++node)
        senders.emplace_back([&nodes, &source, node] {
            nodes.run_in(0, {"socat", "-u", "OPEN:" + source,
                             "TCP:" + node_network::address(node) + ":" + std::to_string(plain_port) +
                                 ",retry=50,interval=0.1"});
        });
    for (auto& sender : senders) sender.join();
    for (auto& receiver : receivers) receiver.join();
    const double seconds = seconds_since(start);
    for (size_t node = 1; node <= count; ++node) std::filesystem::remove(nodes.file_path(node, "plain.bin"));
    return seconds;
}

// The participants' copies go first, so that a push is done when they are whole again. The
// master's own figure, once its status shows it; -1 when the push did not finish.
double push_seconds(node_network& nodes, size_t count, const std::string& source, uint64_t size) {
    for (size_t node = 1; node <= count; ++node)
        std::filesystem::remove(nodes.file_path(node, "Imported Files/payload.bin"));
    const int64_t last_push_us = nodes.status(0).push_us;
    std::string line = "transfer " + source;
    for (size_t node = 1; node <= count; ++node) line += " " + node_network::name(node);
    nodes.post(0, line);
    int64_t push_us = -1;
    const bool done = wait_for(
        [&] {
            for (size_t node = 1; node <= count; ++node)
                if (file_size(nodes.file_path(node, "Imported Files/payload.bin")) != size) return false;
            push_us = nodes.status(0).push_us;
            return push_us != last_push_us;
        },
        3600);
    return done ? static_cast<double>(push_us) / 1e6 : -1;
}

run_figures timed_run(node_network& nodes, size_t count, const std::string& source, uint64_t size) {
    run_figures run;
    const double children_before = children_cpu_seconds();
    run.plain_seconds = plain_tcp_seconds(nodes, count, source);
    run.plain_cpu = children_cpu_seconds() - children_before;
    const double master_before = cpu_seconds(nodes.pid(0));
    double participants_before = 0;
    for (size_t node = 1; node <= count; ++node) participants_before += cpu_seconds(nodes.pid(node));
    run.push_seconds = push_seconds(nodes, count, source, size);
    run.master_cpu = cpu_seconds(nodes.pid(0)) - master_before;
    for (size_t node = 1; node <= count; ++node) run.participants_cpu += cpu_seconds(nodes.pid(node));
    run.participants_cpu -= participants_before;
    return run;
}

std::string min_median_max(std::vector<double> values, const char* format) {
    std::sort(values.begin(), values.end());
    char text[128];
    std::snprintf(text, sizeof text, (std::string(format) + " / " + format + " / " + format).c_str(), values.front(),
                  values[values.size() / 2], values.back());
    return text;
}

std::string resident_pair(node_network& nodes) {
    return std::to_string(memory_kib(nodes.pid(0), "VmRSS:")) + " / " + std::to_string(memory_kib(nodes.pid(1), "VmRSS:"));
}

void push(size_t count, const std::string& source, uint64_t size, int runs) {
    node_network nodes(count + 1);
    bool started = nodes.is_ready();
    for (size_t node = 0; started && node <= count; ++node)
        // Their log lines go to their folders, out of the figures.
        started = nodes.start_node(node, {"--network", node_network::network, "--output", nodes.file_path(node, "output")});
    if (!started || !wait_for([&] { return nodes.status(0).systems.size() == count + 1; }, 30)) {
        std::printf("%zu nodes: could not set up the namespaces (root inside unshare -n?)\n", count);
        return;
    }
    const double megabytes = static_cast<double>(size) * static_cast<double>(count) / 1e6;
    std::printf("%zu nodes, %.0f MB each, %d runs (load average %s)\n", count, static_cast<double>(size) / 1e6, runs,
                load_average().c_str());
    std::string memory = "before " + resident_pair(nodes);
    std::vector<double> push_rates, plain_rates, ratios;
    for (int run = 1; run <= runs; ++run) {
        const run_figures figures = timed_run(nodes, count, source, size);
        if (figures.push_seconds <= 0) {
            std::printf("  run %d: the push did not finish\n", run);
            return;
        }
        push_rates.push_back(megabytes / figures.push_seconds);
        plain_rates.push_back(megabytes / figures.plain_seconds);
        ratios.push_back(figures.plain_seconds / figures.push_seconds);
        memory += ", push " + std::to_string(run) + " " + resident_pair(nodes);
        std::printf("  run %d: push %.1f MB/s, plain TCP %.1f MB/s, ratio %.2f; CPU s: master %.2f, participants "
                    "%.2f, plain TCP %.2f (load average %s)\n",
                    run, push_rates.back(), plain_rates.back(), ratios.back(), figures.master_cpu,
                    figures.participants_cpu, figures.plain_cpu, load_average().c_str());
        std::fflush(stdout);
    }
    for (int again = runs + 1; again <= memory_pushes; ++again) {
        if (push_seconds(nodes, count, source, size) < 0) {
            memory += ", push " + std::to_string(again) + " did not finish";
            break;
        }
        memory += ", push " + std::to_string(again) + " " + resident_pair(nodes);
    }
    std::printf("  min / median / max: push %s MB/s, plain TCP %s MB/s, ratio %s\n",
                min_median_max(push_rates, "%.1f").c_str(), min_median_max(plain_rates, "%.1f").c_str(),
                min_median_max(ratios, "%.2f").c_str());
    std::printf("  master peak memory %ld KiB; resident KiB, master / node 1: %s\n", memory_kib(nodes.pid(0), "VmHWM:"),
                memory.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--runs") {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    const uint64_t megabytes = argc > first ? std::strtoull(argv[first], nullptr, 10) : 64;
    std::vector<size_t> counts;
    for (int i = first + 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty()) counts = {1, 4, 8};
    kelm::test::temp_dir dir;
    const std::string source = dir.file("payload.bin");
    const uint64_t size = megabytes << 20;
    if (!write_source(source, size)) {
        std::printf("could not write the %llu MiB source file\n", static_cast<unsigned long long>(megabytes));
        return 1;
    }
    for (const size_t count : counts) push(count, source, size, runs);
    return 0;
}
