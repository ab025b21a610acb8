// Loopback only: every address used here is 127.0.0.1.
#include "kelm/platform/socket.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/kelm/socket/net_test_support.h"

namespace kelm::platform {
namespace {

using test::loopback_address;

// A handle closed when the test ends.
struct handle_guard {
    socket_handle handle;
    explicit handle_guard(socket_handle h) : handle(h) {}
    ~handle_guard() {
        // An open that failed leaves the invalid handle here, and there is nothing to close for
        // it.
        if (handle != invalid_socket_handle) close_socket(handle);
    }
    // Lets a guard be passed straight to the socket functions; the guard still owns the handle, so
    // tests don't close a guarded one themselves.
    operator socket_handle() const { return handle; }
};

// Tells which port the kernel chose after a bind to port 0, so the handle must be bound before
// this is called.
uint16_t local_port(socket_handle handle) {
    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_TRUE(get_local_address(handle, address, port));
    return port;
}

// A listener on an ephemeral loopback port.
socket_handle open_listener(int32_t backlog) {
    // The caller owns the returned handle. Port 0 in the bind below avoids clashes with ports
    // already in use.
    const socket_handle listener = open_socket(socket_type::stream);
    EXPECT_TRUE(bind_socket(listener, loopback_address, 0));
    EXPECT_TRUE(listen_socket(listener, backlog));
    return listener;
}

TEST(platform_socket, dotted_texts_convert_as_inet_addr_does) {
    // The first number lands in the highest byte: 192, 168, 1, 20 are C0, A8, 01, 14.
    EXPECT_EQ(parse_ipv4("192.168.1.20"), 0xC0A80114u);
    EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
    // The broadcast address has the same value as the failure result, so the return value alone
    // cannot tell them apart. It still formats back to its own text in the loop below.
    EXPECT_EQ(parse_ipv4("255.255.255.255"), ipv4_none);
    EXPECT_EQ(parse_ipv4("10.0.0.300"), ipv4_none);
    EXPECT_EQ(parse_ipv4("host.example"), ipv4_none);
    for (const char* dotted : {"192.168.1.0", "0.0.0.0", "255.255.255.255", "10.77.0.17", "1.20.100.9"})
        EXPECT_EQ(format_ipv4(parse_ipv4(dotted)), dotted);
    uint32_t address = 0;
    EXPECT_TRUE(resolve_host_ipv4("localhost", address));
    EXPECT_EQ(address, loopback_address);
}

TEST(platform_socket, sockets_never_take_the_standard_descriptors) {
    // With descriptor 0 free, a careless socket() would land on it.
    std::fclose(stdin);
    handle_guard first(open_socket(socket_type::stream));
    handle_guard second(open_socket(socket_type::datagram));
    // POSIX hands out the lowest free descriptor, which is 0 once stdin is closed. A socket there
    // would be taken for standard input by other code. The second check matters too, because 0 is
    // still free when the datagram socket is opened.
    EXPECT_GT(first.handle, 2);
    EXPECT_GT(second.handle, 2);
}

TEST(platform_socket, errors_are_winsock_codes) {
    handle_guard listener(open_listener(4));
    const uint16_t port = local_port(listener);

    handle_guard second(open_socket(socket_type::stream));
    // The listener still holds this port. The error is read straight after the failing call,
    // before another socket call can replace it.
    EXPECT_FALSE(bind_socket(second, loopback_address, port));
    EXPECT_EQ(last_socket_error(), socket_error_addrinuse);

    handle_guard never_connected(open_socket(socket_type::stream));
    EXPECT_EQ(send_stream(never_connected, "x", 1), -1);
    EXPECT_EQ(last_socket_error(), socket_error_notconn);

    char byte = 0;
    EXPECT_EQ(receive_stream(invalid_socket_handle, &byte, 1), -1);
    EXPECT_EQ(last_socket_error(), socket_error_notsock);

    // A port nobody listens on refuses.
    handle_guard probe(open_socket(socket_type::stream));
    // The probe is bound but never listens. Holding the port keeps other programs from taking it,
    // so the connect below is sure to meet a refusal.
    bind_socket(probe, loopback_address, 0);
    const uint16_t closed_port = local_port(probe);
    handle_guard refused(open_socket(socket_type::stream));
    EXPECT_FALSE(connect_socket(refused, loopback_address, closed_port, connect_timeout_ms));
    EXPECT_EQ(last_socket_error(), socket_error_connrefused);
}

TEST(platform_socket, a_connect_that_gets_no_answer_times_out) {
    // Backlog 0 with nobody accepting: the first connection fills the queue and the kernel
    // drops the SYNs of the next one, which then waits for the time-out.
    handle_guard listener(open_listener(0));
    const uint16_t port = local_port(listener);
    std::vector<socket_handle> fillers;
    bool timed_out = false;
    // Several attempts are allowed, so the test doesn't depend on exactly how many connections the
    // queue takes. Each one waits 300 ms at most, and the error is looked at only after a connect
    // has failed.
    for (int attempt = 0; attempt < 4 && !timed_out; ++attempt) {
        const socket_handle handle = open_socket(socket_type::stream);
        // Handles that connected and the one that timed out are all collected here and closed
        // after the loop.
        fillers.push_back(handle);
        timed_out =
            !connect_socket(handle, loopback_address, port, 300) && last_socket_error() == socket_error_timedout;
    }
    EXPECT_TRUE(timed_out);
    for (socket_handle handle : fillers) close_socket(handle);
}

TEST(platform_socket, an_oversized_datagram_is_reported_and_consumed) {
    handle_guard receiver(open_socket(socket_type::datagram));
    ASSERT_TRUE(bind_socket(receiver, loopback_address, 0));
    const uint16_t port = local_port(receiver);
    handle_guard sender(open_socket(socket_type::datagram));
    const std::string big(200, 'b');
    ASSERT_EQ(send_datagram(sender, big.data(), big.size(), loopback_address, port), 200);
    ASSERT_EQ(send_datagram(sender, "small", 5, loopback_address, port), 5);

    char buffer[100] = {};
    uint32_t from = 0;
    uint16_t from_port = 0;
    // The 200 bytes don't fit into 100, so the call fails instead of returning a cut datagram, but
    // it still fills in the sender's address.
    EXPECT_EQ(receive_datagram(receiver, buffer, sizeof(buffer), from, from_port), -1);
    EXPECT_EQ(last_socket_error(), socket_error_msgsize);
    EXPECT_EQ(from, loopback_address);
    // Getting "small" next proves that the rest of the big datagram was thrown away and not left
    // for this call.
    EXPECT_EQ(receive_datagram(receiver, buffer, sizeof(buffer), from, from_port), 5);
    EXPECT_EQ(std::string(buffer, 5), "small");
    int32_t size = 0;
    EXPECT_TRUE(get_max_datagram_size(receiver, size));
    // The IPv4 limit: 65535 bytes less 20 for the IP header and 8 for the UDP header.
    EXPECT_EQ(size, 65507);
}

TEST(platform_socket, shutting_a_datagram_socket_down_wakes_a_blocked_receive) {
    const socket_handle receiver = open_socket(socket_type::datagram);
    ASSERT_TRUE(bind_socket(receiver, loopback_address, 0));
    // The buffer and address belong to the lambda, so the waiting thread shares only the handle
    // value with the test.
    auto blocked = std::async(std::launch::async, [receiver] {
        char buffer[64];
        uint32_t from = 0;
        uint16_t port = 0;
        return receive_datagram(receiver, buffer, sizeof(buffer), from, port);
    });
    // Give the receive time to block; the shutdown must wake it either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Shutting down keeps the descriptor valid while the other thread is still using it. Closing
    // comes last, once the receive has returned, as the number could otherwise be reused under
    // that thread.
    shutdown_socket(receiver);
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // A receive woken by shutdown returns 0, which a reader can tell from the -1 of an error.
    EXPECT_EQ(blocked.get(), 0);
    EXPECT_TRUE(close_socket(receiver));
}

TEST(platform_socket, a_send_to_a_vanished_peer_fails_without_a_signal) {
    handle_guard listener(open_listener(4));
    handle_guard client(open_socket(socket_type::stream));
    // This succeeds before accept is called, because the kernel finishes the handshake for a
    // connection waiting in the backlog.
    ASSERT_TRUE(connect_socket(client, loopback_address, local_port(listener), connect_timeout_ms));
    const socket_handle accepted = accept_connection(listener);
    ASSERT_NE(accepted, invalid_socket_handle);
    close_socket(accepted);
    // The first send draws the reset; a later one fails. SIGPIPE would have ended the test.
    int64_t result = 0;
    // The loop ends at the first failure. The pauses give the reset time to arrive and add up to
    // about 250 ms if no send fails.
    for (int i = 0; i < 50 && result >= 0; ++i) {
        result = send_stream(client, "data", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(last_socket_error() == socket_error_connreset || last_socket_error() == socket_error_notconn)
        << last_socket_error();
}

}  // namespace
}  // namespace kelm::platform
