#pragma once
// The datagram endpoint that carries log traffic between the nodes of an installation: a
// receiving side on every local address of one UDP port that hands each datagram to its
// listeners, and a sending side that sends queued packets to the mesh's unicast peers. What the
// datagrams mean (published log messages) belongs to the log publisher, not here.
//
// This system gives the mesh no unicast peers and no node name: nothing it sends ever leaves the
// node, and the mesh only receives. Datagrams are taken only from the selected network; the
// owner selects it, and a mesh without a selection takes the machine's default adapter when its
// first datagram arrives.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelm/serializable.h"
#include "kelm/signal.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/semaphore.h"
#include "kelm/socket/socket_udp.h"

namespace kelm::socket {

// First in, first out packets for the sending thread, counted by a semaphore.
class packet_queue {
public:
    // Longest wait of pop, in ms.
    static constexpr int64_t wait_timeout_ms = 2147483647;

    packet_queue();

    // False, with the packet dropped, when the count is at its maximum (the sending thread has
    // that many waiting already).
    bool push(std::string packet);
    // Waits for a packet; false with the packet emptied when none came within the time-out.
    // One thread pops at a time.
    bool pop(std::string& packet);
    // Drops the waiting packets and their count; only while nobody pops.
    void clear();

private:
    std::recursive_mutex mutex_;
    std::unique_ptr<semaphore> count_;
    std::deque<std::string> packets_;
};

class mesh_network : public serializable<mesh_network> {
public:
    // Largest datagram taken, and the socket buffer size each way.
    static constexpr size_t buffer_size = 32768;

    // Builds the members only: no socket, no thread.
    explicit mesh_network(uint16_t port);
    // Stops the mesh first.
    virtual ~mesh_network();
    mesh_network(const mesh_network&) = delete;
    mesh_network& operator=(const mesh_network&) = delete;

    // Opens both sockets and starts both threads; nothing when started already.
    void start();
    // Ends both threads and closes both sockets; true when the mesh was started. Must not run on
    // a listener of on_datagram (it waits for the receiving thread).
    bool stop();

    // Copies the bytes into one packet for the sending thread while the mesh has unicast peers;
    // otherwise drops them. Never waits for the network; safe from any thread.
    void send(const char* data, size_t length);

    // Whether the sending thread has unicast peers to send to: never in this system.
    bool has_unicast_peers() const { return has_unicast_peers_.load(); }
    // This node's name in the mesh: nothing sets it, so it is empty.
    std::string get_node_name() const;

    // The only network whose datagrams are taken.
    void select_network(const Socket::Adapter& adapter);

    // Dotted address of the sender of the datagram being handed to the listeners; for them to
    // read during the call.
    std::string get_sender_address() const;

    // Offered to the owner; the mesh itself never emits it.
    signal<> changed;
    // Each datagram of one byte or more from the selected network, on the receiving thread; the
    // bytes are valid only during the call.
    signal<const char*, uint64_t> on_datagram;

private:
    class receive_socket;

    // Under the mesh mutex.
    void learn_default_network();
    void apply_network(const Socket::Adapter& adapter);
    void sender_thread();
    void receiver_thread();
    // Whether a datagram from the address is taken; logs what it refuses.
    bool is_accepted_sender(uint32_t address);
    void report_receive_failure(int32_t error);
    std::string endpoint_text() const;

    // Serialises start and stop; never taken by the threads.
    std::mutex lifecycle_mutex_;
    // Guards the node name, the network and the unicast peers.
    mutable std::recursive_mutex mesh_mutex_;
    std::string node_name_;      // never set
    std::string group_address_;  // never set: the mesh joins no multicast group
    bool network_selected_ = false;  // by the owner
    bool network_learnt_ = false;    // otherwise the default adapter's, at the first datagram of a run
    uint32_t own_address_ = 0;
    uint32_t network_mask_ = 0;
    uint32_t network_id_ = 0;
    // Hosts the sending thread sends each packet to; nothing in this system adds one.
    std::vector<std::string> unicast_peers_;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> has_unicast_peers_{false};
    std::atomic<uint32_t> sender_address_{0};
    packet_queue packet_queue_;
    const uint16_t port_;

    std::thread sending_thread_;
    std::thread receiving_thread_;
    std::unique_ptr<socket_udp> send_socket_;
    std::unique_ptr<receive_socket> receive_socket_;
};

}  // namespace kelm::socket
