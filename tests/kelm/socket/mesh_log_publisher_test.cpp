// Log publishing between nodes: the packet text, the publisher installed in the process log on
// loopback (127.0.0.0/24, other nodes at 127.0.0.x), and the real program in a network namespace
// joined to another by a veth pair.
#include "kelm/socket/mesh_log_publisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kelm/log_manager.h"
#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "tests/kelm/socket/mesh_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kelm::socket {
namespace {

using test::udp_node;
namespace fs = std::filesystem;

// The test program re-run inside a namespace (see program_in_namespace_test) sends one datagram from the
// address in KESTRIX_TEST_SEND_FROM and exits with 0 when it went out.
const bool is_sender_child = [] {
    const char* from = std::getenv("KESTRIX_TEST_SEND_FROM");
    if (!from) return false;
    udp_node node(from);
    const bool sent = node.is_bound() && node.send(std::getenv("KESTRIX_TEST_SEND_BYTES"), mesh_log_port,
                                                   std::getenv("KESTRIX_TEST_SEND_TO"));
    std::exit(sent ? 0 : 1);
}();

log_message example_message() {
    log_message message;
    message.id = 12;
    message.time = timing::date_time(2026, 12, 15, 2, 5, 40, 16, 250);
    message.module = "global.thread";
    message.level = log_level_info;
    message.text = "one\n<two> & three";
    message.server_name = "node-7";
    return message;
}

TEST(log_message_packet, is_the_six_elements_in_order_with_escaped_texts) {
    EXPECT_EQ(log_message_to_xml(example_message()),
              "<id>\n12\n</id>\n"
              "<time>\n2026 12 2 15 5 40 16 250\n</time>\n"
              "<module>\nglobal.thread\n</module>\n"
              "<level>\n0\n</level>\n"
              "<message>\none&#xA;&lt;two> &amp; three\n</message>\n"
              "<server_name>\nnode-7\n</server_name>\n");
}

TEST(log_message_packet, reads_back_what_was_written) {
    const log_message written = example_message();
    const log_message read = parse_network_message(log_message_to_xml(written));
    EXPECT_EQ(read.id, written.id);
    EXPECT_EQ(read.time, written.time);
    EXPECT_EQ(read.module, written.module);
    EXPECT_EQ(read.level, written.level);
    EXPECT_EQ(read.text, written.text);
    EXPECT_EQ(read.server_name, written.server_name);
}

struct packet_case {
    const char* name;
    std::string text;
    int64_t id;
    int32_t level;
    std::string message;
    std::string server_name;
};

class log_message_packet_cases : public testing::TestWithParam<packet_case> {};

TEST_P(log_message_packet_cases, reads_what_it_can) {
    const packet_case& expected = GetParam();
    const log_message read = parse_network_message(expected.text);
    EXPECT_EQ(read.id, expected.id);
    EXPECT_EQ(read.level, expected.level);
    EXPECT_EQ(read.text, expected.message);
    EXPECT_EQ(read.server_name, expected.server_name);
}

INSTANTIATE_TEST_SUITE_P(
    texts, log_message_packet_cases,
    testing::Values(
        packet_case{"not_tagged", "just some bytes", -1, 0, "", ""},
        packet_case{"any_order_and_unknown_elements",
                    "<server_name>\nn\n</server_name>\n<extra>\n<inner>\n1\n</inner>\n</extra>\n"
                    "<level>\n1\n</level>\n<message>\nm\n</message>\n",
                    -1, 1, "m", "n"},
        // One bad number keeps its default and the elements after it are still read.
        packet_case{"level_not_a_number",
                    "<id>\nx\n</id>\n<level>\nhigh\n</level>\n<message>\nm\n</message>\n<server_name>\nn\n"
                    "</server_name>\n",
                    -1, 0, "m", "n"},
        packet_case{"no_server_name", "<id>\n5\n</id>\n<level>\n2\n</level>\n<message>\nm\n</message>\n", 5, 2, "m",
                    ""},
        packet_case{"cut_short", "<id>\n7\n</id>\n<message>\npart", 7, 0, "part", ""}),
    [](const testing::TestParamInfo<packet_case>& info) { return std::string(info.param.name); });

// The publisher installed in the process log, its mesh on 127.0.0.0/24.
class mesh_log_publisher_test : public testing::Test {
protected:
    mesh_log_publisher_test()
        : port_(test::free_port(platform::socket_type::datagram)), network_("127.0.0.255", port_, true) {
        auto publisher = std::make_unique<mesh_log_publisher>(port_);
        mesh_ = &publisher->get_mesh();
        mesh_->select_network(Socket::Adapter("127.0.0.1", "255.255.255.0", "test network", ""));
        log_manager::instance().set_publisher(std::move(publisher));
        // The log thread starts the mesh: the port is taken once it listens.
        ready_ = test::wait_until([this] { return !udp_node("127.0.0.1", port_).is_bound(); });
    }
    ~mesh_log_publisher_test() override { log_manager::instance().set_publisher(nullptr); }

    // The message of the process log whose text is the given one.
    std::optional<log_message> logged(const test::log_capture& log, const std::string& text) {
        std::optional<log_message> found;
        test::wait_until([&] {
            for (const auto& message : log.messages())
                if (message.text == text) found = message;
            return found.has_value();
        });
        return found;
    }

    // Whether a packet with this text reaches the network's broadcast address within the time.
    bool is_published(const std::string& text, int timeout_ms = 300) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto packet = network_.receive(50);
            if (packet && parse_network_message(*packet).text == text) return true;
        }
        return false;
    }

    uint16_t port_;
    udp_node network_;
    mesh_network* mesh_ = nullptr;
    bool ready_ = false;
};

TEST_F(mesh_log_publisher_test, a_received_message_joins_the_log_under_its_sender_and_goes_no_further) {
    ASSERT_TRUE(ready_);
    test::log_capture log;
    udp_node node("127.0.0.2");
    log_message debug = example_message();
    debug.level = log_level_debug;
    debug.text = "debug from node-7";
    ASSERT_TRUE(node.send(log_message_to_xml(debug), port_));
    log_message error = example_message();
    error.time = timing::date_time(2001, 2, 3, 6, 4, 5, 6, 7);
    error.level = log_level_error;
    error.module = "global.remote";
    ASSERT_TRUE(node.send(log_message_to_xml(error), port_));

    const auto received = logged(log, error.text);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->server_name, "node-7");
    EXPECT_EQ(received->level, log_level_error);
    EXPECT_EQ(received->module, "global.remote");
    // Stamped with the local time of arrival, not the sender's.
    EXPECT_GT(received->time.year, 2001);
    EXPECT_NE(log_manager::instance().format_line(*received).find(" - node-7 - [global.remote] - ERROR : one\n<two>"),
              std::string::npos);
    EXPECT_EQ(test::count_containing(log.texts(), "debug from node-7"), 0u);
    EXPECT_FALSE(is_published(error.text));
}

TEST_F(mesh_log_publisher_test, a_message_without_server_name_carries_its_sender_address) {
    ASSERT_TRUE(ready_);
    test::log_capture log;
    udp_node node("127.0.0.2");
    ASSERT_TRUE(node.send("<message>\nnameless\n</message>\n", port_));
    ASSERT_TRUE(node.send("not a log message", port_));

    const auto nameless = logged(log, "nameless");
    ASSERT_TRUE(nameless.has_value());
    EXPECT_EQ(nameless->server_name, "127.0.0.2");
    const auto garbage = logged(log, "");
    ASSERT_TRUE(garbage.has_value());
    EXPECT_EQ(garbage->server_name, "127.0.0.2");
    EXPECT_EQ(garbage->level, log_level_info);
    EXPECT_FALSE(is_published("nameless"));
}

TEST_F(mesh_log_publisher_test, a_local_message_is_only_logged) {
    test::log_capture log;
    log_warning << log_module{"mesh.test"} << "kept at home";
    EXPECT_TRUE(logged(log, "kept at home").has_value());
    EXPECT_FALSE(is_published("kept at home"));
}

// A copy of the real program in network namespace a, joined by a veth pair on 10.213.0.0/24 to
// namespace b, where a raw packet listener watches the link. Creating namespaces needs root:
// skipped without.
class program_in_namespace_test : public testing::Test {
protected:
    void SetUp() override {
        const std::string suffix = std::to_string(platform::process_id());
        a_ = "kx_mesh_a_" + suffix;
        b_ = "kx_mesh_b_" + suffix;
        if (!ip({"netns", "add", a_})) GTEST_SKIP() << "cannot create network namespaces (needs root and ip netns)";
        ASSERT_TRUE(ip({"netns", "add", b_}));
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"-n", a_, "link", "add", "kxa", "type", "veth", "peer", "name", "kxb", "netns", b_},
                 {"-n", a_, "addr", "add", "10.213.0.1/24", "dev", "kxa"},
                 {"-n", b_, "addr", "add", "10.213.0.2/24", "dev", "kxb"},
                 // A host outside a's network, on b's side of the link.
                 {"-n", b_, "addr", "add", "10.214.0.1/32", "dev", "kxb"},
                 {"-n", a_, "link", "set", "kxa", "up"},
                 {"-n", b_, "link", "set", "kxb", "up"},
                 {"-n", a_, "link", "set", "lo", "up"},
                 {"-n", b_, "link", "set", "lo", "up"},
                 // So that a takes datagrams from outside its network in at all.
                 {"-n", a_, "route", "add", "10.214.0.0/24", "dev", "kxa"}})
            ASSERT_TRUE(ip(arguments));
    }

    // Deleting a namespace also removes the veth pair, from both sides.
    void TearDown() override {
        ip({"netns", "del", a_});
        ip({"netns", "del", b_});
    }

    static bool run(std::vector<std::string> arguments, std::vector<std::string> environment = {},
                    const std::string& folder = {}) {
        platform::process_start start;
        start.arguments = std::move(arguments);
        start.working_directory = folder;
        if (!environment.empty()) {
            start.environment = platform::environment_snapshot();
            start.environment.insert(start.environment.end(), environment.begin(), environment.end());
        }
        int32_t status = -1;
        return !platform::run_process(start, status) && status == 0;
    }

    static bool ip(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "ip");
        return run(std::move(arguments));
    }

    // Sends bytes to a's log port from an address of namespace b.
    bool send_from_b(const std::string& from, const std::string& bytes) {
        return run({"ip", "netns", "exec", b_, platform::executable_path()},
                   {"KESTRIX_TEST_SEND_FROM=" + from, "KESTRIX_TEST_SEND_TO=10.213.0.1",
                    "KESTRIX_TEST_SEND_BYTES=" + bytes});
    }

    std::string a_;
    std::string b_;
};

// The raw listener in b for datagrams of a's address on the log port; it ends once told to, or
// after a minute.
class port_watch {
public:
    explicit port_watch(const std::string& name_space)
        : thread_([this, name_space] {
              platform::process_start start;
              start.arguments = {"ip", "netns", "exec", name_space, "python3",
                                 kelm::test::fixtures_dir() + "/udp_port_watch.py", "kxb", "10.213.0.1",
                                 std::to_string(mesh_log_port), "60", result(), stop_file()};
              int32_t status = -1;
              platform::run_process(start, status);
          }) {}
    ~port_watch() {
        test::write_file(stop_file(), "stop\n");
        if (thread_.joinable()) thread_.join();
    }

    // A Python start in another namespace: seconds on a loaded machine.
    bool is_listening() const {
        return test::wait_until([this] { return fs::exists(result() + ".ready"); }, 30000);
    }
    // The datagrams seen; -1 when the listener did not report.
    int count() {
        test::write_file(stop_file(), "stop\n");
        if (thread_.joinable()) thread_.join();
        if (!fs::exists(result())) return -1;
        return std::atoi(test::read_file(result()).c_str());
    }

private:
    std::string result() const { return folder_.file("count"); }
    std::string stop_file() const { return folder_.file("stop"); }

    test::temp_dir folder_;
    std::thread thread_;
};

TEST_F(program_in_namespace_test, the_program_sends_no_log_datagram_and_takes_them_only_from_its_network) {
    test::temp_dir folder;
    test::temp_dir elsewhere;
    const std::string program = folder.file("kestrix");
    fs::copy_file(kelm::test::kestrix_binary(), program);
    const auto log = [&folder] {
        std::string all;
        for (const auto& entry : fs::directory_iterator(folder.file("logs")))
            if (entry.path().filename().string().starts_with("log_")) all += test::read_file(entry.path());
        return all;
    };

    port_watch watch(b_);
    ASSERT_TRUE(watch.is_listening());
    bool program_ok = false;
    // Its log file shows the first lines up to a second late, and later still on a loaded machine: the
    // program lives long enough after that for both datagrams to arrive before it stops.
    std::thread program_run([&] {
        program_ok = run({"ip", "netns", "exec", a_, program, "-sleep", "6000", "-h"}, {}, elsewhere.path());
    });
    // The mesh runs once the log thread has written the first lines.
    const bool started = test::wait_until(
        [&] { return fs::exists(folder.file("logs")) && log().find("Sleeping for 6000 ms") != std::string::npos; },
        10000);
    bool sent = false;
    if (started)
        sent = send_from_b("10.214.0.1", "<message>\nfrom outside\n</message>\n") &&
               send_from_b("10.213.0.2", "<message>\nfrom inside\n</message>\n<server_name>\ninsider\n"
                                         "</server_name>\n");
    program_run.join();
    ASSERT_TRUE(started);
    ASSERT_TRUE(program_ok);
    EXPECT_TRUE(sent);

    // Not one datagram of a's on the log port crossed the link, though it logged many lines.
    EXPECT_EQ(watch.count(), 0);
    const std::string lines = log();
    EXPECT_NE(lines.find("INFO : Sleeping for 6000 ms\n"), std::string::npos);
    EXPECT_EQ(test::count_containing({lines}, " - insider - [global] - INFO : from inside\n"), 1u);
    EXPECT_EQ(lines.find("from outside"), std::string::npos);
    EXPECT_NE(lines.find("Datagram from 10.214.0.1 is not from the selected network - Dropped."), std::string::npos);
}

}  // namespace
}  // namespace kelm::socket
