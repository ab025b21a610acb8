/*
 * Sets up a listening socket entirely in the constructor, in the order create, set options, bind,
 * listen, and then hands out connections from the same handle under socket_lock_. A failed create
 * or bind ends the constructor early with at most a log line, so the object then exists without a
 * usable handle.
 */
#include "kelm/socket/socket_server.h"

#include "kelm/socket/socket_error.h"

namespace kelm::socket {

socket_server::socket_server(int32_t port, int32_t backlog, int32_t non_blocking) : socket(kind_tcp) {
    const std::string port_text = std::to_string(port);
    log_info_text("Creating server socket on port : " + port_text);
    std::lock_guard lock(socket_lock_);
    close();
    create_handle();
    if (handle_ == platform::invalid_socket_handle) {
        static log_throttle creation_failures(1000);
        if (creation_failures.pass())
            log_warning_text("failed to create server socket on port : " + port_text + " with error : " +
                             last_socket_error_name() + repeated_issue_note);
        return;
    }
    // Has to precede the bind, since address reuse is judged when binding.
    platform::set_socket_option(handle_, platform::socket_option::reuse_address, 1);
    if (non_blocking == 1) platform::set_socket_non_blocking(handle_, true);
    if (!platform::bind_socket(handle_, 0, static_cast<uint16_t>(port))) {
        // The error is named before close, which may overwrite it.
        log_warning_text("failed to bind to port : " + port_text + " with error : " + last_socket_error_name());
        close();
        return;
    }
    platform::listen_socket(handle_, backlog);
}

platform::socket_handle socket_server::accept_connection() {
    std::lock_guard lock(socket_lock_);
    return platform::accept_connection(handle_);
}

}  // namespace kelm::socket
