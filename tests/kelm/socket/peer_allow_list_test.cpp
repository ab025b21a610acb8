/*
 * Checks how a textual list of IPv4 addresses and networks decides who may connect: a list without
 * entries admits everyone, while one with entries admits only what its readable ones cover.
 */
#include "kelm/socket/peer_allow_list.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

TEST(peer_allow_list, admits_the_listed_addresses_and_networks_only) {
    struct admission_case {
        const char* list;
        const char* address;
        bool admitted;
    };
    const admission_case cases[] = {
        {"", "203.0.113.9", true},
        {" ,\t", "203.0.113.9", true},
        {"10.77.0.4", "10.77.0.4", true},
        {"10.77.0.4", "10.77.0.5", false},
        {"10.77.0.0/24", "10.77.0.200", true},
        {"10.77.0.0/24", "10.77.1.1", false},
        {"10.77.0.9/24", "10.77.0.200", true},  // host bits of a network entry do not count
        {"192.168.1.1, 10.77.0.0/16\n172.16.0.1", "10.77.3.3", true},
        {"10.0.0.0/0", "203.0.113.9", true},
        {"10.77.0.4/32", "10.77.0.4", true},
        {"10.77.0.0/24", "not an address", false},
        {"10.77.0.0/24", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(peer_allow_list(c.list).allows(c.address), c.admitted) << c.list << " " << c.address;
}

TEST(peer_allow_list, entries_that_do_not_read_are_skipped_and_said_and_admit_nobody) {
    test::log_capture log;
    const peer_allow_list list("10.77.0.0/33 host.example 10.77.0.0/x 10.300.0.1 10.77.0.0/ 10.9.9.9\n/24");
    EXPECT_TRUE(list.is_set());
    EXPECT_TRUE(list.allows("10.9.9.9"));
    EXPECT_FALSE(list.allows("10.77.0.1"));
    EXPECT_EQ(log.texts(log_level_warning).size(), 6u);
    EXPECT_TRUE(log.contains("Peer list: skipped \"host.example\"", log_level_warning));

    const peer_allow_list nothing_valid("everyone");
    // A list whose every entry was skipped still counts as set, so a typing error shuts everyone
    // out instead of letting everyone in.
    EXPECT_TRUE(nothing_valid.is_set());
    EXPECT_FALSE(nothing_valid.allows("10.77.0.1"));
    EXPECT_FALSE(peer_allow_list().is_set());
}

}  // namespace
}  // namespace kelm::socket
