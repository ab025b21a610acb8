/*
 * Puts made-up traffic on the test LAN in turns paced by the caller: forged broadcast
 * announcements, a few links full of meaningless bytes, and many connections that each carry only
 * part of a command. The constructor binds one datagram socket per source address and lays out the
 * partial connections without opening them; the turns open, feed, drop and reopen them. Source
 * index 0 is the host's own address, which forges names, and the higher indexes belong to the
 * other addresses. A handle of -1 means no socket throughout, and the turn counter sets the rhythm
 * of the announcements and the garbage.
 */
#include "tests/harness/hostile_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "kelm/platform/host.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/kestrix_environment.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/socket.h"
#include "kelm/socket/system_info.h"

namespace kelm::test {
namespace {

constexpr size_t connections_per_address = 8;
// 1000 / 20 = 50 turns.
constexpr uint64_t turns_per_second = 1000 / hostile_host::turn_ms;

sockaddr_in endpoint(const std::string& address, int32_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

// Port 0 leaves the port to the kernel, so only the source address is fixed.
bool bind_to(int handle, const std::string& address) {
    const sockaddr_in local = endpoint(address, 0);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

// The broadcast address of the /24 network the address is in.
std::string broadcast_of(const std::string& address) { return address.substr(0, address.rfind('.')) + ".255"; }

}  // namespace

hostile_host::hostile_host(std::vector<std::string> names, std::vector<std::string> targets, std::string own,
                           std::vector<std::string> others)
    : names_(std::move(names)), targets_(std::move(targets)), random_state_(platform::process_id()) {
    sources_.push_back(std::move(own));
    sources_.insert(sources_.end(), others.begin(), others.end());
    for (const std::string& source : sources_) {
        const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // Without SO_BROADCAST the kernel refuses a datagram sent to a broadcast address.
        if (handle >= 0 && (setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 || !bind_to(handle, source))) {
            ::close(handle);
            // The placeholder keeps announcers_ and sources_ aligned by index; announce() skips
            // it.
            announcers_.push_back(-1);
            continue;
        }
        announcers_.push_back(handle);
    }
    // Starts at 1 to leave out the host's own address. With 40 other addresses and 10 targets this
    // makes 40 * 10 * 8 = 3200 entries.
    for (size_t source = 1; source < sources_.size(); ++source)
        for (size_t target = 0; target < targets_.size(); ++target)
            for (size_t copy = 0; copy < connections_per_address; ++copy) trickles_.push_back({-1, source, target, 0});
    command_start_ = socket::kestrix_command::serialize(socket::command_set_target_arguments, "-fullscreen", {}) +
                     socket::default_delimiter;
    // The nodes read a known peer's connection once this much has arrived.
    below_low_water_ = socket::kestrix_command::serialize(0, {}, {}).size() + std::strlen(socket::default_delimiter) - 1;
}

hostile_host::~hostile_host() {
    for (const int handle : announcers_)
        if (handle >= 0) ::close(handle);
    for (const trickle& connection : trickles_)
        if (connection.handle >= 0) ::close(connection.handle);
}

// A linear congruential generator that wraps at 32 bits. The low bits of such a state repeat
// quickly, so the upper 16 are returned: 0 to 65535.
uint32_t hostile_host::next_random() {
    random_state_ = random_state_ * 1103515245u + 12345u;
    return random_state_ >> 16;
}

void hostile_host::turn() {
    forge_announcements();
    flood_with_garbage();
    trickle_partial_commands();
    ++turn_;
}

void hostile_host::announce(const std::string& name, size_t source) {
    if (announcers_[source] < 0) return;
    socket::system_info forged;
    forged.ip = sources_[source];
    forged.name = name;
    std::ostringstream text;
    socket::write_system_info(text, forged);
    const std::string datagram = socket::kestrix_command::serialize(socket::command_announce, text.str(), {});
    const sockaddr_in to = endpoint(broadcast_of(sources_[source]), socket::kestrix_ports{}.discovery);
    ::sendto(announcers_[source], datagram.data(), datagram.size(), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void hostile_host::forge_announcements() {
    // Every 60 ms. As 3 and 50 share no factor, all 50 names come round in 150 turns, or 3 s.
    if (turn_ % 3 == 0) announce("intruder" + std::to_string(turn_ % 50), 0);
    // Each node's own name about every 8 s: the forged entry, once taken, goes silent in between,
    // so the node can win its name back.
    const uint64_t real_every = std::max<uint64_t>(25, 8 * turns_per_second / std::max<size_t>(names_.size(), 1));
    // With 10 names, real_every is 8 * 50 / 10 = 40 turns, so each name recurs after 400 turns.
    // Above 16 names the floor of 25 turns holds and the round grows: 20 names take 10 s.
    if (!names_.empty() && turn_ % real_every == 0) announce(names_[(turn_ / real_every) % names_.size()], 0);
    // The remainder staggers the sources over the second instead of letting them announce in one
    // burst.
    for (size_t source = 1; source < sources_.size(); ++source)
        if (turn_ % turns_per_second == source % turns_per_second) announce("stranger" + std::to_string(source), source);
}

void hostile_host::flood_with_garbage() {
    if (targets_.empty()) return;
    // At most one link is added a turn, up to four. Only the front one is written to, until every
    // tenth turn drops it and the next moves up.
    if (floods_.size() < 4) floods_.push_back(socket::create_tcp_client(targets_[next_random() % targets_.size()]));
    floods_.front()->send(std::string(4000, static_cast<char>('a' + turn_ % 26)));
    if (turn_ % 10 == 0) floods_.erase(floods_.begin());
}

void hostile_host::open(trickle& connection) {
    // A new connection starts again from the command's first byte.
    connection.sent = 0;
    connection.handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connection.handle < 0) return;
    const sockaddr_in to = endpoint(targets_[connection.target], socket::kestrix_ports{}.command);
    // Binding before connecting makes the node see the chosen source address. EINPROGRESS is the
    // normal result of a non-blocking connect.
    if (!bind_to(connection.handle, sources_[connection.source]) ||
        (::connect(connection.handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(connection.handle);
        connection.handle = -1;
    }
}

// About one connection in 50 each turn: each acts about once a second.
void hostile_host::trickle_partial_commands() {
    // For 3200 connections this is 65 picks a turn; the added 1 keeps a list shorter than 50
    // moving.
    for (size_t picked = 0; picked < trickles_.size() / turns_per_second + 1 && !trickles_.empty(); ++picked) {
        trickle& connection = trickles_[next_random() % trickles_.size()];
        if (connection.handle < 0) {
            open(connection);
            continue;
        }
        // At about one pick a second, a connection lasts some 50 s on average.
        if (next_random() % 50 == 0) {
            ::close(connection.handle);
            connection.handle = -1;
            continue;
        }
        // The cap keeps sent from passing below_low_water_, so the unsigned subtraction cannot
        // wrap.
        const size_t piece = std::min<size_t>(1 + next_random() % 8, below_low_water_ - connection.sent);
        if (piece == 0) continue;  // silent from now on
        const ssize_t sent =
            ::send(connection.handle, command_start_.data() + connection.sent, piece, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A short send counts only the bytes taken, so the next piece continues exactly there.
        if (sent > 0) connection.sent += static_cast<size_t>(sent);
        // Still connecting, or a full buffer: the piece goes later. Anything else ends it.
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) {
            ::close(connection.handle);
            connection.handle = -1;
        }
    }
}

}  // namespace kelm::test
