// The agent headless on loopback: each test gives its agent free ports and its own name, so tests
// run side by side in one namespace. Other nodes are played by raw sockets on 127.0.0.x.

#include "kelm/socket/agent/kestrix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "kelm/platform/clock.h"
#include "kelm/platform/host.h"
#include "kelm/string_utils.h"
#include "kelm/timing/clock.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/startup_shortcut.h"
#include "kelm/socket/tcp_server.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/timing/clock.h"
#include "tests/kelm/socket/mesh_test_support.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/installed_products_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using test::wait_until;

// Makes the datagram a node sends to announce itself: a record with only these three fields
// filled, written as text and wrapped as the value of command_announce with an empty payload. The
// ip is just what the record claims. The socket that sends the datagram decides its real source,
// so a test can make the two differ.
std::string announcement(const std::string& name, const std::string& ip, const std::string& target_args = {}) {
    system_info record;
    record.name = name;
    record.ip = ip;
    record.target_args = target_args;
    std::ostringstream text;
    write_system_info(text, record);
    return kestrix_command::serialize(command_announce, text.str(), {});
}

// An overlay that draws nothing. It keeps no count itself: the factory lambda that makes it does
// the counting.
class counting_overlay : public system::ident_overlay {
public:
    void set_text(const std::string&, const std::string&) override {}
    void set_position(int32_t, int32_t) override {}
    void set_color(const system::rgba_color&) override {}
    void show() override {}
    void hide() override {}
};

// Gives each test a described machine, an empty home directory and helpers to look into the agent.
// The helpers that read the table of systems lock agent.mutex_, because the agent's own thread
// changes that table once start has run.
class kestrix_test : public ::testing::Test {
protected:
    // Commands arrive over TCP and announcements over UDP, so each port is looked up for its own
    // kind of socket. The lambda holds its own copy of the name, as the agent may call it long
    // after the argument is gone.
    kestrix_environment environment(const std::string& name) {
        kestrix_environment result;
        result.ports.command = test::free_port(platform::socket_type::stream);
        result.ports.discovery = test::free_port(platform::socket_type::datagram);
        result.computer_name = [name] { return name; };
        return result;
    }

    // Copies the names out under the lock, in the order of the table. Tests compare the result
    // with an ordered list, so they check the sorting as well as the contents.
    static std::vector<std::string> system_names(kestrix& agent) {
        std::lock_guard lock(agent.mutex_);
        std::vector<std::string> names;
        for (const auto& [name, system] : agent.systems_) names.push_back(name);
        return names;
    }

    // Locks only for the one lookup. The system may join or leave right after, so a test that also
    // needs the record takes the lock itself and looks again.
    static bool knows(kestrix& agent, const std::string& name) {
        std::lock_guard lock(agent.mutex_);
        return agent.systems_.count(name) != 0;
    }

    // An announcement from 127.0.0.x to the agent's discovery port.
    static void announce(const kestrix_environment& to, const std::string& name, const std::string& from) {
        // The socket is bound to the same address that the record claims, so the announcement
        // passes the agent's source check. It goes out once and the socket closes on return.
        test::udp_node sender(from);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(sender.send(announcement(name, from), static_cast<uint16_t>(to.ports.discovery)));
    }

    // Sends the datagram again and again, as a node repeats its announcement, until done() holds:
    // one datagram may be lost.
    static bool send_until(test::udp_node& from, const std::string& datagram, const kestrix_environment& to,
                           const std::function<bool()>& done) {
        // The datagram goes out before done() is asked, so it is sent at least once even if the
        // condition holds already. The pause gives the agent's thread time to read it before the
        // check.
        return wait_until([&] {
            from.send(datagram, static_cast<uint16_t>(to.ports.discovery));
            test::pause_ms(50);
            return done();
        });
    }

    // The origin of a test's fake clock, past the window of every log throttle (the throttles are
    // statics of the process) that an earlier test, or an earlier round of a repeated run, began.
    static uint64_t fresh_clock_origin() {
        static uint64_t next = 20'000'000'000;
        // The first call gives 20'001'000'000, the next 20'002'000'000. These lie above the fixed
        // origins that other tests here use, the largest of which is 5'000'000'000, so a throttle
        // begun under one of those has also run out.
        return next += 1'000'000;
    }

    // This machine has two displays, which is the number the construction test expects in the
    // node's record.
    test::machine_fixture machine_{"one_gpu_two_displays"};
    // Declared before the two variables below because both take paths from it. Members are
    // destroyed in reverse order, so the variables go first and never outlive the directory they
    // point to.
    test::temp_dir home_;
    test::scoped_environment_variable config_home_{"XDG_CONFIG_HOME", home_.path()};
    test::scoped_environment_variable registry_{"KESTRIX_REGISTRY_DIR", home_.file("registry")};
};

TEST_F(kestrix_test, construction_names_the_node_selects_it_and_describes_its_displays) {
    size_t overlays_made = 0;
    kestrix_environment with_overlays = environment("Render-PC07");
    // The factory captures the counter by reference. The counter is declared before the agent, so
    // it is still there for as long as the agent can call the factory.
    with_overlays.make_ident_overlay = [&] {
        ++overlays_made;
        return std::make_unique<counting_overlay>();
    };
    kestrix agent(with_overlays);
    std::lock_guard lock(agent.mutex_);
    // The environment gave "Render-PC07": the node keeps its name in lower case, and the selection
    // holds the same lowered form. Were the two to differ, the node would not find itself among
    // the selected systems.
    EXPECT_EQ(agent.self_.name, "render-pc07");
    EXPECT_EQ(agent.settings_.selected_systems, std::set<std::string>{"render-pc07"});
    EXPECT_TRUE(agent.self_.is_edid_mosaic_control_allowed);
    EXPECT_EQ(agent.self_.displays.size(), 2u);
    EXPECT_EQ(overlays_made, ident_overlay_count);
    // Construction does not enter the node in its own table. Its row comes later, from hearing its
    // own announcement or from reading a configuration.
    EXPECT_TRUE(agent.systems_.empty());
    EXPECT_FALSE(agent.is_running());
}

TEST_F(kestrix_test, first_installed_version_is_the_default_target) {
    {
        // With nothing installed there is no default target, and no recent product is made up. The
        // block ends this agent before products are added for the next one.
        kestrix agent(environment("bare"));
        std::lock_guard lock(agent.mutex_);
        EXPECT_FALSE(agent.self_.target_pvi.has_version());
        EXPECT_TRUE(agent.settings_.recent_products.empty());
    }
    // The products have to be in place before the second agent is constructed, since the test
    // never starts it and expects the result at once.
    test::installed_products_fixture registry("installed_products_scan");
    for (const char* file : {"brell531/bin64/brell_v_5_3_1_show_x64.exe", "brell534/bin64/brell_v_5_3_4_show_x64.exe",
                             "cinder/bin64/cinder_v_2_1_0_lab_x64.exe"})
        registry.add_file(file);
    kestrix agent(environment("installed"));
    const product_version_info expected("brell", {5, 3, 1}, 0, {}, "");
    std::lock_guard lock(agent.mutex_);
    // Three executables make two products: brell with versions 5.3.1 and 5.3.4, and cinder with
    // 2.1.0.
    EXPECT_EQ(agent.self_.installed_products.size(), 2u);
    // The target is the first version found, 5.3.1, and not the newest one of the same product,
    // 5.3.4. It also becomes the only entry of the recent products.
    EXPECT_EQ(agent.self_.target_pvi, expected);
    ASSERT_EQ(agent.settings_.recent_products.size(), 1u);
    EXPECT_EQ(agent.settings_.recent_products.front(), expected);
    EXPECT_EQ(agent.settings_.selected_systems, std::set<std::string>{"installed"});
}

TEST_F(kestrix_test, only_a_version_becomes_the_local_target) {
    kestrix agent(environment("chooser"));
    const product_version_info chosen("brell", {5, 3, 4}, 0, {}, "");
    // A product name alone is not enough: 0.0.0 counts as having no version and is refused.
    EXPECT_FALSE(agent.set_local_target_pvi(product_version_info("brell", {0, 0, 0}, 0, {}, "")));
    EXPECT_TRUE(agent.set_local_target_pvi(chosen));
    // This refusal comes after a valid choice, so the check below also shows that a refused target
    // leaves the earlier one in place.
    EXPECT_FALSE(agent.set_local_target_pvi(product_version_info()));
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_pvi, chosen);
}

TEST_F(kestrix_test, start_up_delay_applies_only_with_the_start_up_shortcut) {
    // The round without the shortcut has to come first, because the file written in the second
    // round stays in the home directory until the test ends.
    for (const bool with_shortcut : {false, true}) {
        SCOPED_TRACE(with_shortcut);
        if (with_shortcut) {
            std::filesystem::create_directories(home_.file("autostart"));
            test::write_file(get_startup_shortcut_path(), "[Desktop Entry]\n");
        }
        // Checks the set-up in both rounds: without this, a file in the wrong place would make the
        // second round test the case without a delay.
        ASSERT_EQ(has_startup_shortcut(), with_shortcut);
        kestrix agent(environment("delayed"));
        // The delay is in milliseconds: 300 appears in the log as 0.3s. It is set between
        // construction and start because start reads it.
        agent.self_.startup_delay = 300;
        test::log_capture log;
        // start itself blocks for the delay, so timing the call is enough. The steady clock cannot
        // be set back, which would falsify the measured time. Only the lower bound is checked,
        // since a loaded machine may take longer.
        const auto before = std::chrono::steady_clock::now();
        agent.start();
        const auto waited = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(log.contains("Delaying start for 0.3s", log_level_info), with_shortcut);
        if (with_shortcut) {
            EXPECT_GE(waited, std::chrono::milliseconds(300));
        }
    }
}

TEST_F(kestrix_test, node_hears_its_own_announcement_and_keeps_no_link_to_itself) {
    kestrix agent(environment("self"));
    agent.start();
    ASSERT_TRUE(wait_until([&] { return knows(agent, "self"); }));
    std::lock_guard lock(agent.mutex_);
    const system_info& own = agent.systems_.at("self");
    EXPECT_EQ(own.ip, "127.0.0.1");
    // The node is in its own table like any other system, but without a client: commands to itself
    // run directly and need no connection.
    EXPECT_EQ(own.client, nullptr);
    EXPECT_EQ(agent.self_.ip, "127.0.0.1");
}

TEST_F(kestrix_test, announcement_tells_whether_the_target_is_installed_and_the_latest) {
    const product_version_info target("demo", {1, 1, 5}, 0, {}, "");
    const product_version_info newer("demo", {1, 1, 7}, 0, {}, "");
    // valid means that the target is among the installed versions, latest that no installed
    // version is newer. With target 1.1.5 and 1.1.7 beside it, the target is valid but not the
    // latest. With 1.1.7 alone it is neither.
    struct installed_case {
        std::vector<product_version_info> versions;
        bool valid;
        bool latest;
    };
    const std::vector<installed_case> cases{
        {{target}, true, true},
        {{target, newer}, true, false},
        {{newer}, false, false},
    };
    for (const auto& installed : cases) {
        SCOPED_TRACE(installed.versions.size());
        kestrix agent(environment("installer"));
        {
            // Filled in before start, so that the first announcement already carries the target
            // and the versions it is judged by. The lock ends with this block and is not held
            // while the agent starts.
            std::lock_guard lock(agent.mutex_);
            agent.self_.target_pvi = target;
            agent.self_.installed_products["demo"].versions = installed.versions;
        }
        agent.start();
        ASSERT_TRUE(wait_until([&] { return knows(agent, "installer"); }));
        std::lock_guard lock(agent.mutex_);
        // This is the record as it was heard, read back from the datagram, so the two flags are
        // shown to survive being written and parsed.
        const system_info& heard = agent.systems_.at("installer");
        EXPECT_EQ(heard.target_pvi, target);
        EXPECT_EQ(heard.target_valid, installed.valid);
        EXPECT_EQ(heard.target_runs_latest_installed, installed.latest);
    }
}

// The node repeats its record every second; each change of it goes out with the next
// announcement, and so does a change back.
TEST_F(kestrix_test, the_nodes_announcement_follows_every_change_of_its_record) {
    // Declared before the agent, so that the agent's thread has stopped before the fake clock goes
    // away.
    platform::fake_clock clock(1'000'000, 0);
    kestrix agent(environment("teller"));
    agent.start();
    // The first announcement leaves a second after the agent's thread has read the clock.
    ASSERT_TRUE(wait_until([&] {
        // Each poll moves the clock by just over a second. A single advance could come before the
        // agent's thread has first read the clock, and then no announcement would ever fall due.
        clock.advance_ms(1001);
        return knows(agent, "teller");
    }));
    const auto heard_arguments = [&] {
        std::lock_guard lock(agent.mutex_);
        return agent.systems_.at("teller").target_args;
    };
    // The list holds a new value, a longer one, an empty one and a return to the first. The empty
    // one shows that cleared arguments are told too, and the return that an announcement sent
    // before is not mistaken for the current one.
    for (const std::string arguments : {"-a", "-a -b", "", "-a"}) {
        {
            std::lock_guard lock(agent.mutex_);
            agent.self_.target_args = arguments;
        }
        // One advance per change is enough here: the thread is known to be running, and 1001 ms
        // makes the next announcement due.
        clock.advance_ms(1001);
        EXPECT_TRUE(wait_until([&] { return heard_arguments() == arguments; })) << arguments;
    }
}

// The GUI is told of each system that joins or leaves, at once; a repeated announcement is no change.
TEST_F(kestrix_test, peer_expires_between_five_and_six_seconds_after_its_last_announcement) {
    platform::fake_clock clock(1'000'000, 0);
    kestrix_environment ports = environment("watcher");
    std::atomic<int> told{0};
    // Called from the agent's side while the test reads the counter, hence the atomic.
    ports.systems_changed = [&] { ++told; };
    kestrix agent(ports);
    agent.start();
    announce(ports, "peer", "127.0.0.2");
    ASSERT_TRUE(wait_until([&] { return knows(agent, "peer"); }));
    // The same announcement again. It must not raise the counter, which is compared with the
    // number of systems below.
    announce(ports, "peer", "127.0.0.2");
    test::pause_ms(60);
    int before_expiry = 0;
    {
        std::lock_guard lock(agent.mutex_);
        EXPECT_NE(agent.systems_.at("peer").client, nullptr);
        // Cleared under the same lock in which the counter is read, so that the flag found at the
        // end was set after this point.
        agent.systems_changed_ = false;
        before_expiry = told;
        EXPECT_EQ(before_expiry, static_cast<int>(agent.systems_.size()));  // one per system joined
    }
    // One expiry pass per advance: the pass runs when more than 1000 ms passed since the last.
    for (const int64_t step : {1001, 1001, 1001, 1001, 995}) {
        // The steps add up to 4 * 1001 + 995 = 4999 ms of silence, just under five seconds. The
        // last step is shorter than the interval between passes, so it brings the peer to the edge
        // without starting another pass.
        clock.advance_ms(step);
        test::pause_ms(60);
        ASSERT_TRUE(knows(agent, "peer")) << "gone early";
    }
    // Brings the silence to 4999 + 1002 = 6001 ms, and the time since the last pass to 1997 ms. A
    // pass is due, and it finds the peer past its limit.
    clock.advance_ms(1002);
    EXPECT_TRUE(wait_until([&] { return !knows(agent, "peer"); }));
    std::lock_guard lock(agent.mutex_);
    EXPECT_TRUE(agent.systems_changed_);
    // The node's own row joined meanwhile, as its clock ran on: the peer's leaving is one more.
    EXPECT_EQ(told, before_expiry + static_cast<int>(agent.systems_.count("watcher")) + 1);
}

// A peer repeats its announcement unchanged second after second: each repeat keeps it past the
// silence limit, and a changed one replaces its record, also when it changes back.
TEST_F(kestrix_test, repeated_announcements_keep_the_peer_and_a_changed_one_replaces_its_record) {
    platform::fake_clock clock(1'000'000, 0);
    kestrix_environment ports = environment("watcher");
    kestrix agent(ports);
    agent.start();
    test::udp_node peer("127.0.0.20");
    const auto send = [&](const std::string& arguments) {
        return peer.send(announcement("peer", "127.0.0.20", arguments), static_cast<uint16_t>(ports.ports.discovery));
    };
    // The peer's arguments and when it was last heard; empty while it is unknown.
    const auto heard = [&]() -> std::optional<std::pair<std::string, int64_t>> {
        std::lock_guard lock(agent.mutex_);
        const auto found = agent.systems_.find("peer");
        if (found == agent.systems_.end()) return std::nullopt;
        return std::pair{found->second.target_args, static_cast<int64_t>(found->second.last_seen)};
    };
    ASSERT_TRUE(send("-a"));
    ASSERT_TRUE(wait_until([&] { return heard() && heard()->first == "-a"; }));
    // Eight advances of 1001 ms make 8008 ms, well past the silence limit. A peer whose repeats
    // did not renew its entry would drop out on the way, and the wait in this loop would fail.
    for (int second = 0; second < 8; ++second) {
        clock.advance_ms(1001);
        // The fake clock stands still until the next advance, so the arrival time must be exactly
        // this value. Waiting for it also makes sure that each repeat has been handled before the
        // clock moves on.
        const auto now = static_cast<int64_t>(get_time_ms());
        ASSERT_TRUE(send("-a"));
        ASSERT_TRUE(wait_until([&] { return heard() && heard()->second == now; })) << "second " << second;
    }
    for (const std::string arguments : {"-b", "-a"}) {
        ASSERT_TRUE(send(arguments));
        EXPECT_TRUE(wait_until([&] { return heard() && heard()->first == arguments; })) << arguments;
    }
}

// A repeated announcement leaves the panels alone; one that changes any field of the record
// has them redrawn.
TEST_F(kestrix_test, only_an_announcement_that_changes_the_record_makes_the_gui_dirty) {
    platform::fake_clock clock(3'000'000'000, 0);
    const kestrix_environment ports = environment("shower");
    kestrix agent(ports);
    agent.start();
    test::udp_node peer("127.0.0.14");
    const auto port = static_cast<uint16_t>(ports.ports.discovery);
    ASSERT_TRUE(peer.send(announcement("peer", "127.0.0.14"), port));
    ASSERT_TRUE(wait_until([&] { return knows(agent, "peer"); }));
    // Taken once the peer's record shows this announcement's arrival time.
    const auto dirty_after = [&](const std::string& datagram) {
        // Without this advance last_seen could equal now before the datagram arrives, and the wait
        // below would end too early. Four calls move the clock by 40 ms in all, so the node's own
        // announcement, due after a second, cannot come in between.
        clock.advance_ms(10);
        const auto now = static_cast<int64_t>(get_time_ms());
        {
            std::lock_guard lock(agent.mutex_);
            agent.gui_dirty_ = false;
        }
        EXPECT_TRUE(peer.send(datagram, port));
        EXPECT_TRUE(wait_until([&] {
            std::lock_guard lock(agent.mutex_);
            return agent.systems_.at("peer").last_seen == now;
        }));
        std::lock_guard lock(agent.mutex_);
        return agent.gui_dirty_;
    };
    EXPECT_FALSE(dirty_after(announcement("peer", "127.0.0.14")));
    EXPECT_TRUE(dirty_after(announcement("peer", "127.0.0.14", "-fullscreen")));
    EXPECT_FALSE(dirty_after(announcement("peer", "127.0.0.14", "-fullscreen")));
    // Going back to empty arguments is a change like any other: the comparison is with the record
    // as it stands, not with the first one heard.
    EXPECT_TRUE(dirty_after(announcement("peer", "127.0.0.14")));
}

TEST_F(kestrix_test, announcements_whose_address_is_not_their_source_are_dropped) {
    // A clock of its own, so that no earlier test's warning holds this one back.
    platform::fake_clock clock(fresh_clock_origin(), 0);
    const kestrix_environment ports = environment("listener");
    kestrix agent(ports);
    agent.start();
    test::log_capture log;
    test::udp_node liar("127.0.0.3");
    EXPECT_TRUE(send_until(liar, announcement("victim", "127.0.0.9"), ports,
                           [&] { return log.contains("sent from 127.0.0.3", log_level_warning); }));
    // The agent takes in this peer after it has read the false announcement, so the missing victim
    // below is a refusal and not merely a datagram still waiting.
    test::udp_node honest("127.0.0.4");
    ASSERT_TRUE(send_until(honest, announcement("honest", "127.0.0.4"), ports, [&] { return knows(agent, "honest"); }));
    EXPECT_FALSE(knows(agent, "victim"));
}

TEST_F(kestrix_test, hostile_datagrams_never_keep_an_honest_peer_out) {
    const kestrix_environment ports = environment("besieged");
    kestrix agent(ports);
    agent.start();
    test::udp_node hostile("127.0.0.12");
    const auto port = static_cast<uint16_t>(ports.ports.discovery);
    // Large, but still below the 65507 bytes that one UDP datagram over IPv4 can carry, so it is
    // sent whole.
    const std::string huge_value(60000, 'x');
    // Each round sends five kinds: text that is no command, an empty datagram, an announcement
    // whose value is no record, a command of another type, and a well-formed announcement with an
    // address that is not its source.
    for (int round = 0; round < 300; ++round) {
        hostile.send("garbage " + std::to_string(round), port);
        hostile.send({}, port);
        hostile.send(kestrix_command::serialize(command_announce, huge_value, {}), port);
        hostile.send(kestrix_command::serialize(command_set_network_id, "0", {}), port);
        hostile.send(announcement("forged" + std::to_string(round), "127.0.0.99"), port);
    }
    // The flood may overflow the socket's buffer, so the honest peer announces as a node does,
    // again and again.
    test::udp_node honest("127.0.0.13");
    EXPECT_TRUE(wait_until([&] {
        honest.send(announcement("honest", "127.0.0.13"), port);
        test::pause_ms(50);
        return knows(agent, "honest");
    }));
    // The node's own row and the honest peer, in table order. None of the 300 forged names may
    // appear, and waiting for the exact list allows the node's own row to come in last.
    const std::vector<std::string> expected{"besieged", "honest"};
    EXPECT_TRUE(wait_until([&] { return system_names(agent) == expected; }));
}

TEST_F(kestrix_test, names_that_differ_in_any_byte_are_two_systems_in_natural_order) {
    const kestrix_environment ports = environment("table");
    kestrix agent(ports);
    agent.start();
    announce(ports, "pc10", "127.0.0.5");
    announce(ports, "pc01", "127.0.0.6");
    announce(ports, "pc1", "127.0.0.7");
    announce(ports, "pc2", "127.0.0.8");
    // Five systems: the four announced here and the node itself.
    ASSERT_TRUE(wait_until([&] { return system_names(agent).size() >= 5; }));
    // Digits are compared as numbers, so pc2 comes before pc10, which plain byte order would turn
    // round. pc01 and pc1 have the same number, yet they stay two entries with a fixed order
    // between them.
    const std::vector<std::string> expected{"pc01", "pc1", "pc2", "pc10", "table"};
    EXPECT_EQ(system_names(agent), expected);
    std::lock_guard lock(agent.mutex_);
    // Each of the two names still has its own address, so neither announcement was written over
    // the other's record.
    EXPECT_EQ(agent.systems_.at("pc01").ip, "127.0.0.6");
    EXPECT_EQ(agent.systems_.at("pc1").ip, "127.0.0.7");
}

TEST_F(kestrix_test, a_known_name_keeps_its_address_until_it_has_been_silent_and_the_nodes_own_name_never_moves) {
    platform::fake_clock clock(5'000'000'000, 0);
    const kestrix_environment ports = environment("mover");
    kestrix agent(ports);
    agent.start();
    test::log_capture log;
    announce(ports, "roamer", "127.0.0.10");
    ASSERT_TRUE(wait_until([&] { return knows(agent, "roamer"); }));
    // Returns a copy of the whole record, taken under the lock. at() throws if the name is absent,
    // so callers first make sure that it is known.
    const auto roamer = [&] {
        std::lock_guard lock(agent.mutex_);
        return agent.systems_.at("roamer");
    };
    // Kept only to compare pointers. It is never followed, since the client may be gone by the
    // time the name has moved.
    tcp_client* const first_link = roamer().client;

    announce(ports, "roamer", "127.0.0.11");
    EXPECT_TRUE(wait_until([&] {
        return log.contains("Ignored an announcement of roamer from 127.0.0.11: that name is at 127.0.0.10",
                            log_level_warning);
    }));
    EXPECT_EQ(roamer().ip, "127.0.0.10");
    EXPECT_EQ(roamer().client, first_link);

    // Silent for the expiry time: the name may move, with a new link.
    clock.advance_ms(static_cast<int64_t>(silence_limit_ms) + 1);
    // The old entry has to lapse before the new address is accepted, and the agent's thread does
    // that in its own time. The announcement is therefore repeated until the name shows the new
    // address.
    EXPECT_TRUE(wait_until([&] {
        announce(ports, "roamer", "127.0.0.11");
        test::pause_ms(20);
        return knows(agent, "roamer") && roamer().ip == "127.0.0.11";
    }));
    // Only the presence of a link is checked. Comparing it with first_link would prove nothing,
    // because a new client may be given the memory of the old one.
    EXPECT_NE(roamer().client, nullptr);
    // The first address comes back: the name stays where it went, and the clash is told.
    announce(ports, "roamer", "127.0.0.10");
    EXPECT_TRUE(wait_until([&] {
        return log.contains("Ignored an announcement of roamer from 127.0.0.10: that name is at 127.0.0.11",
                            log_level_warning);
    }));
    EXPECT_EQ(roamer().ip, "127.0.0.11");

    clock.advance_ms(5001);  // past the warnings' throttle
    announce(ports, "mover", "127.0.0.12");
    EXPECT_TRUE(wait_until([&] { return log.contains("from 127.0.0.12: that name is at 127.0.0.1, this node"); }));
    std::lock_guard lock(agent.mutex_);
    const auto own = agent.systems_.find("mover");
    // The jumps of the clock exceed the silence limit, so the node's own row may be out of the
    // table at this moment. If it is there, it must show the node's own address and no link.
    EXPECT_TRUE(own == agent.systems_.end() || (own->second.ip == "127.0.0.1" && own->second.client == nullptr));
}

TEST_F(kestrix_test, names_from_peers_reach_the_log_without_their_line_feeds) {
    // A clock of its own, so that no earlier test's warning holds this one back.
    platform::fake_clock clock(fresh_clock_origin(), 0);
    const kestrix_environment ports = environment("reader");
    kestrix agent(ports);
    agent.start();
    test::log_capture log;
    test::udp_node liar("127.0.0.14");
    // The name holds a line feed followed by text shaped like a log entry. Written out as it is,
    // it would look like a separate line of the log.
    const std::string forged_line = "x\n2026/01/01 - 00:00:00 - vm - [global] - ERROR : forged";
    ASSERT_TRUE(send_until(liar, announcement(forged_line, "127.0.0.15"), ports,
                           [&] { return log.contains("sent from 127.0.0.14", log_level_warning); }));
    // The line feed shows up as a question mark, which keeps the name readable on the line of the
    // warning it belongs to.
    EXPECT_TRUE(log.contains("announcement of x?2026/01/01", log_level_warning));
    EXPECT_FALSE(log.contains("\n2026/01/01"));
}

TEST_F(kestrix_test, with_a_peer_list_only_the_listed_peers_announce_link_and_command) {
    test::scoped_environment_variable peers("KESTRIX_PEERS", "127.0.0.20, 127.0.0.32/30");
    const kestrix_environment ports = environment("picky");
    kestrix agent(ports);
    agent.start();
    // Counted from here: start saves the default adapter's network.
    std::atomic<int> emitted{0};
    const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
    test::log_capture log;
    announce(ports, "friend", "127.0.0.20");
    announce(ports, "neighbour", "127.0.0.33");
    announce(ports, "stranger", "127.0.0.21");
    // The node's own address needs no entry.
    ASSERT_TRUE(wait_until([&] { return knows(agent, "friend") && knows(agent, "neighbour") && knows(agent, "picky"); }));
    // Told once per throttle period, which an earlier run may have begun: told again until it is.
    const auto told = [&](const std::string& line, const std::function<void()>& again) {
        // Repeats the refused action in every poll. The limit of 7000 ms is longer than the
        // warnings' throttle of about five seconds, so a period begun earlier ends within the
        // wait.
        return wait_until(
            [&] {
                again();
                test::pause_ms(100);
                return log.contains(line, log_level_warning);
            },
            7000);
    };
    EXPECT_TRUE(told("Ignored the announcement of stranger from 127.0.0.21",
                     [&] { announce(ports, "stranger", "127.0.0.21"); }));
    EXPECT_FALSE(knows(agent, "stranger"));

    const auto port = static_cast<uint16_t>(ports.ports.command);
    const auto command = [](const std::string& value) {
        // Over TCP a command ends with the delimiter. Without it the agent would go on waiting for
        // the rest.
        return kestrix_command::serialize(command_set_target_arguments, value, {}) + default_delimiter;
    };
    // Loopback is the selected network here, but 127.0.0.1 is not on the list.
    test::raw_stream local;
    ASSERT_TRUE(local.connect(port));
    EXPECT_TRUE(told("Refused the commands of 127.0.0.1", [&] { local.send(command("-local")); }));
    test::raw_stream listed;
    ASSERT_TRUE(listed.connect(port, ipv4_from_string("127.0.0.20")));
    ASSERT_TRUE(listed.send(command("-listed")));
    // Exactly one: the "-local" commands were sent at least once before, and had any of them run,
    // the count would be higher.
    EXPECT_TRUE(wait_until([&] { return emitted == 1; }));
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_args, "-listed");
}

TEST_F(kestrix_test, command_table_runs_handlers_and_emits_once_per_settings_change) {
    struct command_case {
        int32_t type;
        std::string value;
        int emissions;
    };
    // The first four rows do nothing: the reserved type, the type count, a negative number and an
    // announcement given as a command. Each of the others changes one setting and is reported
    // once. The agent is not started, so nothing else can raise the count.
    const std::vector<command_case> cases{
        {command_reserved, "x", 0},
        {command_type_count, "x", 0},
        {-1, "x", 0},
        {command_announce, "x", 0},
        {command_set_target_arguments, "-fullscreen -p 2", 1},
        {command_set_multicast_enabled, "0", 1},
        {command_set_multicast_address, "236.1.2.3", 1},
        {command_set_network_id, "2130706433", 1},
    };
    kestrix agent(environment("table"));
    for (const auto& command : cases) {
        SCOPED_TRACE(command.type);
        int emitted = 0;
        // Connected anew in each round together with its own counter, so every command is counted
        // by itself.
        const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
        agent.execute_command(command.type, command.value, {});
        EXPECT_EQ(emitted, command.emissions);
    }
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_args, "-fullscreen -p 2");
    EXPECT_EQ(agent.get_multicast_address(), "236.1.2.3");
    // 2130706433 is 127 * 16777216 + 1, that is 0x7F000001 or 127.0.0.1. The command carries the
    // network as a decimal number.
    EXPECT_EQ(agent.get_network_id(), 0x7F000001u);
}

TEST_F(kestrix_test, multicast_command_switches_the_current_adapter_without_changing_the_choice) {
    kestrix agent(environment("caster"));
    agent.start();
    std::lock_guard lock(agent.mutex_);
    agent.execute_command(command_set_multicast_enabled, "1", {});
    EXPECT_EQ(agent.adapter_.mode, Socket::Adapter::mode_multicast);
    // No address was set in this test, so this is the group that the agent starts out with.
    EXPECT_EQ(agent.adapter_.multicast_group, "236.10.10.10");
    // Text that is no number switches multicast off, as "0" does.
    agent.execute_command(command_set_multicast_enabled, "no", {});
    EXPECT_EQ(agent.adapter_.mode, Socket::Adapter::mode_broadcast);
    // The user's own choice stays on although the command has just switched the adapter to
    // broadcast. The two are separate: the command acts on the adapter in use, the setting records
    // what was chosen.
    EXPECT_TRUE(agent.settings_.kx_use_multicast_ui_state);
}

TEST_F(kestrix_test, commands_over_tcp_run_in_order_and_reserved_types_do_nothing) {
    const kestrix_environment ports = environment("receiver");
    kestrix agent(ports);
    agent.start();
    // Counted from here: start saves the default adapter's network.
    std::atomic<int> emitted{0};
    const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
    test::raw_stream peer;
    ASSERT_TRUE(peer.connect(static_cast<uint16_t>(ports.ports.command)));
    const std::string delimiter = default_delimiter;
    // Five messages in a single send, so the agent has to split them at the delimiters. The first
    // three must be passed over without closing the connection or losing what follows.
    ASSERT_TRUE(peer.send(kestrix_command::serialize(command_reserved, "ignored", {}) + delimiter +
                          kestrix_command::serialize(31, "ignored", {}) + delimiter + "garbage" + delimiter +
                          kestrix_command::serialize(command_set_target_arguments, "first", {}) + delimiter +
                          kestrix_command::serialize(command_set_target_arguments, "second", {}) + delimiter));
    // Two emissions for five messages: only the two settings commands count. That the arguments
    // end as "second" shows they ran in the order sent.
    ASSERT_TRUE(wait_until([&] { return emitted == 2; }));
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_args, "second");
}

TEST_F(kestrix_test, hostile_command_connections_never_hold_up_a_good_one) {
    const kestrix_environment ports = environment("guarded");
    kestrix agent(ports);
    agent.start();
    // Counted from here: start saves the default adapter's network.
    std::atomic<int> emitted{0};
    const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
    const auto port = static_cast<uint16_t>(ports.ports.command);
    // A payload count far beyond the bytes that follow it.
    std::string overcounted = kestrix_command::serialize(command_set_target_arguments, "-evil", "x");
    // Replaces the eight characters that open the payload section and give its count as 1. The
    // command then announces 999999999 payloads while a single one follows.
    overcounted.replace(overcounted.find("<bin>\n1\n"), 8, "<bin>\n999999999\n");
    // As many as one address may hold, leaving room for the good one.
    std::vector<test::raw_stream> hostile(max_server_connections_per_address - 1);
    // Odd connections send 200000 bytes without a delimiter, even ones the overcounted command.
    // try_send is used because the agent may stop reading or close the connection before
    // everything is taken.
    for (size_t i = 0; i < hostile.size(); ++i) {
        ASSERT_TRUE(hostile[i].connect(port));
        // Garbage without end, or the overcounted command.
        hostile[i].try_send(i % 2 ? std::string(200000, '\x07') : overcounted + default_delimiter);
    }
    test::raw_stream good;
    ASSERT_TRUE(good.connect(port));
    ASSERT_TRUE(good.send(kestrix_command::serialize(command_set_target_arguments, "-good", {}) + default_delimiter));
    // Waits for the first emission, then a little longer, so that a late run of the "-evil"
    // command would still be counted before the exact check.
    EXPECT_TRUE(wait_until([&] { return emitted >= 1; }));
    test::pause_ms(100);
    EXPECT_EQ(emitted, 1);
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.self_.target_args, "-good");
}

using steady_time = std::chrono::steady_clock::time_point;

// The longest time between two of the moments, or before the first or after the last.
int64_t longest_gap_ms(const std::vector<steady_time>& moments, steady_time from, steady_time to) {
    // The moments must be in ascending order. For moments at 300 and 900 ms between 0 and 2000 the
    // gaps are 300, 600 and 1100, so the result is 1100. Without moments it is the whole span, so
    // that hearing nothing counts as the longest silence. A last moment after the end gives a
    // negative gap, which is ignored.
    int64_t longest = 0;
    steady_time last = from;
    for (const steady_time moment : moments) {
        longest = std::max<int64_t>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(moment - last).count());
        last = moment;
    }
    return std::max<int64_t>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(to - last).count());
}

// A host with many addresses announces a name from each, then opens many connections from each
// that send the start of a command, below the low-water mark, and fall silent, some of them
// closed and opened again all the while. The good peer's commands keep arriving and the node
// keeps announcing.
TEST_F(kestrix_test, a_flood_from_many_announced_addresses_stops_neither_commands_nor_announcements) {
    const kestrix_environment ports = environment("flooded");
    const auto discovery = static_cast<uint16_t>(ports.ports.discovery);
    const auto command_port = static_cast<uint16_t>(ports.ports.command);
    kestrix agent(ports);
    // Guards the list of applied commands, which the agent's side appends to while the test reads
    // it.
    std::mutex applied_mutex;
    std::vector<std::pair<std::string, steady_time>> applied;
    const auto token = agent.configuration_changed_.connect([&] {
        std::lock_guard lock(applied_mutex);
        applied.emplace_back(agent.self_.target_args, std::chrono::steady_clock::now());
    });
    agent.start();

    // Each of the node's links to the systems it knows comes from 127.0.0.1 on loopback, and no
    // address may hold more than its bound: far fewer systems than on a LAN.
    constexpr uint32_t flooders = 20;
    const auto flooder = [](uint32_t i) { return test::loopback_address + 30 + i; };
    std::atomic<bool> running{true};
    // Repeats all the announcements about every 300 ms, well within the silence limit, so the
    // flooders and the good peer remain known systems throughout.
    std::thread announcer([&] {
        test::udp_node good_node("127.0.0.2");
        std::vector<std::unique_ptr<test::udp_node>> nodes;
        for (uint32_t i = 0; i < flooders; ++i)
            nodes.push_back(std::make_unique<test::udp_node>(platform::format_ipv4(flooder(i))));
        while (running) {
            good_node.send(announcement("goodpeer", "127.0.0.2"), discovery);
            for (uint32_t i = 0; i < flooders; ++i)
                nodes[i]->send(announcement("flood" + std::to_string(i), platform::format_ipv4(flooder(i))), discovery);
            test::pause_ms(300);
        }
    });
    std::thread flooding;
    // Closed before the agent goes.
    std::vector<test::raw_stream> flood(flooders * 30);
    // May run twice: a joined thread is no longer joinable. The test calls it before its checks,
    // and the object below calls it again on the way out.
    const auto finish = [&] {
        running = false;
        for (std::thread* thread : {&announcer, &flooding})
            if (thread->joinable()) thread->join();
    };
    // A failed ASSERT returns from the test early, and destroying a thread that is still joinable
    // ends the process. This object is declared after the threads, the connections and the agent,
    // so its destructor runs before any of them goes.
    struct at_exit {
        std::function<void()> run;
        ~at_exit() { run(); }
    } joined{finish};
    // 22 systems: the 20 flooders, the good peer and the node itself. The flood begins only when
    // all are known.
    ASSERT_TRUE(wait_until([&] { return system_names(agent).size() == flooders + 2; }, 10000));
    test::raw_stream good;
    ASSERT_TRUE(good.connect(command_port, test::loopback_address + 1));

    // The first 16 characters of a valid command, without its delimiter: the agent can never
    // complete it and has to keep waiting.
    const std::string part = kestrix_command::serialize(command_set_target_arguments, "-flood", {}).substr(0, 16);
    flooding = std::thread([&] {
        // Stream k connects from address k % 20, so the connections are spread evenly. A stream
        // that is open already is opened anew, and a refused connection is simply skipped.
        const auto open = [&](size_t k) {
            if (flood[k].connect(command_port, flooder(static_cast<uint32_t>(k % flooders)))) flood[k].try_send(part);
        };
        for (size_t k = 0; k < flood.size() && running; ++k) open(k);
        // Starts over with the streams one by one. 7 and 600 have no common factor, so each stream
        // gets its turn before one comes round again, and neighbouring steps use different
        // addresses.
        for (size_t k = 0; running; k = (k + 7) % flood.size()) {
            open(k);
            test::pause_ms(1);
        }
    });

    // The node hears its own announcements: each renews its entry.
    std::vector<steady_time> heard;
    int64_t last_seen = -1;
    const auto look_for_announcement = [&] {
        std::unique_lock lock(agent.mutex_, std::try_to_lock);  // a node that holds it is not announcing
        if (!lock.owns_lock() || !agent.systems_.count("flooded")) return;
        // The entry's time changes when the node hears itself again. An unchanged time means the
        // same announcement, which must not be counted twice.
        if (agent.systems_.at("flooded").last_seen == last_seen) return;
        last_seen = agent.systems_.at("flooded").last_seen;
        heard.push_back(std::chrono::steady_clock::now());
    };
    int sent = 0;
    const steady_time begin = std::chrono::steady_clock::now();
    const steady_time end = begin + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < end) {
        // The running number lets the checks below find a lost, repeated or reordered command.
        const std::string value = "-good " + std::to_string(sent++);
        good.send(kestrix_command::serialize(command_set_target_arguments, value, {}) + default_delimiter);
        look_for_announcement();
        test::pause_ms(50);
    }
    const std::string last = "-good " + std::to_string(sent - 1);
    // The commands run in the order sent, so once the last one has been applied none before it is
    // still on its way.
    const bool all_applied = wait_until([&] {
        std::lock_guard lock(applied_mutex);
        return !applied.empty() && applied.back().first == last;
    });
    finish();

    EXPECT_TRUE(all_applied);
    // The node announces itself every second, so 2000 ms allows for one late or missed
    // announcement but not for a standstill.
    EXPECT_LE(longest_gap_ms(heard, begin, end), 2000) << heard.size() << " announcements heard";
    std::vector<steady_time> command_times;
    std::lock_guard lock(applied_mutex);
    for (const auto& [value, time] : applied)
        if (value.rfind("-good ", 0) == 0) {
            // The number expected is how many were counted so far, so the values must run 0, 1, 2
            // without a gap or a repeat.
            EXPECT_EQ(value, "-good " + std::to_string(command_times.size()));
            command_times.push_back(time);
        }
    EXPECT_EQ(command_times.size(), static_cast<size_t>(sent));
    // Ends the span at the last command, so that the quiet after it does not count. If none
    // arrived, the span is the full six seconds and the check fails.
    EXPECT_LE(longest_gap_ms(command_times, begin, std::min(end, command_times.empty() ? end : command_times.back())),
              2000);
}

TEST_F(kestrix_test, strangers_share_a_small_quota_of_command_connections_and_known_systems_do_not) {
    const kestrix_environment ports = environment("quota");
    kestrix agent(ports);
    agent.start();
    const auto port = static_cast<uint16_t>(ports.ports.command);
    // Once the agent has named its known systems (the node's own address among them) to the
    // server, a stranger's connections beyond its quota are closed at once, long before the
    // bound of one address.
    std::vector<test::raw_stream> strangers;
    // Each poll opens one more connection and keeps the earlier ones open in the vector, so they
    // go on counting against the quota. Polling ends with the first one that is closed within 50
    // ms.
    ASSERT_TRUE(wait_until([&] {
        strangers.emplace_back();
        EXPECT_TRUE(strangers.back().connect(port, test::loopback_address + 9));
        return strangers.back().is_closed_by_peer(50);
    }));
    EXPECT_LT(strangers.size(), max_server_connections_per_address);
    // These come from the node's own address, a known system. Twice the strangers' quota is opened
    // and all of them must stay open.
    std::vector<test::raw_stream> known(2 * max_connections_per_other_address);
    for (auto& connection : known) ASSERT_TRUE(connection.connect(port));
    for (auto& connection : known) EXPECT_FALSE(connection.is_closed_by_peer(50));
}

TEST_F(kestrix_test, a_system_counts_as_known_to_the_connection_quota_while_it_is_in_the_table) {
    const kestrix_environment ports = environment("quota-follows");
    kestrix agent(ports);
    agent.start();
    const auto port = static_cast<uint16_t>(ports.ports.command);
    const uint32_t peer = test::loopback_address + 8;  // 127.0.0.9
    // Opens twice a stranger's quota of connections from the peer's address: whether one of them
    // was closed at once.
    std::vector<test::raw_stream> connections;
    const auto refused_beyond_the_quota = [&] {
        // Closes the connections of the round before, so that each round starts with none of its
        // own held.
        connections.clear();
        bool refused = false;
        // Stops at the first refusal. If all are accepted, twice the quota was open at once and
        // the address is treated as known.
        for (size_t opened = 0; opened < 2 * max_connections_per_other_address && !refused; ++opened) {
            connections.emplace_back();
            EXPECT_TRUE(connections.back().connect(port, peer));
            refused = connections.back().is_closed_by_peer(50);
        }
        return refused;
    };
    ASSERT_TRUE(wait_until(refused_beyond_the_quota));
    // Announced just once. Nothing renews the entry afterwards, so it lapses by itself in the
    // second half of the test.
    announce(ports, "peer9", "127.0.0.9");
    ASSERT_TRUE(wait_until([&] { return knows(agent, "peer9"); }));
    // The server learns of the new system some time after the table does, hence the polling.
    EXPECT_TRUE(wait_until([&] { return !refused_beyond_the_quota(); }));
    // Silent for the silence limit, it leaves the table and shares the strangers' quota again at
    // once: two rounds, far fewer connections than the bound of a known address.
    ASSERT_TRUE(wait_until([&] { return !knows(agent, "peer9"); }, 10000));
    EXPECT_TRUE(wait_until(refused_beyond_the_quota, 300));
}

TEST_F(kestrix_test, selection_sends_to_known_systems_and_runs_the_node_itself_locally) {
    kestrix agent(environment("solo"));
    int emitted = 0;
    const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
    std::lock_guard lock(agent.mutex_);
    agent.settings_.selected_systems.insert("never-heard-of");
    // Before the node's own record exists the command goes nowhere.
    agent.send_command_to_selected_systems(command_set_target_arguments, "early");
    EXPECT_EQ(agent.self_.target_args, "");
    EXPECT_EQ(emitted, 0);
    // Enters a copy of the node's own record by hand, as this agent is never started and so cannot
    // hear itself.
    agent.get_or_add_system("solo") = agent.self_;
    // The node's own name runs the command here and now, which is why the result can be checked on
    // the next line. The unknown name in the selection is passed over.
    agent.send_command_to_selected_systems(command_set_target_arguments, "-windowed");
    EXPECT_EQ(agent.self_.target_args, "-windowed");
    EXPECT_EQ(emitted, 1);
    // Another name that is no link of ours is never executed here.
    system_info stranger;
    stranger.name = "stranger";
    agent.send_command_to_system(stranger, command_set_target_arguments, "hijacked", {});
    EXPECT_EQ(agent.self_.target_args, "-windowed");
    agent.execute_serialized_command(agent.self_,
                                     kestrix_command::serialize(command_set_target_arguments, "encoded", {}));
    EXPECT_EQ(agent.self_.target_args, "encoded");
}

TEST_F(kestrix_test, update_step_waits_for_the_gui_panel) {
    for (const bool with_panel : {false, true}) {
        SCOPED_TRACE(with_panel);
        std::atomic<int> checks{0};
        kestrix_environment counting = environment("updater");
        counting.update_step = [&] { ++checks; };
        kestrix agent(counting);
        // Set before start, because the timer makes its first call as soon as it starts and would
        // find no panel otherwise.
        if (with_panel) agent.gui_id_ = 4000;
        agent.start();
        // The timer runs its work at once when it starts.
        if (with_panel) {
            EXPECT_TRUE(wait_until([&] { return checks == 1; }));
        }
        // Leaves time for a call that should not come: a second one with the panel, or any at all
        // without it.
        test::pause_ms(200);
        EXPECT_EQ(checks, with_panel ? 1 : 0);
    }
}

TEST_F(kestrix_test, destruction_waits_for_the_step_in_progress) {
    auto agent = std::make_unique<kestrix>(environment("stopper"));
    agent->start();
    std::atomic<bool> destroyed{false};
    std::thread destroyer;
    {
        // The step blocks on the agent mutex while we hold it.
        std::unique_lock lock(agent->mutex_);
        // Gives the agent's thread time to reach the mutex, so that the destructor really meets a
        // step in progress.
        test::pause_ms(50);
        // Destruction needs a thread of its own: it waits for the step, the step waits for the
        // mutex, and this thread holds the mutex. The lock keeps its own pointer to the mutex, so
        // it still works when reset has emptied the agent pointer.
        destroyer = std::thread([&] {
            agent.reset();
            destroyed = true;
        });
        test::pause_ms(200);
        EXPECT_FALSE(destroyed);
    }
    // Comes after the block on purpose: joining with the mutex still held would wait for ever.
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

TEST_F(kestrix_test, configured_network_that_is_absent_stays_configured_behind_the_default) {
    kestrix agent(environment("stranded"));
    const uint32_t absent = ipv4_from_string("10.99.0.0");
    EXPECT_EQ(agent.select_network(absent), 0x7F000001u);
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.get_network_id(), absent);
    EXPECT_TRUE(agent.adapter_selected_);
    EXPECT_EQ(agent.self_.ip, "127.0.0.1");
}

TEST_F(kestrix_test, configuration_keeps_the_configured_network_while_the_default_stands_in) {
    int refreshes = 0;
    kestrix_environment with_panels = environment("keeper");
    // Plain int is enough, as the count is read before the agent's thread has started.
    with_panels.refresh_panels = [&] { ++refreshes; };
    kestrix agent(with_panels);
    const uint32_t absent = ipv4_from_string("10.99.0.0");
    std::istringstream file("<nm>\n<auto_run_local_target>\n1\n</auto_run_local_target>\n"
                            "<auto_run_local_target_timeout>\n2500\n</auto_run_local_target_timeout>\n"
                            "<sys_select_iter>\npeer\n</sys_select_iter>\n<kx_network_id>\n" +
                            std::to_string(absent) + "\n</kx_network_id>\n</nm>\n");
    // Read before start, so that start finds the configured network and does not save the default
    // adapter's in its place.
    agent.read_configuration(file);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(agent.get_auto_run_local_target());
    EXPECT_EQ(agent.get_auto_run_local_target_timeout(), 2500);
    agent.start();
    std::ostringstream saved;
    agent.write_configuration(saved);
    EXPECT_NE(saved.str().find("<kx_network_id>\n" + std::to_string(absent) + "\n</kx_network_id>"),
              std::string::npos);
    std::lock_guard lock(agent.mutex_);
    EXPECT_EQ(agent.adapter_.ip_address, "127.0.0.1");
    // The file listed only "peer", but the node's own name stays in the selection as well.
    EXPECT_EQ(agent.settings_.selected_systems, (std::set<std::string>{"keeper", "peer"}));
    // Reading enters the node's own record, so commands to itself run at once.
    ASSERT_TRUE(agent.systems_.count("keeper"));
    agent.send_command_to_selected_systems(command_set_target_arguments, "-now");
    EXPECT_EQ(agent.self_.target_args, "-now");
}

TEST_F(kestrix_test, with_no_configured_network_the_default_adapters_is_kept_and_saved) {
    kestrix agent(environment("defaulted"));
    std::atomic<int> emitted{0};
    const auto token = agent.configuration_changed_.connect([&] { ++emitted; });
    agent.start();
    EXPECT_EQ(agent.get_network_id(), 0x7F000001u);
    // start stores the default adapter's network and reports it once. This is the emission that
    // other tests avoid by connecting only after start.
    EXPECT_EQ(emitted, 1);
    std::ostringstream saved;
    agent.write_configuration(saved);
    EXPECT_NE(saved.str().find("<kx_network_id>\n2130706433\n</kx_network_id>"), std::string::npos);
    // Once configured, the adapter checks change nothing more.
    test::pause_ms(1200);
    EXPECT_EQ(emitted, 1);
}

// Whether an interface of the namespace is a member of the group, as /proc/net/igmp lists them
// (the group's bytes in memory order, as hexadecimal).
bool is_member(const std::string& group) {
    const uint32_t value = ipv4_from_string(group);
    const std::string listed = string_format("%02X%02X%02X%02X", value & 0xff, (value >> 8) & 0xff,
                                             (value >> 16) & 0xff, value >> 24);
    return test::read_file("/proc/net/igmp").find(listed) != std::string::npos;
}

// Two groups of this process alone (other tests of the namespace join groups as well), under a
// stem of the test's own.
std::pair<std::string, std::string> own_groups(int stem) {
    const std::string prefix = "236." + std::to_string(stem) + "." + std::to_string(platform::process_id() % 250) + ".";
    return {prefix + "1", prefix + "2"};
}

TEST_F(kestrix_test, changing_the_discovery_mode_or_group_leaves_the_group_joined_before) {
    const auto [first, second] = own_groups(77);
    kestrix agent(environment("switcher"));
    // Set before start, so that start joins this group and not the one the agent begins with.
    agent.set_multicast_address(first);
    test::log_capture log;
    agent.start();
    EXPECT_TRUE(is_member(first));
    // The membership is checked right after each call without waiting: leaving and joining are
    // finished when the command returns.
    agent.execute_command(command_set_multicast_enabled, "0", {});
    EXPECT_FALSE(is_member(first));
    agent.execute_command(command_set_multicast_enabled, "1", {});
    EXPECT_TRUE(is_member(first));
    agent.execute_command(command_set_multicast_address, second, {});
    // The new address is followed by the enable command, although multicast is on already: after
    // it the node must be in the new group and no longer in the old one.
    agent.execute_command(command_set_multicast_enabled, "1", {});
    EXPECT_FALSE(is_member(first));
    EXPECT_TRUE(is_member(second));
    // Joining a group twice or leaving one that was not joined would be refused by the system, so
    // an empty error list shows that each step was matched.
    EXPECT_TRUE(log.texts(log_level_error).empty());
}

TEST_F(kestrix_test, the_nodes_own_discovery_settings_take_effect_at_once) {
    const auto [first, second] = own_groups(78);
    kestrix agent(environment("own-switcher"));
    agent.set_multicast_address(first);
    agent.start();
    ASSERT_TRUE(is_member(first));
    agent.set_multicast_address(second);
    EXPECT_TRUE(is_member(first)) << "the address alone is only stored";
    // Brings the adapter in line with the stored settings: it leaves the first group and joins the
    // second without a restart.
    agent.apply_discovery_settings();
    EXPECT_FALSE(is_member(first));
    EXPECT_TRUE(is_member(second));
    {
        std::lock_guard lock(agent.mutex_);
        // The setting is changed directly, as the panel would. Unlike the multicast command,
        // apply_discovery_settings follows this choice, and so it turns to broadcast.
        agent.settings_.kx_use_multicast_ui_state = false;
    }
    agent.apply_discovery_settings();
    EXPECT_FALSE(is_member(second));
    EXPECT_EQ(agent.adapter_.mode, Socket::Adapter::mode_broadcast);
}

TEST_F(kestrix_test, the_multicast_address_is_read_while_peers_replace_it) {
    kestrix agent(environment("reread"));
    // Longer than a string holds in place, so switching between the two values moves between
    // storage of different kinds. A read that overlapped a write could then show a mixture of
    // both.
    const std::string long_group(200, '7');
    std::atomic<bool> done{false};
    // Writes the short group for even i and the long one for odd i, 2000 times in all, while this
    // thread keeps reading.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            agent.execute_command(command_set_multicast_address, i % 2 ? long_group : "236.10.10.10", {});
        done = true;
    });
    size_t torn = 0;
    while (!done) {
        const std::string read = agent.get_multicast_address();
        // Before the first write the agent's initial group is read, which is the same as the short
        // value, so no other text is ever right.
        if (read != long_group && read != "236.10.10.10") ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0u);
}

TEST_F(kestrix_test, waiting_for_an_absent_network_counts_down_and_gives_up) {
    kestrix agent(environment("waiter"));
    agent.set_network_id(ipv4_from_string("10.99.0.0"));
    test::log_capture log;
    // Two tries: the log counts down to 1 and then to 0, and the wait ends with false. The default
    // adapter is there throughout, but it does not count as the network that was configured.
    EXPECT_FALSE(wait_for_network_adapter(agent, 2, 10));
    EXPECT_TRUE(log.contains("First Adapter (localhost) is not ready. Try count left = 1", log_level_info));
    EXPECT_TRUE(log.contains("Try count left = 0", log_level_info));

    // Zero means that no network is configured. The default adapter is then good enough, and the
    // wait succeeds.
    agent.set_network_id(0);
    EXPECT_TRUE(wait_for_network_adapter(agent, 2, 10));
}

}  // namespace
}  // namespace kelm::socket
