// Loopback only: unicast to 127.0.0.1, broadcast to 127.255.255.255, multicast on the loopback
// interface. The limited broadcast address has no route inside the test namespace.
#include "kelm/socket/socket_udp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "kelm/socket/host_info.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::count_containing;
using test::log_capture;

constexpr const char* group = "236.10.10.10";

// The next datagram on a non-blocking socket, waiting a little for it.
std::string next_datagram(socket_udp& receiver, int32_t port, int32_t size = -1) {
    // The start value matches no datagram sent here, so a time-out shows in the caller's
    // comparison as a wrong text.
    std::string data = "<none>";
    // Only -1, nothing waiting, keeps the loop going. A result of 0 ends it too, so this suits
    // callers whose next datagram is neither empty nor too large.
    test::wait_until([&] { return receiver.receive(data, port, "", size, "") != -1; }, 2000);
    return data;
}

TEST(host_info, dotted_texts_are_kept_and_names_resolved) {
    host_info dotted;
    dotted.resolve("192.168.1.20");
    EXPECT_EQ(dotted.ip_, "192.168.1.20");
    EXPECT_EQ(dotted.broadcast_, "192.168.1.255");
    EXPECT_EQ(dotted.host_number_, 20);
    host_info named;
    named.resolve("localhost");
    EXPECT_EQ(named.ip_, "127.0.0.1");
    EXPECT_EQ(named.host_number_, 1);
    host_info unknown;
    unknown.resolve("no-such-host-kx");
    // A failed lookup is marked in the values themselves, as the text -1 and the number -1, so the
    // address must be compared before it is used.
    EXPECT_EQ(unknown.ip_, "-1");
    EXPECT_EQ(unknown.host_number_, -1);
}

TEST(socket_udp, the_first_receive_binds_and_datagrams_arrive) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    std::string data = "unchanged";
    // This call has to come before the sends: it binds the port, and a datagram sent to an unbound
    // port is lost. With nothing waiting it returns -1 and leaves the text alone.
    EXPECT_EQ(receiver.receive(data, port, "", -1, ""), -1);
    EXPECT_EQ(data, "unchanged");
    EXPECT_EQ(receiver.get_bound_port(), port);
    EXPECT_EQ(receiver.get_local_port(), port);

    socket_udp sender(socket::mode_non_blocking);
    EXPECT_EQ(sender.send_string("hello", port, "127.0.0.1"), 5);
    EXPECT_EQ(sender.send_string("by name", port, "localhost"), 7);
    // Here 0 is the length of an empty datagram that really goes out. A send that reaches nobody
    // returns 0 as well, so the result alone does not tell them apart.
    EXPECT_EQ(sender.send_string("", port, "127.0.0.1"), 0);
    EXPECT_EQ(next_datagram(receiver, port), "hello");
    EXPECT_EQ(receiver.get_sender_address(), "127.0.0.1");
    EXPECT_EQ(next_datagram(receiver, port), "by name");
    // An empty datagram gives 0 and an empty text.
    data = "before";
    ASSERT_TRUE(test::wait_until([&] { return receiver.receive(data, port, "", -1, "") == 0; }));
    EXPECT_EQ(data, "");
    EXPECT_EQ(receiver.get_local_port(), port);
}

TEST(socket_udp, sends_that_name_nothing_send_nothing) {
    socket_udp sender(socket::mode_non_blocking);
    log_capture capture;
    // An empty host, two unknown names and an address with a part above 255 all end before a
    // datagram is sent. None may be taken for INADDR_NONE, which would turn it into the limited
    // broadcast address.
    EXPECT_EQ(sender.send_string("x", 43430, ""), 0);
    EXPECT_EQ(sender.send_string("x", 43430, "no-such-host-kx"), 0);
    EXPECT_EQ(sender.send_string("x", 43430, "10.0.0.300"), 0);
    EXPECT_EQ(sender.send_string("x", 43430, "no-such-host.invalid"), 0);
    EXPECT_FALSE(capture.contains("INADDR_NONE"));
    // One line per 10 s for the whole process.
    EXPECT_EQ(count_containing(capture.texts(log_level_error), "unknown host, nothing sent."), 1u);
}

TEST(socket_udp, the_limited_broadcast_address_is_written_and_unreachable_is_throttled) {
    socket_udp sender(socket::mode_non_blocking);
    log_capture capture;
    // This text is a valid address, but its 32 bits equal INADDR_NONE, the value inet_addr returns
    // on failure. The line about it is therefore written and the send goes on, to fail for want of
    // a route.
    EXPECT_EQ(sender.send_string("x", 43430, "255.255.255.255"), 0);
    EXPECT_EQ(sender.send_string("x", 43430, "255.255.255.255"), 0);
    const auto errors = capture.texts(log_level_error);
    EXPECT_EQ(count_containing(errors, "SOCKET_UDP_V3::send() - inet_addr Failed and returned INADDR_NONE.\nIP : "
                                       "255.255.255.255:43430"),
              2u);
    // The two lines follow different rules: the one about the address comes with both sends, while
    // the failed sendto is written once and its text says that it may stand for several.
    EXPECT_EQ(count_containing(errors, "SOCKET_UDP_V3::send() : sendto() Failed.\nIP :  255.255.255.255:43430\nError: "
                                       "KELM_SOCKET_ERROR_NETUNREACH\n(Note: This issue may have been triggered "
                                       "several times.)"),
              1u);
}

TEST(socket_udp, a_bind_to_the_any_address_text_is_written_and_works) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    log_capture capture;
    receiver.bind(port, "0.0.0.0");
    EXPECT_TRUE(capture.contains("SOCKET_UDP_V3::bind() - inet_addr Failed and returned INADDR_ANY.\nIP : 0.0.0.0:" +
                                     std::to_string(port),
                                 log_level_error));
    socket_udp sender(socket::mode_non_blocking);
    sender.send_string("any", port, "127.0.0.1");
    std::string data;
    // Names the same port and local address as the bind above. Other values would make the receive
    // bind again on a new handle.
    EXPECT_TRUE(test::wait_until([&] { return receiver.receive(data, port, "", -1, "0.0.0.0") == 3; }));
    EXPECT_EQ(data, "any");
}

TEST(socket_udp, a_failed_bind_is_retried_by_a_later_receive) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    // Held by pointer so that the test can free the port halfway. Neither socket is set to shared,
    // so the second bind has to fail.
    auto holder = std::make_unique<socket_udp>(socket::mode_non_blocking);
    holder->bind(port, "");
    socket_udp receiver(socket::mode_non_blocking);
    log_capture capture;
    std::string data;
    // A failed bind gives 0, not -1: here -1 would mean that the socket is bound and nothing
    // waits. Both calls try the bind, but the error is written once.
    EXPECT_EQ(receiver.receive(data, port, "", -1, ""), 0);
    EXPECT_EQ(receiver.receive(data, port, "", -1, ""), 0);
    EXPECT_EQ(count_containing(capture.texts(log_level_error), "bind() Failed.\nIP : :" + std::to_string(port) +
                                                                    "\nError: KELM_SOCKET_ERROR_ADDRINUSE"),
              1u);
    // The bound port stays at -1 after a failure, and that is what lets a later receive try again.
    EXPECT_EQ(receiver.get_bound_port(), -1);

    holder.reset();
    // The change from 0 to -1 is the sign of success: the port is free now, the bind worked and
    // the queue is empty.
    EXPECT_EQ(receiver.receive(data, port, "", -1, ""), -1);
    EXPECT_EQ(receiver.get_bound_port(), port);
    socket_udp sender(socket::mode_non_blocking);
    sender.send_string("late", port, "127.0.0.1");
    EXPECT_EQ(next_datagram(receiver, port), "late");
}

TEST(socket_udp, an_oversized_datagram_is_dropped_with_a_throttled_error) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    std::string data;
    // Binds the port before anything is sent. The size of 100 applies to each receive, so the
    // later calls pass it again.
    receiver.receive(data, port, "", 100, "");
    socket_udp sender(socket::mode_non_blocking);
    sender.send_string(std::string(200, 'o'), port, "127.0.0.1");
    sender.send_string(std::string(300, 'o'), port, "127.0.0.1");
    sender.send_string("fits", port, "127.0.0.1");
    log_capture capture;
    data = "kept";
    // A datagram that is too large is taken off the queue and gives 0 with the text kept, whereas
    // an empty datagram gives 0 and clears the text. The two calls use up the datagrams of 200 and
    // 300 bytes, and the third one fits.
    ASSERT_TRUE(test::wait_until([&] { return receiver.receive(data, port, "", 100, "") == 0; }));
    EXPECT_EQ(receiver.receive(data, port, "", 100, ""), 0);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(next_datagram(receiver, port, 100), "fits");
    EXPECT_EQ(count_containing(capture.texts(log_level_error), "socket_udp::receive from : 127.0.0.1 on port [" +
                                                                    std::to_string(port) +
                                                                    "] failed with error : KELM_SOCKET_ERROR_MSGSIZE"
                                                                    "\nlocal address : was empty"),
              1u);
}

TEST(socket_udp, an_address_argument_is_reported_once_and_ignored) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    socket_udp sender(socket::mode_non_blocking);
    log_capture capture;
    std::string data;
    receiver.receive(data, port, "127.0.0.1", -1, "");
    sender.send_string("still received", port, "127.0.0.1");
    // The address is passed on every call, yet its error line appears once, and the datagram
    // arrives as if the argument were empty.
    EXPECT_TRUE(test::wait_until([&] { return receiver.receive(data, port, "127.0.0.1", -1, "") > 0; }));
    EXPECT_EQ(data, "still received");
    EXPECT_EQ(count_containing(capture.texts(log_level_error), "Assertion: address.empty()"), 1u);
}

// Two shared listeners on one port, as two programs on one machine.
struct two_listeners {
    // Declared first, so the port is chosen before the sockets exist and the constructor can bind
    // both to it.
    int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp first{socket::mode_non_blocking};
    socket_udp second{socket::mode_non_blocking};
    two_listeners() {
        for (socket_udp* listener : {&first, &second}) {
            // Sharing has to be set before the bind, since the platform checks it when the port is
            // claimed. Without it the second listener would find the port in use.
            listener->set_socket_shared(true);
            listener->bind(port, "");
        }
    }
};

TEST(socket_udp, a_broadcast_reaches_both_listeners) {
    two_listeners listeners;
    socket_udp sender(socket::mode_non_blocking);
    EXPECT_EQ(sender.send_string("to all", listeners.port, "127.255.255.255"), 6);
    EXPECT_EQ(next_datagram(listeners.first, listeners.port), "to all");
    EXPECT_EQ(next_datagram(listeners.second, listeners.port), "to all");
}

TEST(socket_udp, a_multicast_reaches_both_members_and_not_a_non_member) {
    two_listeners listeners;
    EXPECT_EQ(listeners.first.join_multicast_group(group, "127.0.0.1"), 0);
    EXPECT_EQ(listeners.second.join_multicast_group(group, "127.0.0.1"), 0);
    log_capture capture;
    // Membership belongs to the socket: both listeners may join the same group, but a second join
    // on one of them fails and is logged.
    EXPECT_EQ(listeners.second.join_multicast_group(group, "127.0.0.1"), -1);
    EXPECT_TRUE(capture.contains("SOCKET::socket_udp::join_multicast_group() - Failed.\nError : KELM_SOCKET_ERROR_",
                                 log_level_error));

    socket_udp sender(socket::mode_non_blocking);
    // Multicast leaves through one chosen interface. The members joined on loopback, so the sender
    // has to be pointed there as well.
    EXPECT_EQ(sender.set_multicast_interface("127.0.0.1"), 0);
    EXPECT_EQ(sender.send_string("to the group", listeners.port, group), 12);
    EXPECT_EQ(next_datagram(listeners.first, listeners.port), "to the group");
    EXPECT_EQ(next_datagram(listeners.second, listeners.port), "to the group");

    EXPECT_EQ(listeners.second.leave_multicast_group(group, "127.0.0.1"), 0);
    EXPECT_EQ(sender.send_string("members only", listeners.port, group), 12);
    EXPECT_EQ(next_datagram(listeners.first, listeners.port), "members only");
    std::string data = "nothing";
    // Gives a stray copy time to arrive; a receive straight after the send could return -1 merely
    // because it came too early.
    test::pause_ms(100);
    EXPECT_EQ(listeners.second.receive(data, listeners.port, "", -1, ""), -1);
    EXPECT_EQ(data, "nothing");
}

TEST(socket_udp, rebinding_elsewhere_recreates_the_handle) {
    const int32_t port = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    receiver.set_socket_shared(true);
    receiver.bind(port, "");
    ASSERT_EQ(receiver.join_multicast_group(group, "127.0.0.1"), 0);
    receiver.bind(port, "");  // same values: nothing happens, the membership stays
    // Joining again serves as a question about the handle: -1 says that the membership is still
    // there, so the handle was kept. After the bind to another address the same join gives 0, so
    // the handle is new. A caller that rebinds has to join its groups again.
    EXPECT_EQ(receiver.join_multicast_group(group, "127.0.0.1"), -1);
    receiver.bind(port, "127.0.0.1");  // new values: a fresh handle without the membership
    EXPECT_EQ(receiver.join_multicast_group(group, "127.0.0.1"), 0);
    EXPECT_EQ(receiver.get_bound_port(), port);
}

TEST(socket_udp, a_receive_on_a_fresh_handle_after_rebinding_still_does_not_wait) {
    const int32_t first = test::free_port(platform::socket_type::datagram);
    const int32_t second = test::free_port(platform::socket_type::datagram);
    socket_udp receiver(socket::mode_non_blocking);
    std::string data;
    // Binds to the first port and sets the handle to non-blocking, so the next receive starts from
    // a socket that already worked this way.
    EXPECT_EQ(receiver.receive(data, first, "", -1, ""), -1);
    // Another port re-creates the handle, which starts blocking: the receive must set it again.
    auto waiting = std::async(std::launch::async, [&] { return receiver.receive(data, second, "", -1, ""); });
    const bool returned = waiting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // If the receive does wait, this datagram ends it. Without it the future could not finish and
    // the test would hang instead of failing.
    if (!returned) {
        socket_udp sender(socket::mode_non_blocking);
        sender.send_string("release", second, "127.0.0.1");
    }
    EXPECT_TRUE(returned) << "the receive waited for a datagram";
    // The 7 is the length of the word sent to free a waiting receive; a receive that returned by
    // itself found nothing and gives -1.
    EXPECT_EQ(waiting.get(), returned ? -1 : 7);
    EXPECT_EQ(receiver.get_bound_port(), second);
}

}  // namespace
}  // namespace kelm::socket
