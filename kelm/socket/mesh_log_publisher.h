#pragma once
// Log publishing between nodes: the log manager's publisher over a mesh network, and the packet
// text of a published log message. A local message would go out as one datagram while the mesh
// has unicast peers; in this system it has none, so nothing is published. Each datagram received
// goes into the process log under the sender's name and is never published again.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/log_message.h"
#include "kelm/log_publisher.h"
#include "kelm/socket/mesh_network.h"

namespace kelm::socket {

// The UDP port of log messages between nodes.
inline constexpr uint16_t mesh_log_port = 55507;

// The packet text: the elements id, time, module, level, message and server_name, in that order,
// with no enclosing element.
std::string log_message_to_xml(const log_message& message);

// Reads a packet text back, elements in any order. A missing or unreadable element leaves its
// field at the default of log_message (id -1, default time, level 0, empty texts).
log_message parse_network_message(const std::string& text);

class mesh_log_publisher : public log_publisher {
public:
    explicit mesh_log_publisher(uint16_t port = mesh_log_port);

    void start() override;
    void stop() override;
    // Sends nothing while the mesh has no unicast peers.
    void publish(const log_message& message) override;

    mesh_network& get_mesh() { return mesh_; }

private:
    // Runs on the mesh's receiving thread.
    void receive_network_message(const char* bytes, uint64_t length);

    mesh_network mesh_;
    // Declared after the mesh: disconnected before the mesh stops and goes.
    std::unique_ptr<signal_token_base> receive_connection_;
};

// Hands the process log a publisher on the log port; called once at program start.
void install_log_publisher();

}  // namespace kelm::socket
