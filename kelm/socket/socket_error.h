#pragma once
// Names of the socket layer's error codes and the lock taken around reading and naming the last
// one. Every socket message that ends in an error's name gets it from here.

#include <cstdint>
#include <mutex>
#include <string>

namespace kelm::socket {

// Guards the Winsock user count and every reading of the last error with its naming.
std::recursive_mutex& socket_layer_lock();

// "KELM_SOCKET_ERROR_..." for the codes the layer knows; any other code gives
// "WSA_UNKNOWN_ERROR : " and the code, and is echoed to standard output.
std::string socket_error_name(int32_t code);

// The calling thread's last socket error, named under socket_layer_lock.
std::string last_socket_error_name();

// Errors after which a connection cannot be used again.
bool is_fatal_socket_error(int32_t code);

}  // namespace kelm::socket
