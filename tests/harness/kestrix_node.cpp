// A node of the multi-node tests: the agent headless, with the computer name it is given, in the
// network namespace it is started in. It reports its table of systems in the file "status" of
// its working folder every 100 ms, with the bytes its heap has in use and holds free and how long
// its last push ran, and takes commands to send from the file "inbox":
//   send <system> <type> <value...>
//   stamps <system> <count>      count commands 18, 10 ms apart, each carrying its send time
//   set-mosaic <system> <columns>x<rows> <order>   a 1920x1080 60 Hz layout, sent as the Mosaic
//                                window sends it; the order is comma-separated display indices
//   identify <system> <0|1>      hides or shows identification overlays on the system's displays
//                                for the layout it reports, as the Mosaic window asks for them
//   transfer <path> <system...>  sends the file to the systems
//   quit                         ends the node as the program ends, the agent stopped and deleted
// With --latencies FILE it appends, for each command 18 it carries out, the microseconds since
// the time the command carries (the clock is the machine's monotonic one, shared by namespaces).
// With --owner PID it ends once that process has ended, so that no node outlives its test.
// With --slow-disk MS each write of a received file, and its close, takes MS longer.
// With --send it is no node but a bare peer that sends one command to a host and ends.
// With --listen it is no node but a listener on the discovery port that appends, for each
// announcement, the sender's address and its arrival (the kernel's stamp, in the agents' ms) to
// the file "announcements".
// With --hostile NAMES it is no node but a hostile host (hostile_host.h) against the nodes of
// those comma-separated names at the first addresses of its network; --from ADDRESSES lists the
// further addresses of its interface that it announces and floods from.
//
// With --peers LIST it admits only those peers, as the configuration's peer list does.
// With --output FILE what it prints goes to the end of that file, out of a long run's own report.
//
//   kestrix_node --name NAME [--network DOTTED_NETWORK] [--broadcast] [--latencies FILE] [--owner PID]
//                [--slow-disk MS] [--listen | --hostile NAMES [--from ADDRESSES]] [--peers LIST] [--output FILE]
//   kestrix_node --send HOST TYPE VALUE

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kelm/log_manager.h"
#include "kelm/socket/adapters.h"
#include "kelm/timing/clock.h"
#include "tests/harness/delayed_file_stream.h"
#include "tests/harness/hostile_host.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/platform/memory.h"
#include "kelm/platform/process.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/socket/tcp_client_garbage_collector.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"

namespace {

using kelm::socket::kestrix;

struct node_options {
    std::string name;
    uint32_t network_id = 0;
    bool broadcast = false;
    std::string latencies;
    uint32_t owner = 0;
    int32_t slow_disk_ms = 0;
    bool listen = false;
    std::string hostile_names;
    std::string hostile_addresses;  // its addresses besides the first
    std::string peers;  // the configuration's peer list
};

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The node's last push, from its start to the master's end; its end is looked for every 5 ms,
// so that a benchmark's figure is the push's and not the status period's.
struct push_clock {
    std::optional<std::chrono::steady_clock::time_point> started;
    int64_t last_push_us = -1;  // -1 before the first push has ended

    bool is_timing() const { return started.has_value(); }
    void look(kestrix& agent) {
        if (!started) return;
        std::lock_guard lock(agent.mutex_);
        if (agent.transfer_running_) return;
        last_push_us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *started).count();
        started.reset();
    }
};

push_clock push_timing;

void send_to(kestrix& agent, const std::string& system, int32_t type, const std::string& value) {
    std::lock_guard lock(agent.mutex_);
    const auto target = agent.systems_.find(system);
    if (target != agent.systems_.end()) agent.send_command_to_system(target->second, type, value, {});
}

bool write_status(kestrix& agent) {
    std::ostringstream text;
    text << "pid " << kelm::platform::process_id() << "\n";
    // Every arena's, and the blocks glibc mapped on their own.
    const struct mallinfo2 heap = ::mallinfo2();
    text << "heap " << heap.uordblks + heap.hblkhd << " " << heap.fordblks << "\n";
    {
        std::lock_guard lock(agent.mutex_);
        text << "self " << agent.self_.name << " " << agent.self_.ip << "\n";
        for (const auto& [name, system] : agent.systems_)
            text << "system " << name << " " << system.ip << " " << system.target_args << "\n";
        for (const auto& [name, system] : agent.systems_)
            text << "target " << name << " " << system.auto_run_target << " " << system.auto_run_target_timeout << " "
                 << system.quit_target_timeout << "\n";
        for (const auto& [name, system] : agent.systems_)
            text << "mosaic " << name << " " << system.current_mosaic.topo_cols << "x"
                 << system.current_mosaic.topo_rows << " " << system.current_mosaic.enabled << " "
                 << kelm::string_utils::join_numbers(system.current_mosaic.display_order) << "\n";
        text << "transfer " << agent.transfer_running_ << " " << agent.outgoing_transfer_.status_text << "\n";
        text << "transfer-file " << agent.transfer_file_path_ << "\n";
        for (const auto& [name, outcome] : agent.transfer_outcomes_) text << "outcome " << name << " " << outcome << "\n";
        text << "incoming " << agent.incoming_transfer_.transfer_id << " " << agent.incoming_transfer_.byte_count << "\n";
    }
    text << "push-us " << push_timing.last_push_us << "\n";
    std::ofstream status("status.tmp");
    status << text.str();
    status.close();
    if (status && kelm::system::move_file("status.tmp", "status")) return true;
    // Said aloud: a chaos run would otherwise see only that the node has gone.
    std::cerr << "node " << kelm::platform::process_id() << " ends: its status could not be written ("
              << std::strerror(errno) << ")" << std::endl;
    return false;
}

// The rest of a "set-mosaic" line: "<columns>x<rows> <order>".
void set_mosaic_on(kestrix& agent, const std::string& system, std::istream& words) {
    kelm::system::basic_mosaic_data layout;
    layout.display_w = 1920;
    layout.display_h = 1080;
    layout.refresh_rate_mHz = 60000;
    char times = 0;
    std::string order;
    words >> layout.topo_cols >> times >> layout.topo_rows >> order;
    for (const auto& index : kelm::string_utils::split(order, ','))
        layout.display_order.push_back(static_cast<uint32_t>(std::stoul(index)));
    agent.get_mosaic_control().remote_set_mosaic(system, layout);
}

// The rest of an "identify" line: "<0|1>".
void identify_on(kestrix& agent, const std::string& system, std::istream& words) {
    int show = 0;
    words >> show;
    kelm::system::mosaic_control& control = agent.get_mosaic_control();
    control.remote_identify(system, kelm::system::make_displays_ident_data(show != 0, control.get_remote_mosaic(system),
                                                                           control.get_remote_displays(system)));
}

// "transfer <path> <system...>"
void send_file(kestrix& agent, const std::string& line) {
    std::istringstream words(line);
    std::string path;
    std::string word;
    words >> word >> path;
    std::lock_guard lock(agent.mutex_);
    agent.settings_.selected_systems.clear();
    while (words >> word) agent.settings_.selected_systems.insert(word);
    agent.transfer_file_path_ = path;
    const auto start = std::chrono::steady_clock::now();
    agent.start_file_transfer();
    if (agent.transfer_running_) push_timing.started = start;
}

// False once a line asks the node to end.
bool send_from_inbox(kestrix& agent) {
    // Checked first: moving a missing file is a WARNING in the node's log every 100 ms.
    if (!kelm::system::file_exists("inbox") || !kelm::system::move_file("inbox", "inbox.taken")) return true;
    std::ifstream inbox("inbox.taken");
    std::string line;
    bool goes_on = true;
    while (std::getline(inbox, line)) {
        std::istringstream words(line);
        std::string verb;
        std::string system;
        words >> verb >> system;
        goes_on &= verb != "quit";
        if (verb == "set-mosaic") {
            set_mosaic_on(agent, system, words);
            continue;
        }
        if (verb == "identify") {
            identify_on(agent, system, words);
            continue;
        }
        int32_t number = -1;
        words >> number >> std::ws;
        std::string value;
        std::getline(words, value);
        if (verb == "send") send_to(agent, system, number, value);
        if (verb == "transfer") send_file(agent, line);
        for (int32_t stamp = 0; verb == "stamps" && stamp < number; ++stamp) {
            send_to(agent, system, kelm::socket::command_set_target_arguments, std::to_string(now_us()));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    kelm::system::delete_file("inbox.taken");
    return goes_on;
}

// Whether the test that owns the node is still there. A look that fails for want of a descriptor
// is no end of it.
bool owner_is_there(const node_options& options) {
    return options.owner == 0 || !kelm::platform::wait_for_process_exit(options.owner, std::chrono::milliseconds(0));
}

int run_node(const node_options& options) {
    kelm::socket::kestrix_environment environment;
    environment.computer_name = [name = options.name] { return name; };
    if (options.slow_disk_ms > 0)
        environment.make_received_file_stream = [delay = options.slow_disk_ms] {
            return std::make_unique<kelm::test::delayed_file_stream>(
                [delay] { std::this_thread::sleep_for(std::chrono::milliseconds(delay)); });
        };
    kestrix agent(environment);
    agent.set_network_id(options.network_id);
    agent.settings_.kx_use_multicast_ui_state = !options.broadcast;
    agent.settings_.kx_peers = options.peers;
    std::ofstream latencies;
    std::unique_ptr<kelm::signal<>::token> recorder;
    if (!options.latencies.empty()) {
        latencies.open(options.latencies, std::ios::app);
        // Emitted by the agent thread right after the handler, under the agent mutex.
        recorder = agent.configuration_changed_.connect(
            [&] { latencies << now_us() - std::atoll(agent.self_.target_args.c_str()) << std::endl; });
    }
    agent.start();
    // Ends when its folder or its owner goes, or when asked.
    constexpr auto status_period = std::chrono::milliseconds(100);
    auto next_status = std::chrono::steady_clock::now();
    while (true) {
        if (std::chrono::steady_clock::now() >= next_status) {
            if (!write_status(agent) || !owner_is_there(options) || !send_from_inbox(agent)) break;
            next_status = std::chrono::steady_clock::now() + status_period;
        }
        push_timing.look(agent);
        if (push_timing.is_timing()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        else std::this_thread::sleep_until(next_status);
    }
    return 0;
}

int send_one_command(const std::string& host, int32_t type, const std::string& value) {
    kelm::socket::tcp_client link(host, kelm::socket::kestrix_tcp_port, kelm::socket::default_delimiter, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!link.is_connected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    link.send(kelm::socket::kestrix_command::serialize(type, value, {}));
    while (link.get_num_outgoing_messages() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return link.is_connected() ? 0 : 1;
}

// Whether the node should go on: its folder and its owner are there.
bool keeps_running(const node_options& options) {
    std::ofstream("status") << "pid " << kelm::platform::process_id() << "\n";
    return kelm::system::file_exists("status") && owner_is_there(options);
}

// A socket on the discovery port that has the kernel stamp each datagram with its arrival.
int open_stamping_socket() {
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(kelm::socket::kestrix_ports{}.discovery));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (handle < 0) return -1;
    if (setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        setsockopt(handle, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0 &&
        bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return handle;
    close(handle);
    return -1;
}

// One waiting datagram's sender and arrival on the agents' clock (get_time_ms); false when none
// waits. The kernel's stamp, not the time this program reads it: a turn of the listener held up on
// a loaded machine, or by its own file writes, must not show as a node's silence.
bool receive_stamped(int handle, std::string& sender, uint64_t& arrival_ms) {
    char datagram[65536];
    iovec part{datagram, sizeof datagram};
    sockaddr_in from{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(handle, &message, 0) < 0) return false;
    char address[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
    sender = address;
    // The stamp is on the real-time clock; the agents' clock is the boot-time one.
    int64_t age_ms = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            age_ms = kelm::platform::unix_ms_now() - (static_cast<int64_t>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
        }
    arrival_ms = kelm::get_time_ms() - static_cast<uint64_t>(std::max<int64_t>(age_ms, 0));
    return true;
}

int run_listener(const node_options& options) {
    const int handle = open_stamping_socket();
    if (handle < 0) {
        std::cerr << "the listener could not bind the discovery port: " << std::strerror(errno) << std::endl;
        return 1;
    }
    std::ofstream log("announcements", std::ios::app);
    uint64_t checked_at = 0;
    while (true) {
        std::string sender;
        uint64_t arrival_ms = 0;
        if (receive_stamped(handle, sender, arrival_ms)) {
            log << sender << " " << arrival_ms << std::endl;
            continue;
        }
        if (kelm::get_time_ms() - checked_at > 100) {
            if (!keeps_running(options)) break;
            checked_at = kelm::get_time_ms();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(handle);
    return 0;
}

// The nodes' addresses: the first addresses of the own address's /24 network, one per name.
std::vector<std::string> node_addresses(const std::string& own, size_t count) {
    std::vector<std::string> addresses;
    for (size_t node = 0; node < count; ++node)
        addresses.push_back(own.substr(0, own.rfind('.') + 1) + std::to_string(node + 1));
    return addresses;
}

int run_hostile(const node_options& options) {
    std::vector<std::string> names = kelm::string_utils::split(options.hostile_names, ',');
    kelm::socket::Socket::Adapter own;
    kelm::socket::network_adapter_manager::instance().get_default_adapter(own);
    std::vector<std::string> targets = node_addresses(own.ip_address, names.size());
    kelm::test::hostile_host host(std::move(names), std::move(targets), own.ip_address,
                                  kelm::string_utils::split(options.hostile_addresses, ','));
    for (uint64_t turn = 0;; ++turn) {
        if (turn % 5 == 0 && !keeps_running(options)) return 0;
        host.turn();
        std::this_thread::sleep_for(std::chrono::milliseconds(kelm::test::hostile_host::turn_ms));
    }
}

void print_to(const std::string& path) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) return;
    ::dup2(file, STDOUT_FILENO);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
}

}  // namespace

int main(int argc, char** argv) {
    // As the kestrix program: what a push passes through the heap goes back at its end.
    kelm::platform::use_one_heap();
    kelm::system::make_directories("./logs/");
    kelm::log_manager::set_log_folder("./logs/");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 4 && arguments[0] == "--send")
        return send_one_command(arguments[1], std::stoi(arguments[2]), arguments[3]);
    node_options options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--name" && i + 1 < arguments.size()) options.name = arguments[++i];
        else if (arguments[i] == "--network" && i + 1 < arguments.size())
            options.network_id = kelm::socket::ipv4_from_string(arguments[++i]);
        else if (arguments[i] == "--owner" && i + 1 < arguments.size())
            options.owner = static_cast<uint32_t>(std::stoul(arguments[++i]));
        else if (arguments[i] == "--latencies" && i + 1 < arguments.size())
            options.latencies = arguments[++i];
        else if (arguments[i] == "--peers" && i + 1 < arguments.size())
            options.peers = arguments[++i];
        else if (arguments[i] == "--broadcast")
            options.broadcast = true;
        else if (arguments[i] == "--slow-disk" && i + 1 < arguments.size())
            options.slow_disk_ms = std::stoi(arguments[++i]);
        else if (arguments[i] == "--listen")
            options.listen = true;
        else if (arguments[i] == "--hostile" && i + 1 < arguments.size())
            options.hostile_names = arguments[++i];
        else if (arguments[i] == "--from" && i + 1 < arguments.size())
            options.hostile_addresses = arguments[++i];
        else if (arguments[i] == "--output" && i + 1 < arguments.size())
            print_to(arguments[++i]);
    }
    int result = 2;
    if (options.listen) result = run_listener(options);
    else if (!options.hostile_names.empty()) result = run_hostile(options);
    else if (!options.name.empty()) result = run_node(options);
    // As the GUI run ends: the links the agent retired go after the agent.
    kelm::socket::tcp_client_garbage_collector::delete_instance();
    kelm::log_manager::instance().stop();
    return result;
}
