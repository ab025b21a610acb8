// A file pushed from one node to 1, 4 and 8 others over their agents' links, beside the same
// bytes pushed by plain TCP (one socat stream per node at once, each written to a file and synced,
// as the transfer's participants do) on the same veth links in the same run; the master's peak
// memory; and the resident memory of the master and of one participant before the first push and
// after each of four more, which must come back rather than grow push by push. Run as root inside
// `unshare -n`:
//
//   file_transfer_bench [megabytes (default 64)] [node counts (default 1 4 8)]
//
// The transfer's time runs from the command to the master's end and includes up to 0.2 s of the
// node program's polling.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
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

constexpr int repeated_pushes = 4;

// A memory figure of a process in KiB: "VmHWM:" its peak resident size, "VmRSS:" its current one;
// -1 when it cannot be read.
long memory_kib(uint32_t pid, const std::string& field) {
    const std::optional<uint64_t> kib = kelm::test::status_value(pid, field);
    return kib ? static_cast<long>(*kib) : -1;
}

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
    return seconds_since(start);
}

// The participants' copies go first, so that a push is done when they are whole again.
double transfer_seconds(node_network& nodes, size_t count, const std::string& source, uint64_t size) {
    for (size_t node = 1; node <= count; ++node)
        std::filesystem::remove(nodes.file_path(node, "Imported Files/payload.bin"));
    std::string line = "transfer " + source;
    for (size_t node = 1; node <= count; ++node) line += " " + node_network::name(node);
    const auto start = clock_type::now();
    nodes.post(0, line);
    const bool done = wait_for(
        [&] {
            for (size_t node = 1; node <= count; ++node)
                if (file_size(nodes.file_path(node, "Imported Files/payload.bin")) != size) return false;
            return !nodes.status(0).transfer_running;
        },
        3600);
    return done ? seconds_since(start) : -1;
}

void push(size_t count, const std::string& source, uint64_t size) {
    node_network nodes(count + 1);
    bool started = nodes.is_ready();
    for (size_t node = 0; started && node <= count; ++node)
        started = nodes.start_node(node, {"--network", node_network::network});
    if (!started || !wait_for([&] { return nodes.status(0).systems.size() == count + 1; }, 30)) {
        std::printf("%zu nodes: could not set up the namespaces (root inside unshare -n?)\n", count);
        return;
    }
    const long master_before = memory_kib(nodes.pid(0), "VmRSS:");
    const long participant_before = memory_kib(nodes.pid(1), "VmRSS:");
    const double plain = plain_tcp_seconds(nodes, count, source);
    for (size_t node = 1; node <= count; ++node) std::filesystem::remove(nodes.file_path(node, "plain.bin"));
    const double transfer = transfer_seconds(nodes, count, source, size);
    const double megabytes = static_cast<double>(size) * static_cast<double>(count) / 1e6;
    if (transfer < 0) {
        std::printf("%zu nodes: the transfer did not finish\n", count);
        return;
    }
    std::printf("%zu nodes, %.0f MB each: transfer %.1f MB/s, plain TCP %.1f MB/s, ratio %.2f; master peak "
                "memory %ld KiB\n",
                count, static_cast<double>(size) / 1e6, megabytes / transfer, megabytes / plain, plain / transfer,
                memory_kib(nodes.pid(0), "VmHWM:"));
    std::printf("  resident KiB, master / node 1: before %ld / %ld, after push 1 %ld / %ld", master_before,
                participant_before, memory_kib(nodes.pid(0), "VmRSS:"), memory_kib(nodes.pid(1), "VmRSS:"));
    for (int again = 2; again <= repeated_pushes + 1; ++again) {
        if (transfer_seconds(nodes, count, source, size) < 0) {
            std::printf(", push %d did not finish", again);
            break;
        }
        std::printf(", %d %ld / %ld", again, memory_kib(nodes.pid(0), "VmRSS:"), memory_kib(nodes.pid(1), "VmRSS:"));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    std::vector<size_t> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty()) counts = {1, 4, 8};
    kelm::test::temp_dir dir;
    const std::string source = dir.file("payload.bin");
    const uint64_t size = megabytes << 20;
    if (!write_source(source, size)) {
        std::printf("could not write the %llu MiB source file\n", static_cast<unsigned long long>(megabytes));
        return 1;
    }
    for (const size_t count : counts) push(count, source, size);
    return 0;
}
