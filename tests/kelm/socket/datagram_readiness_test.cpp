// Loopback only.
#include "kelm/socket/datagram_readiness.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/kelm/socket/net_test_support.h"

namespace kelm::socket {
namespace {

// Bit k of the result stands for entry k of the list. A null entry keeps its place with its bit
// clear, so the unbound socket at index 3 gives 0b1000.
TEST(datagram_readiness, one_call_tells_which_sockets_a_receive_would_find_something_on) {
    const int32_t quiet_port = test::free_port(platform::socket_type::datagram);
    const int32_t busy_port = test::free_port(platform::socket_type::datagram);
    socket_udp quiet(socket::mode_non_blocking);
    socket_udp busy(socket::mode_non_blocking);
    socket_udp unbound(socket::mode_non_blocking);
    datagram_readiness readiness;
    std::string data;
    // The first receive binds the socket to its port. Nothing waits yet, so it returns -1.
    ASSERT_EQ(quiet.receive(data, quiet_port, "", -1, "127.0.0.1"), -1);
    ASSERT_EQ(busy.receive(data, busy_port, "", -1, "127.0.0.1"), -1);
    EXPECT_EQ(readiness.ready_to_receive({&quiet, &busy, nullptr, &unbound}), 0b1000u)
        << "only the unbound one, whose receive binds it";
    socket_udp sender(socket::mode_non_blocking);
    sender.send_string("x", busy_port, "127.0.0.1");
    // The datagram may take a moment to arrive, hence the polling. Entry 1 gives 0b10.
    EXPECT_TRUE(test::wait_until([&] { return readiness.ready_to_receive({&quiet, &busy, nullptr}) == 0b10u; }));
    EXPECT_EQ(busy.receive(data, busy_port, "", -1, "127.0.0.1"), 1);
    EXPECT_EQ(readiness.ready_to_receive({&quiet, &busy}), 0u);
}

// One readiness object lives through all three phases, so anything it kept about an earlier handle
// would show up as a missed datagram.
TEST(datagram_readiness, a_socket_bound_anew_or_replaced_is_followed) {
    const int32_t first_port = test::free_port(platform::socket_type::datagram);
    const int32_t second_port = test::free_port(platform::socket_type::datagram);
    auto receiver = std::make_unique<socket_udp>(socket::mode_non_blocking);
    datagram_readiness readiness;
    socket_udp sender(socket::mode_non_blocking);
    std::string data;
    // One full round on the current socket: send, wait for the ready bit, receive the single byte,
    // and see the bit clear again. The lambda holds the receiver by reference, so it follows the
    // replacement below.
    const auto arrives = [&](int32_t port) {
        sender.send_string("x", port, "127.0.0.1");
        const bool seen = test::wait_until([&] { return readiness.ready_to_receive({receiver.get()}) == 1u; });
        return seen && receiver->receive(data, port, "", -1, "127.0.0.1") == 1 &&
               readiness.ready_to_receive({receiver.get()}) == 0u;
    };
    ASSERT_EQ(receiver->receive(data, first_port, "", -1, "127.0.0.1"), -1);
    EXPECT_TRUE(arrives(first_port));
    // A bind to another port makes a new handle.
    ASSERT_EQ(receiver->receive(data, second_port, "", -1, "127.0.0.1"), -1);
    EXPECT_TRUE(arrives(second_port));
    // A new socket, very likely given the number the old one had.
    receiver = std::make_unique<socket_udp>(socket::mode_non_blocking);
    ASSERT_EQ(receiver->receive(data, first_port, "", -1, "127.0.0.1"), -1);
    EXPECT_TRUE(arrives(first_port));
}

}  // namespace
}  // namespace kelm::socket
