#include "kelm/socket/datagram_readiness.h"

#include <span>

namespace kelm::socket {

bool datagram_readiness::follow(size_t position, socket_udp& socket, platform::socket_handle& handle) {
    std::lock_guard lock(socket.socket_lock_);
    handle = socket.handle_;
    // A replaced handle has left the set as it closed (handles are never shared with a child).
    if (registered_ids_[position] != socket.handle_id_ && socket.handle_ != platform::invalid_socket_handle &&
        set_.add(socket.handle_, position + 1))
        registered_ids_[position] = socket.handle_id_;
    return socket.bound_port_ < 0;
}

uint32_t datagram_readiness::ready_to_receive(std::initializer_list<socket_udp*> sockets) {
    std::array<platform::socket_handle, max_sockets> handles{};
    handles.fill(platform::invalid_socket_handle);
    uint32_t unbound = 0;
    size_t count = 0;
    for (socket_udp* socket : sockets) {
        if (count == max_sockets) break;
        if (socket != nullptr) {
            if (follow(count, *socket, handles[count])) unbound |= 1u << count;
        }
        ++count;
    }
    // Without the set (the OS refused its descriptors) every handle is asked on its own.
    if (!set_.is_open()) return unbound | platform::ready_to_receive(std::span(handles.data(), count));
    uint32_t ready = unbound;
    if (set_.wait(0, ready_))
        for (const uint64_t key : ready_)
            if (key != platform::readiness_set::wake_key && key <= count) ready |= 1u << (key - 1);
    return ready;
}

}  // namespace kelm::socket
