/*
 * Checks IPv4 text conversion, the values an Adapter record derives from its address and mask, the
 * destination chosen for its mode, and the list read from the machine. The first three work on
 * made-up values. The last needs known interfaces, so a test starts this same binary in a new
 * network namespace, where an environment variable enables the adapters_child test. The parent
 * sees that run's result as an exit status.
 */
#include "kelm/socket/adapters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "kelm/log.h"
#include "kelm/platform/host.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using Socket::Adapter;

TEST(adapters, ipv4_texts_and_values) {
    // The first component is the highest byte: 192, 168, 1, 0 are C0, A8, 01, 00.
    EXPECT_EQ(ipv4_from_string("192.168.1.0"), 0xC0A80100u);
    EXPECT_EQ(ipv4_from_string("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(ipv4_from_string("192.168.1.300"), 0u);
    EXPECT_EQ(ipv4_from_string("0.0.0.0"), 0u);
    EXPECT_EQ(ipv4_from_string("1.2.3"), 0u);
    EXPECT_EQ(ipv4_to_string(0xC0A80100u), "192.168.1.0");
    EXPECT_EQ(ipv4_to_string(0), "0.0.0.0");
    // Multicast addresses have a first component from 224 to 239; the lists test both edges and
    // their outer neighbours.
    for (const char* text : {"224.0.0.1", "239.255.255.255", "236.10.10.10"}) EXPECT_TRUE(is_valid_multicast_address(text));
    for (const char* text : {"240.0.0.1", "223.255.255.255", "236.10.10", "", "0.0.0.0"})
        EXPECT_FALSE(is_valid_multicast_address(text)) << text;
}

TEST(adapters, a_record_from_texts_derives_its_numbers) {
    const Adapter ten("10.1.2.3", "255.0.0.0", "ten", "");
    EXPECT_EQ(ten.network_id, 0x0A000000u);
    EXPECT_EQ(ten.broadcast_address, "10.255.255.255");
    EXPECT_EQ(ten.host_number, 3);
    EXPECT_EQ(ten.index, -1);
    EXPECT_EQ(ten.adapter_name, "");

    const Adapter loopback("127.0.0.1", "255.255.255.255", "localhost", "");
    // A mask of all ones leaves no host bits, so network and broadcast both equal the address.
    EXPECT_EQ(loopback.broadcast_address, "127.0.0.1");
    EXPECT_EQ(loopback.network_id, 0x7F000001u);
    EXPECT_EQ(loopback.host_number, 1);

    // Without a dot there is no last component and the number is -1; with a dot but no digits
    // after it, it is 0.
    EXPECT_EQ(Adapter("no dots", "255.0.0.0", "", "").host_number, -1);
    EXPECT_EQ(Adapter("1.2.3.x", "255.0.0.0", "", "").host_number, 0);
    const Adapter none;
    EXPECT_EQ(none.host_number, -1);
    EXPECT_EQ(none.network_id, 0u);
    EXPECT_EQ(none.ip_address, "");
}

TEST(adapters, a_record_from_the_system_has_six_mac_bytes) {
    platform::network_adapter adapter;
    adapter.name = "eth7";
    adapter.description = "Ethernet 7";
    adapter.hardware_address = {0x00, 0x1b, 0x21, 0x0a, 0xbb, 0xcc};
    adapter.index = 4;
    const Adapter record(adapter, {"192.168.1.20", "255.255.255.0"});
    // The newline is part of the stored text, so comparisons have to include it.
    EXPECT_EQ(record.mac_address, "00:1b:21:0a:bb:cc\n");
    EXPECT_EQ(record.adapter_name, "eth7");
    EXPECT_EQ(record.name, "Ethernet 7");
    EXPECT_EQ(record.index, 4);
    EXPECT_EQ(record.network_id, 0xC0A80100u);
    EXPECT_EQ(record.broadcast_address, "192.168.1.255");
    EXPECT_EQ(record.host_number, 20);

    // Missing bytes of a short hardware address are filled with zeros up to six.
    adapter.hardware_address = {0xde, 0xad};
    EXPECT_EQ(Adapter(adapter, {"0.0.0.0", "0.0.0.0"}).mac_address, "de:ad:00:00:00:00\n");
}

TEST(adapters, announcements_go_to_the_address_of_the_mode) {
    Adapter record("192.168.1.20", "255.255.255.0", "lan", "");
    EXPECT_EQ(record.get_destination_address(), "192.168.1.20");
    record.mode = Adapter::mode_broadcast;
    EXPECT_EQ(record.get_destination_address(), "192.168.1.255");
    record.mode = Adapter::mode_multicast;
    record.multicast_group = "236.10.10.10";
    EXPECT_EQ(record.get_destination_address(), "236.10.10.10");

    test::log_capture capture;
    // Multicast mode with an unusable group falls back to the adapter's own address and logs an
    // error.
    record.multicast_group = "";
    EXPECT_EQ(record.get_destination_address(), "192.168.1.20");
    EXPECT_TRUE(capture.contains(" is not a valid multicast address", log_level_error));
    record.mode = 7;
    EXPECT_EQ(record.get_destination_address(), "192.168.1.20");
    EXPECT_TRUE(capture.contains("Invalid mode for adapter", log_level_error));
}

// The machine's own list, read in a private network namespace with a veth pair, so that the
// adapters are known. The parent test starts this binary there; the links stay down.
const char* child_variant() { return std::getenv("KESTRIX_ADAPTERS_CHILD"); }

int run_child(const std::string& variant, const std::string& address_setup) {
    // The shell takes the argument after the script as $0, here this binary's path. The steps are
    // chained with &&, so a failed setup also gives a non-zero status. address_setup lands inside
    // single quotes and must not contain any itself.
    const std::string command = "unshare -n sh -c 'ip link set lo up && ip link add kxa0 type veth peer name kxa1" +
                                address_setup + " && KESTRIX_ADAPTERS_CHILD=" + variant +
                                " exec \"$0\" --gtest_filter=adapters_child.* >/dev/null 2>&1' '" +
                                platform::executable_path() + "'";
    return std::system(command.c_str());
}

TEST(adapters, the_machine_list_in_a_namespace) {
    EXPECT_EQ(run_child("with_address", " && ip addr add 192.0.2.7/24 dev kxa0"), 0);
    EXPECT_EQ(run_child("without_address", ""), 0);
}

const Adapter* find_named(const std::vector<Adapter>& records, const std::string& name) {
    // The result points into the caller's vector and is valid as long as that vector is unchanged;
    // null means no such name.
    for (const auto& record : records)
        if (record.adapter_name == name) return &record;
    return nullptr;
}

TEST(adapters_child, lists_every_address_and_ends_with_localhost) {
    if (!child_variant()) GTEST_SKIP() << "runs inside the namespace that the_machine_list_in_a_namespace makes";
    const bool with_address = std::string(child_variant()) == "with_address";
    auto& manager = network_adapter_manager::instance();
    const auto records = manager.get_adapters();
    // The two veth ends and the closing localhost record; the namespace's lo adds no further one.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.back(), Adapter("127.0.0.1", "255.255.255.255", "localhost", ""));

    const Adapter* first = find_named(records, "kxa0");
    const Adapter* second = find_named(records, "kxa1");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(std::regex_match(first->mac_address, std::regex("([0-9a-f]{2}:){5}[0-9a-f]{2}\n")));
    EXPECT_GT(first->index, 0);
    EXPECT_NE(first->index, second->index);
    EXPECT_EQ(second->ip_address, "0.0.0.0");

    Adapter chosen;
    ASSERT_TRUE(manager.get_default_adapter(chosen));
    if (with_address) {
        EXPECT_EQ(first->ip_address, "192.0.2.7");
        EXPECT_EQ(first->subnet_mask, "255.255.255.0");
        EXPECT_EQ(first->broadcast_address, "192.0.2.255");
        // The /24 mask keeps 192.0.2, which is C0 00 02, and clears the last byte.
        EXPECT_EQ(first->network_id, 0xC0000200u);
        EXPECT_EQ(chosen, *first);
    } else {
        // Adapters without an address are listed but never chosen.
        EXPECT_EQ(first->ip_address, "0.0.0.0");
        EXPECT_EQ(chosen.name, "localhost");
        EXPECT_EQ(chosen.network_id, 0x7F000001u);
    }
}

}  // namespace
}  // namespace kelm::socket
