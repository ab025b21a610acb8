#include "kelm/socket/mesh_log_publisher.h"

#include <sstream>

#include "kelm/log_manager.h"
#include "kelm/xml_tag_reader.h"
#include "kelm/xml_writer.h"

namespace kelm::socket {
namespace {

// Reads the element's text and takes the value only when it reads as one, so that one bad
// number neither stops the reading of the other elements nor changes its field.
template <typename value_type>
xml_tag_reader::handler read_value_text(std::istream& stream, value_type& field) {
    return [&stream, &field] {
        std::string text;
        xml_read_text(stream, text);
        std::istringstream values(text);
        value_type value{};
        if (values >> value) field = value;
    };
}

}  // namespace

std::string log_message_to_xml(const log_message& message) {
    std::ostringstream stream;
    write_xml_tag(stream, "id", message.id);
    write_xml_open_tag(stream, "time") << message.time;
    write_xml_close_tag(stream, "time");
    write_xml_tag(stream, "module", std::string_view(message.module));
    write_xml_tag(stream, "level", message.level);
    write_xml_tag(stream, "message", std::string_view(message.text));
    write_xml_tag(stream, "server_name", std::string_view(message.server_name));
    return stream.str();
}

log_message parse_network_message(const std::string& text) {
    log_message message;
    std::istringstream stream(text);
    xml_tag_reader reader(stream);
    reader.bind("id", read_value_text(stream, message.id));
    reader.bind("time", read_value_text(stream, message.time));
    reader.bind("module", message.module);
    reader.bind("level", read_value_text(stream, message.level));
    reader.bind("message", message.text);
    reader.bind("server_name", message.server_name);
    reader.parse();
    return message;
}

mesh_log_publisher::mesh_log_publisher(uint16_t port) : mesh_(port) {
    receive_connection_ = mesh_.on_datagram.connect(
        [this](const char* bytes, uint64_t length) { receive_network_message(bytes, length); });
}

void mesh_log_publisher::start() { mesh_.start(); }

void mesh_log_publisher::stop() { mesh_.stop(); }

void mesh_log_publisher::publish(const log_message& message) {
    if (!mesh_.has_unicast_peers()) return;
    // The message in the log keeps its computer name; the copy goes out under the node's name.
    log_message copy = message;
    copy.server_name = mesh_.get_node_name();
    const std::string text = log_message_to_xml(copy);
    mesh_.send(text.data(), text.size());
}

void mesh_log_publisher::receive_network_message(const char* bytes, uint64_t length) {
    const log_message message = parse_network_message(std::string(bytes, length));
    // A message without a name must never pass for a local one (this node's line, published as
    // its own): it goes in under its sender's address. Its own time and id are not used.
    const std::string server_name = message.server_name.empty() ? mesh_.get_sender_address() : message.server_name;
    log_manager::instance().add_message(message.text, message.level, message.module, timing::date_time::now(),
                                        server_name);
}

void install_log_publisher() { log_manager::instance().set_publisher(std::make_unique<mesh_log_publisher>()); }

}  // namespace kelm::socket
