// The TCP link between nodes on loopback: message rate and latency through one client-server
// link, MB/s of file-transfer-sized commands beside raw TCP on the same loopback in the same run,
// and the idle CPU of a server holding 64 connections. Run it inside a network namespace
// (unshare -n, loopback up): every address is 127.0.0.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kelm/platform/socket.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/socket/tcp_server.h"

namespace {

using namespace kelm::socket;
using clock_type = std::chrono::steady_clock;
constexpr uint32_t loopback = 0x7F000001;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(clock_type::now().time_since_epoch()).count();
}

// A server and one connected client, as between two nodes.
struct link {
    tcp_server server{0};
    tcp_client client{"127.0.0.1", server.get_listening_port(), default_delimiter, "bench"};

    link() {
        // The agent keeps 100 per collection; a burst here must not be cut by the limit.
        server.set_max_received_messages(1 << 30);
        while (!client.is_connected() || server.get_num_clients() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Waits until count messages have been collected; calls seen(text) for each.
    template <typename callback>
    void take(size_t count, callback seen) {
        for (size_t taken = 0; taken < count;) {
            auto messages = server.take_received_messages();
            for (auto& message : messages) seen(message.text);
            taken += messages.size();
            if (messages.empty()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
};

void messages_per_second(benchmark::State& state) {
    link l;
    const size_t count = 20000;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = clock_type::now();
        for (size_t i = 0; i < count; ++i) l.client.send("message " + std::to_string(i));
        l.take(count, [](const std::string&) {});
        seconds += seconds_since(start);
    }
    state.counters["msgs_per_s"] = static_cast<double>(count * state.iterations()) / seconds;
}
BENCHMARK(messages_per_second)->Unit(benchmark::kMillisecond)->Iterations(3);

void one_message_latency(benchmark::State& state) {
    link l;
    std::vector<double> latencies_ms;
    for (auto _ : state) {
        l.client.send(std::to_string(now_us()));
        l.take(1, [&](const std::string& text) { latencies_ms.push_back((now_us() - std::stoll(text)) / 1000.0); });
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    state.counters["p50_ms"] = latencies_ms[latencies_ms.size() / 2];
    state.counters["p99_ms"] = latencies_ms[latencies_ms.size() * 99 / 100];
}
BENCHMARK(one_message_latency)->Unit(benchmark::kMillisecond)->Iterations(1000);

// A transfer packet as the agent sends it: two field blocks and 63000 payload bytes.
std::string transfer_packet(int index) {
    std::string payload(63000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 31 + index) & 0xFF);
    return kestrix_command::serialize(
        13, "<transfer_id>\n7\n</transfer_id>\n<packet_idx>\n" + std::to_string(index) + "\n</packet_idx>\n", payload);
}

// A bare loopback TCP connection: blocking sends from the caller, one reader thread per transfer.
class raw_tcp_link {
public:
    raw_tcp_link() {
        using namespace kelm::platform;
        const socket_handle listener = open_socket(socket_type::stream);
        bind_socket(listener, loopback, 0);
        listen_socket(listener, 4);
        uint32_t address = 0;
        uint16_t port = 0;
        get_local_address(listener, address, port);
        writer_ = open_socket(socket_type::stream);
        connect_socket(writer_, loopback, port, connect_timeout_ms);
        reader_ = accept_connection(listener);
        close_socket(listener);
    }
    ~raw_tcp_link() {
        kelm::platform::close_socket(reader_);
        kelm::platform::close_socket(writer_);
    }

    // Sends every buffer whole and returns once the reader has received the last byte.
    void transfer(const std::vector<std::string>& buffers) {
        size_t total = 0;
        for (const auto& buffer : buffers) total += buffer.size();
        std::thread drain([&] {
            std::vector<char> chunk(1 << 16);
            for (size_t got = 0; got < total;) {
                const int64_t n = kelm::platform::receive_stream(reader_, chunk.data(), chunk.size());
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
        });
        for (const auto& buffer : buffers)
            for (size_t sent = 0; sent < buffer.size();) {
                const int64_t n = kelm::platform::send_stream(writer_, buffer.data() + sent, buffer.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        drain.join();
    }

private:
    kelm::platform::socket_handle writer_;
    kelm::platform::socket_handle reader_;
};

// The agent's file push keeps at most 50 packets beyond the last acknowledged one in flight.
constexpr size_t packets_in_flight = 50;

// Sends the packets through the link as the agent's file push does, never more than
// packets_in_flight beyond the last one taken, while a second thread takes them as the receiving
// agent would (the raw reader's part). Returns the bytes taken once the last packet is.
double push_through_link(link& l, const std::vector<std::string>& packets) {
    std::atomic<size_t> taken{0};
    double taken_bytes = 0;
    std::thread taker([&] {
        l.take(packets.size(), [&](const std::string& text) {
            taken_bytes += static_cast<double>(text.size());
            ++taken;
        });
    });
    for (size_t i = 0; i < packets.size(); ++i) {
        while (i >= taken + packets_in_flight) std::this_thread::sleep_for(std::chrono::microseconds(50));
        l.client.send(packets[i]);
    }
    taker.join();
    return taken_bytes;
}

// The same packets, byte for byte, through the link and through raw TCP, in turns within each
// iteration: the ratio compares the two under the same load of the machine. Each transfer ends
// when the last message has been taken from the server (the last byte read, for raw TCP).
void payload_beside_raw_tcp(benchmark::State& state) {
    constexpr int packets_per_transfer = 1000;
    link l;
    raw_tcp_link raw;
    std::vector<std::string> packets;
    std::vector<std::string> framed;
    for (int i = 0; i < packets_per_transfer; ++i) {
        packets.push_back(transfer_packet(i));
        framed.push_back(packets.back() + default_delimiter);
    }
    double bytes = 0;
    for (const auto& packet : framed) bytes += static_cast<double>(packet.size());
    const double delimiter_bytes = static_cast<double>(packets.size() * std::string_view(default_delimiter).size());
    double link_seconds = 0;
    double raw_seconds = 0;
    std::clock_t link_cpu = 0;  // of every thread of the process, which a loaded machine does not inflate
    std::clock_t raw_cpu = 0;
    for (auto _ : state) {
        auto start = clock_type::now();
        std::clock_t cpu_start = std::clock();
        raw.transfer(framed);
        raw_cpu += std::clock() - cpu_start;
        raw_seconds += seconds_since(start);
        start = clock_type::now();
        cpu_start = std::clock();
        const double taken_bytes = push_through_link(l, packets);
        link_cpu += std::clock() - cpu_start;
        link_seconds += seconds_since(start);
        // Both sides must have moved the same bytes for the ratio to mean anything.
        if (taken_bytes + delimiter_bytes != bytes) state.SkipWithError("the link delivered other bytes than it was given");
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["link_MB_per_s"] = bytes * iterations / link_seconds / 1e6;
    state.counters["raw_MB_per_s"] = bytes * iterations / raw_seconds / 1e6;
    state.counters["link_to_raw"] = raw_seconds / link_seconds;
    state.counters["link_cpu_to_raw"] = static_cast<double>(link_cpu) / static_cast<double>(raw_cpu);
}
BENCHMARK(payload_beside_raw_tcp)->Unit(benchmark::kMillisecond)->Iterations(10);

// CPU of this process (the server and its event loops) while 64 idle connections are held by raw
// sockets that cost nothing themselves. Each comes from its own loopback address, as 64 nodes
// would: the server bounds the connections of one address.
void idle_server_with_64_clients(benchmark::State& state) {
    using namespace kelm::platform;
    tcp_server server(0);
    std::vector<socket_handle> peers;
    for (uint32_t i = 0; i < 64; ++i) {
        peers.push_back(open_socket(socket_type::stream));
        bind_socket(peers.back(), loopback + 1 + i, 0);
        connect_socket(peers.back(), loopback, static_cast<uint16_t>(server.get_listening_port()), connect_timeout_ms);
    }
    while (server.get_num_clients() < 64) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double cpu_share = 0;
    for (auto _ : state) {
        const std::clock_t cpu_start = std::clock();
        const auto start = clock_type::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu_share = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC / seconds_since(start);
    }
    state.counters["cpu_percent_of_one_core"] = cpu_share * 100;
    for (socket_handle peer : peers) close_socket(peer);
}
BENCHMARK(idle_server_with_64_clients)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
