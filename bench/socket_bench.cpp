// The TCP link between nodes on loopback: message rate through one client-server link; the
// latency of a ping-pong over two links, each side's consumer waiting on its server for the
// messages, beside a raw TCP ping-pong of a plain program (one reader thread handing to one
// consumer on each side); MB/s of file-transfer-sized commands beside raw TCP; and the idle CPU
// of a server holding 64 connections, over 10 s. Peers run in the same run, in turns.
// Each figure comes from 5 repetitions, reported as their minimum, median and maximum (run with
// --benchmark_report_aggregates_only=true for those alone). Run it inside a network namespace
// (unshare -n, loopback up): every address is 127.0.0.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <span>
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

// A bare loopback TCP connection: the writing end and the accepted reading end.
void connect_raw_pair(kelm::platform::socket_handle& writer, kelm::platform::socket_handle& reader) {
    using namespace kelm::platform;
    const socket_handle listener = open_socket(socket_type::stream);
    bind_socket(listener, loopback, 0);
    listen_socket(listener, 4);
    uint32_t address = 0;
    uint16_t port = 0;
    get_local_address(listener, address, port);
    writer = open_socket(socket_type::stream);
    connect_socket(writer, loopback, port, connect_timeout_ms);
    reader = accept_connection(listener);
    set_socket_non_blocking(reader, false);  // its reader thread waits for the bytes
    close_socket(listener);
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
            if (!server.wait_for_received_messages(1000)) continue;
            auto messages = server.take_received_messages();
            for (auto& message : messages) seen(message.text);
            taken += messages.size();
        }
    }
};

// Five runs of each figure, reported with their spread.
void with_spread(benchmark::internal::Benchmark* bench) {
    bench->Repetitions(5)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

double percentile(std::vector<double> values, size_t per_hundred) {
    std::sort(values.begin(), values.end());
    return values[values.size() * per_hundred / 100];
}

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
BENCHMARK(messages_per_second)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(with_spread);

// A ping-pong between two nodes over their two links: each side's consumer waits for the
// server's messages and answers over its own client. Every message carries its send time; the
// latency is the time until the other side's consumer holds it.
class link_ping_pong {
public:
    link_ping_pong() : answerer_([this] { answer(); }) {}
    ~link_ping_pong() {
        stop_ = true;
        there_.client.send("stop");
        answerer_.join();
    }

    void round(std::vector<double>& latencies_ms) {
        there_.client.send(std::to_string(now_us()));
        back_.take(1, [&](const std::string& text) { latencies_ms.push_back((now_us() - std::stoll(text)) / 1000.0); });
        latencies_ms.push_back(there_latency_ms_);
    }

private:
    void answer() {
        while (!stop_)
            there_.take(1, [&](const std::string& text) {
                if (text == "stop") return;
                there_latency_ms_ = (now_us() - std::stoll(text)) / 1000.0;
                back_.client.send(std::to_string(now_us()));
            });
    }

    link there_;
    link back_;
    std::atomic<bool> stop_{false};
    std::atomic<double> there_latency_ms_{0};  // written before the answer is sent, read after it is taken
    std::thread answerer_;
};

// The same as a plain program would have it over raw TCP: on each side one reader thread
// receives and hands each message to one consumer through a queue and a condition variable.
class raw_ping_pong {
public:
    raw_ping_pong() {
        connect_raw_pair(there_writer_, there_reader_);
        connect_raw_pair(back_writer_, back_reader_);
        threads_.emplace_back([this] { read(there_reader_, there_); });
        threads_.emplace_back([this] { read(back_reader_, back_); });
        threads_.emplace_back([this] { answer(); });
    }
    ~raw_ping_pong() {
        send_stamp(there_writer_, -1);
        for (auto handle : {there_writer_, back_writer_}) kelm::platform::shutdown_socket(handle);
        for (auto& thread : threads_) thread.join();
        for (auto handle : {there_writer_, there_reader_, back_writer_, back_reader_}) kelm::platform::close_socket(handle);
    }

    void round(std::vector<double>& latencies_ms) {
        send_stamp(there_writer_, now_us());
        latencies_ms.push_back((now_us() - back_.take()) / 1000.0);
        latencies_ms.push_back(there_latency_ms_);
    }

private:
    struct hand_off {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<int64_t> stamps;

        void put(int64_t stamp) {
            {
                std::lock_guard lock(mutex);
                stamps.push_back(stamp);
            }
            arrived.notify_one();
        }
        int64_t take() {
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return !stamps.empty(); });
            const int64_t stamp = stamps.front();
            stamps.pop_front();
            return stamp;
        }
    };

    static void send_stamp(kelm::platform::socket_handle handle, int64_t stamp) {
        kelm::platform::send_stream(handle, &stamp, sizeof(stamp));
    }
    // Stamps are 8 bytes; a short read keeps its part for the next.
    static void read(kelm::platform::socket_handle handle, hand_off& to) {
        char bytes[sizeof(int64_t)];
        size_t have = 0;
        for (;;) {
            const int64_t got = kelm::platform::receive_stream(handle, bytes + have, sizeof(bytes) - have);
            if (got <= 0) return;
            have += static_cast<size_t>(got);
            if (have < sizeof(bytes)) continue;
            int64_t stamp = 0;
            std::memcpy(&stamp, bytes, sizeof(stamp));
            have = 0;
            to.put(stamp);
            if (stamp < 0) return;
        }
    }
    void answer() {
        for (int64_t stamp; (stamp = there_.take()) >= 0;) {
            there_latency_ms_ = (now_us() - stamp) / 1000.0;
            send_stamp(back_writer_, now_us());
        }
    }

    kelm::platform::socket_handle there_writer_, there_reader_, back_writer_, back_reader_;
    hand_off there_;
    hand_off back_;
    std::atomic<double> there_latency_ms_{0};
    std::vector<std::thread> threads_;
};

// Both ping-pongs in turns of 20 rounds (about a millisecond), so that both meet the same load of
// the machine: a stall of a loaded machine lasts longer than a turn and holds up both sides.
void ping_pong_latency_beside_raw_tcp(benchmark::State& state) {
    link_ping_pong link_side;
    raw_ping_pong raw_side;
    std::vector<double> link_ms;
    std::vector<double> raw_ms;
    for (auto _ : state)
        for (int turn = 0; turn < 100; ++turn)
            for (int i = 0; i < 20; ++i) {
                if (turn % 2 == 0) link_side.round(link_ms);
                else raw_side.round(raw_ms);
            }
    state.counters["link_p50_ms"] = percentile(link_ms, 50);
    state.counters["link_p99_ms"] = percentile(link_ms, 99);
    state.counters["raw_p50_ms"] = percentile(raw_ms, 50);
    state.counters["raw_p99_ms"] = percentile(raw_ms, 99);
    state.counters["p99_link_to_raw"] = percentile(link_ms, 99) / percentile(raw_ms, 99);
}
BENCHMARK(ping_pong_latency_beside_raw_tcp)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(with_spread);

// A transfer packet as the agent sends it: two field blocks and 63000 payload bytes.
std::string transfer_packet(int index) {
    std::string payload(63000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 31 + index) & 0xFF);
    return kestrix_command::serialize(
        13, "<transfer_id>\n7\n</transfer_id>\n<packet_idx>\n" + std::to_string(index) + "\n</packet_idx>\n", payload);
}

// A bare loopback TCP connection: blocking sends from the caller, one reader thread for its life.
class raw_tcp_link {
public:
    raw_tcp_link() {
        connect_raw_pair(writer_, reader_);
        reader_thread_ = std::thread([this] { drain(); });
    }
    ~raw_tcp_link() {
        kelm::platform::shutdown_socket(writer_);
        reader_thread_.join();
        kelm::platform::close_socket(reader_);
        kelm::platform::close_socket(writer_);
    }

    // Sends every buffer whole and returns once the reader has received the last byte.
    void transfer(std::span<const std::string> buffers) {
        for (const auto& buffer : buffers) {
            expected_ += buffer.size();
            for (size_t sent = 0; sent < buffer.size();) {
                const int64_t n = kelm::platform::send_stream(writer_, buffer.data() + sent, buffer.size() - sent);
                if (n <= 0) return;
                sent += static_cast<size_t>(n);
            }
        }
        for (size_t got; (got = received_) < expected_;) received_.wait(got);
    }

private:
    void drain() {
        std::vector<char> chunk(1 << 16);
        for (int64_t n; (n = kelm::platform::receive_stream(reader_, chunk.data(), chunk.size())) > 0;) {
            received_ += static_cast<size_t>(n);
            received_.notify_one();
        }
    }

    kelm::platform::socket_handle writer_;
    kelm::platform::socket_handle reader_;
    size_t expected_ = 0;
    std::atomic<size_t> received_{0};
    std::thread reader_thread_;
};

// Takes a link's messages on a thread of its own for its life, as the receiving agent would (the
// raw reader's part), counting them and their bytes.
class link_taker {
public:
    explicit link_taker(link& l) : link_(l), thread_([this] { take(); }) {}
    ~link_taker() {
        stop_ = true;
        thread_.join();
    }

    std::atomic<size_t> taken{0};
    std::atomic<size_t> taken_bytes{0};  // counted before the messages that hold them

private:
    void take() {
        while (!stop_) {
            if (!link_.server.wait_for_received_messages(100)) continue;
            for (const auto& message : link_.server.take_received_messages()) {
                taken_bytes += message.text.size();
                ++taken;
            }
            taken.notify_one();
        }
    }

    link& link_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The agent's file push keeps at most 50 packets beyond the last acknowledged one in flight.
constexpr size_t packets_in_flight = 50;

// Sends the packets through the link as the agent's file push does, never more than
// packets_in_flight beyond the last one taken. Each packet is handed over as the agent hands over
// the text it has just made. Returns the bytes taken once the last packet is.
size_t push_through_link(link& l, link_taker& taker, std::vector<std::string> packets) {
    const size_t taken_before = taker.taken;
    const size_t bytes_before = taker.taken_bytes;
    for (size_t i = 0; i < packets.size(); ++i) {
        while (taken_before + i >= taker.taken + packets_in_flight)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        l.client.send(std::move(packets[i]));
    }
    for (size_t taken; (taken = taker.taken) < taken_before + packets.size();) taker.taken.wait(taken);
    return taker.taken_bytes - bytes_before;
}

// The same packets, byte for byte, through the link and through raw TCP, in turns of 100 packets
// (a few milliseconds) within each iteration: the ratio compares the two under the same load of
// the machine. Each turn ends when its last message has been taken from the server (the last byte
// read, for raw TCP).
void payload_beside_raw_tcp(benchmark::State& state) {
    constexpr int packets_per_transfer = 1000;
    constexpr size_t packets_per_turn = 100;
    link l;
    link_taker taker(l);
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
        double taken_bytes = 0;
        for (size_t first = 0; first < packets.size(); first += packets_per_turn) {
            auto start = clock_type::now();
            std::clock_t cpu_start = std::clock();
            raw.transfer(std::span(framed).subspan(first, packets_per_turn));
            raw_cpu += std::clock() - cpu_start;
            raw_seconds += seconds_since(start);
            std::vector<std::string> turn(packets.begin() + first, packets.begin() + first + packets_per_turn);
            start = clock_type::now();
            cpu_start = std::clock();
            taken_bytes += static_cast<double>(push_through_link(l, taker, std::move(turn)));
            link_cpu += std::clock() - cpu_start;
            link_seconds += seconds_since(start);
        }
        // Both sides must have moved the same bytes for the ratio to mean anything.
        if (taken_bytes + delimiter_bytes != bytes) state.SkipWithError("the link delivered other bytes than it was given");
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["link_MB_per_s"] = bytes * iterations / link_seconds / 1e6;
    state.counters["raw_MB_per_s"] = bytes * iterations / raw_seconds / 1e6;
    state.counters["link_to_raw"] = raw_seconds / link_seconds;
    state.counters["link_cpu_to_raw"] = static_cast<double>(link_cpu) / static_cast<double>(raw_cpu);
}
BENCHMARK(payload_beside_raw_tcp)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(with_spread);

// CPU time in ns of this process's threads of the given names, as the scheduler counts it.
uint64_t threads_cpu_ns(std::initializer_list<std::string_view> names) {
    uint64_t total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        uint64_t ns = 0;
        if (std::find(names.begin(), names.end(), name) != names.end() && std::ifstream(task.path() / "schedstat") >> ns)
            total += ns;
    }
    return total;
}

// CPU of the server (its thread and the event loop that reads its connections) and of the whole
// process (with the log thread's rounds) while 64 idle connections are held by raw sockets that
// cost nothing themselves, over 10 s. Each comes from its own loopback address, as 64 nodes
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
    double process_share = 0;
    double server_share = 0;
    for (auto _ : state) {
        const std::clock_t cpu_start = std::clock();
        const uint64_t server_start = threads_cpu_ns({"tcp_server", "socket_events"});
        const auto start = clock_type::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double seconds = seconds_since(start);
        server_share = static_cast<double>(threads_cpu_ns({"tcp_server", "socket_events"}) - server_start) / 1e9 / seconds;
        process_share = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC / seconds;
    }
    state.counters["server_cpu_percent_of_one_core"] = server_share * 100;
    state.counters["process_cpu_percent_of_one_core"] = process_share * 100;
    for (socket_handle peer : peers) close_socket(peer);
}
BENCHMARK(idle_server_with_64_clients)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(with_spread);

}  // namespace

BENCHMARK_MAIN();
