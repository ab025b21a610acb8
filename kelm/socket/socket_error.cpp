/*
 * Turns socket error codes into names for log text and tells which of them end a connection, by
 * linear search in two constant tables. last_socket_error_name reads the calling thread's error
 * under the shared lock and passes it to socket_error_name, which takes no lock itself. A caller
 * has to ask right after the failing call and on the same thread, because a later socket call can
 * replace the error.
 */
#include "kelm/socket/socket_error.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "kelm/platform/socket.h"

namespace kelm::socket {
namespace {

using namespace kelm::platform;

// The size is written out and must grow with the entries: a spare slot would be zero-filled, so
// code 0 would match it and its null name would be turned into a std::string.
constexpr std::array<std::pair<int32_t, const char*>, 25> error_names{{
    {socket_error_intr, "KELM_SOCKET_ERROR_INTR"},
    {socket_error_acces, "KELM_SOCKET_ERROR_ACCES"},
    {socket_error_fault, "KELM_SOCKET_ERROR_FAULT"},
    {socket_error_inval, "KELM_SOCKET_ERROR_INVAL"},
    {socket_error_pipe, "KELM_SOCKET_ERROR_PIPE"},
    {socket_error_wouldblock, "KELM_SOCKET_ERROR_WOULDBLOCK"},
    {socket_error_inprogress, "KELM_SOCKET_ERROR_INPROGRESS"},
    {socket_error_notsock, "KELM_SOCKET_ERROR_NOTSOCK"},
    {socket_error_msgsize, "KELM_SOCKET_ERROR_MSGSIZE"},
    {socket_error_opnotsupp, "KELM_SOCKET_ERROR_OPNOTSUPP"},
    {socket_error_addrinuse, "KELM_SOCKET_ERROR_ADDRINUSE"},
    {socket_error_addrnotavail, "KELM_SOCKET_ERROR_ADDRNOTAVAIL"},
    {socket_error_netdown, "KELM_SOCKET_ERROR_NETDOWN"},
    {socket_error_netunreach, "KELM_SOCKET_ERROR_NETUNREACH"},
    {socket_error_netreset, "KELM_SOCKET_ERROR_NETRESET"},
    {socket_error_connaborted, "KELM_SOCKET_ERROR_CONNABORTED"},
    {socket_error_connreset, "KELM_SOCKET_ERROR_CONNRESET"},
    {socket_error_nobufs, "KELM_SOCKET_ERROR_NOBUFS"},
    {socket_error_isconn, "KELM_SOCKET_ERROR_ISCONN"},
    {socket_error_notconn, "KELM_SOCKET_ERROR_NOTCONN"},
    {socket_error_shutdown, "KELM_SOCKET_ERROR_SHUTDOWN"},
    {socket_error_timedout, "KELM_SOCKET_ERROR_TIMEDOUT"},
    {socket_error_connrefused, "KELM_SOCKET_ERROR_CONNREFUSED"},
    {socket_error_hostunreach, "KELM_SOCKET_ERROR_HOSTUNREACH"},
    {socket_error_notinitialised, "KELM_SOCKET_ERROR_NOTINITIALISED"},
}};

// Sized by hand too: a spare slot would hold 0 and make is_fatal_socket_error(0) true.
constexpr std::array<int32_t, 12> fatal_errors{
    socket_error_pipe,     socket_error_notsock,     socket_error_opnotsupp, socket_error_addrnotavail,
    socket_error_netdown,  socket_error_netunreach,  socket_error_netreset,  socket_error_connaborted,
    socket_error_connreset, socket_error_notconn,    socket_error_shutdown,  socket_error_notinitialised,
};

}  // namespace

// Created on first use, so code running during static initialisation can take it; recursive, so a
// thread already holding it can still call last_socket_error_name.
std::recursive_mutex& socket_layer_lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::string socket_error_name(int32_t code) {
    const auto found =
        std::find_if(error_names.begin(), error_names.end(), [code](const auto& entry) { return entry.first == code; });
    if (found != error_names.end()) return found->second;
    std::printf("Default error : %d\n", code);
    std::fflush(stdout);
    return "WSA_UNKNOWN_ERROR : " + std::to_string(code);
}

std::string last_socket_error_name() {
    std::lock_guard lock(socket_layer_lock());
    return socket_error_name(platform::last_socket_error());
}

bool is_fatal_socket_error(int32_t code) {
    return std::find(fatal_errors.begin(), fatal_errors.end(), code) != fatal_errors.end();
}

}  // namespace kelm::socket
