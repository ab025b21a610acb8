// The agent's display commands on a simulated machine, and the callbacks through which the
// display windows reach the systems of the table. Agents here are not started: commands are
// executed as the dispatcher would, and a peer is a link to a raw listener.

#include "kelm/socket/agent/kestrix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "kelm/system/recording_process_runner.h"
#include "kelm/system/system_folders.h"
#include "tests/kelm/socket/agent/listening_peer.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using system::basic_displays_ident_data;
using system::basic_edid_data;
using system::basic_mosaic_data;

// Remembers what identification asked of it.
class recording_overlay : public system::ident_overlay {
public:
    // Other text items are dropped, so name holds just the last display name set.
    void set_text(const std::string& item, const std::string& text) override {
        if (item == "display name") name = text;
    }
    void set_position(int32_t, int32_t) override {}
    void set_color(const system::rgba_color&) override {}
    void show() override { shown = true; }
    void hide() override { shown = false; }

    std::string name;
    bool shown = false;
};

// Fields not set here, such as enabled and uses_multiple_gpus, keep their defaults. The rate is in
// thousandths of a hertz: 60000 is 60 Hz.
basic_mosaic_data layout(uint32_t cols, uint32_t rows, std::vector<uint32_t> order, uint32_t millihertz = 60000) {
    basic_mosaic_data record;
    record.topo_cols = cols;
    record.topo_rows = rows;
    record.display_w = 1920;
    record.display_h = 1080;
    record.refresh_rate_mHz = millihertz;
    record.display_order = std::move(order);
    return record;
}

// Runs a record through its own writer, which gives the text a command carries as its value. Tests
// use it both to build commands and to state what a peer should receive.
template <typename record_type>
std::string text_of(const record_type& record,
                    std::ostream& (*writer)(const record_type&, std::ostream&)) {
    std::ostringstream stream;
    writer(record, stream);
    return stream.str();
}

using test::listening_peer;

class kestrix_display_test : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so it must outlive the agent; the tests keep their agents
    // as locals, which are gone before the fixture is.
    kestrix_environment environment(const std::string& name) {
        kestrix_environment result;
        result.computer_name = [name] { return name; };
        result.make_ident_overlay = [this] {
            auto overlay = std::make_unique<recording_overlay>();
            // Ownership leaves with the returned pointer. The raw copy is for looking at the
            // overlay later and is valid just as long as the agent keeps it.
            overlays_.push_back(overlay.get());
            return overlay;
        };
        result.refresh_mosaic_window = [this](int32_t id) { refreshed_windows_.push_back(id); };
        result.process_runner = runner_;
        return result;
    }

    // What the relaunch left for the elevated copy.
    std::string admin_command_file() const { return test::read_file(runtime_.path() + "/kestrix/launch_admin.conf"); }

    // Adds the flags as 0 or 1. It reads through the raw pointers, so call it while the agent that
    // made the overlays is alive.
    size_t shown_overlays() const {
        size_t shown = 0;
        for (const recording_overlay* overlay : overlays_) shown += overlay->shown;
        return shown;
    }

    // As reading the configuration or hearing its own announcement does.
    static void enter_own_record(kestrix& agent) {
        // The table and the node's own record are both touched under the agent's mutex, because a
        // started agent has other threads that use them.
        std::lock_guard lock(agent.mutex_);
        agent.get_or_add_system(agent.self_.name) = agent.self_;
    }

    // The node's layout, which its own record of the table repeats.
    static basic_mosaic_data own_mosaic(kestrix& agent) {
        // Needs enter_own_record first: at() throws if the node has no entry in the table. Both
        // copies are compared under one lock, so a change between the two reads cannot show up as
        // a difference.
        std::lock_guard lock(agent.mutex_);
        EXPECT_EQ(agent.systems_.at(agent.self_.name).current_mosaic, agent.self_.current_mosaic);
        return agent.self_.current_mosaic;
    }

    // Counts grid calls in the simulated driver's log. Zero therefore proves that a layout was
    // refused or handed on before it reached the driver, not that the driver turned it down.
    size_t grid_changes() const {
        return test::count_containing(machine_->call_log(), "NvAPI_Mosaic_SetDisplayGrids");
    }

    // The old machine is gone before the new one is built. Call this before constructing the
    // agent, whose display list is already filled once its constructor returns.
    void use_machine(const std::string& sample) {
        machine_.reset();
        machine_.emplace(sample);
    }

    std::optional<test::machine_fixture> machine_{"one_gpu_two_displays"};
    test::temp_dir home_;
    // Declaration order matters from here on: each variable takes its path from the folder
    // declared before it. Destruction runs in reverse, so a variable's object goes before the
    // folder it points to.
    test::scoped_environment_variable registry_{"KESTRIX_REGISTRY_DIR", home_.file("registry")};
    test::temp_dir runtime_;
    test::scoped_environment_variable runtime_variable_{"XDG_RUNTIME_DIR", runtime_.path()};
    // Starts nothing. A failed start by default: a relaunch that succeeds ends the process.
    std::shared_ptr<system::recording_process_runner> runner_ = std::make_shared<system::recording_process_runner>(1);
    std::vector<recording_overlay*> overlays_;
    std::vector<int32_t> refreshed_windows_;
};

TEST_F(kestrix_display_test, read_callbacks_answer_from_the_table_and_know_nothing_of_strangers) {
    kestrix agent(environment("Stage-Left"));
    enter_own_record(agent);
    system::mosaic_control& control = agent.get_mosaic_control();
    basic_mosaic_data announced = layout(2, 1, {1, 0});
    announced.enabled = true;
    {
        // The lock ends with this block, so the control is not called while the test holds the
        // agent's mutex.
        std::lock_guard lock(agent.mutex_);
        system_info& peer = agent.get_or_add_system("pc10");
        peer.displays.resize(3);
        peer.displays[2].x = 3840;
        peer.current_mosaic = announced;
    }
    // The computer name was given as "Stage-Left"; the node is known by its lower-case form.
    EXPECT_EQ(control.get_local_system(), "stage-left");
    // Names come back sorted: pc10 is first although the node's own record was entered before it.
    EXPECT_EQ(control.get_systems(), (std::vector<std::string>{"pc10", "stage-left"}));
    ASSERT_EQ(control.get_remote_displays("pc10").size(), 3u);
    EXPECT_EQ(control.get_remote_displays("pc10")[2].x, 3840);
    EXPECT_EQ(control.get_remote_displays("stage-left").size(), 2u);
    EXPECT_EQ(control.get_remote_mosaic("pc10"), announced);

    // "pc1" is the beginning of "pc10", so a lookup that matched prefixes would wrongly find the
    // peer here.
    EXPECT_TRUE(control.get_remote_displays("pc1").empty());
    const basic_mosaic_data unknown = control.get_remote_mosaic("pc1");
    // One sum covers five unsigned fields: short of a wraparound it is zero when each of them is
    // zero.
    EXPECT_EQ(unknown.topo_cols + unknown.topo_rows + unknown.display_w + unknown.display_h + unknown.refresh_rate_mHz,
              0u);
    EXPECT_TRUE(unknown.display_order.empty());
    EXPECT_FALSE(unknown.enabled);
    EXPECT_FALSE(unknown.uses_multiple_gpus);
}

TEST_F(kestrix_display_test, window_actions_reach_a_known_peer_as_commands_and_a_stranger_not_at_all) {
    kestrix agent(environment("console"));
    listening_peer peer(agent, "wall");
    system::mosaic_control& control = agent.get_mosaic_control();
    basic_edid_data edid;
    edid.displays = {0, 2};
    basic_displays_ident_data request;
    request.max_displays = 2;
    request.displays.resize(1);
    const basic_mosaic_data grid = layout(2, 1, {0, 1});
    struct window_action {
        // Takes the system name as an argument so that the same action can be aimed at the
        // stranger and at the peer.
        std::function<void(const std::string& system)> act;
        int32_t type;
        std::string value;
    };
    // The lambdas refer to control, edid, grid and request, which must stay alive and unchanged
    // while the actions run. Unset and resurrect carry no value.
    const std::vector<window_action> actions{
        {[&](const std::string& s) { control.remote_edid(s, edid); }, command_edid,
         text_of(edid, &system::write_basic_edid_data)},
        {[&](const std::string& s) { control.remote_set_mosaic(s, grid); }, command_set_mosaic,
         text_of(grid, &system::write_basic_mosaic_data)},
        {[&](const std::string& s) { control.remote_unset_mosaic(s); }, command_unset_mosaic, ""},
        {[&](const std::string& s) { control.remote_identify(s, request); }, command_identify_displays,
         text_of(request, &system::write_basic_displays_ident_data)},
        {[&](const std::string& s) { control.remote_resurrect(s); }, command_resurrect_displays, ""},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.type);
        // The stranger goes first. Were its command sent to the peer after all, the peer would
        // hold one command too many, and the next round would read this type instead of its own.
        action.act("stranger");
        action.act("wall");
        const auto [type, value] = peer.next_command();
        EXPECT_EQ(type, action.type);
        EXPECT_EQ(value, action.value);
    }
    // A type of -1 means that nothing arrived in the given wait. This also catches a surplus
    // command from the last round, which no later round would expose.
    EXPECT_EQ(peer.next_command(300).first, -1);
    EXPECT_EQ(shown_overlays(), 0u);
}

TEST_F(kestrix_display_test, identification_of_the_node_itself_shows_its_overlays_without_a_command) {
    kestrix agent(environment("booth"));
    listening_peer peer(agent, "booth-peer");
    basic_displays_ident_data request;
    request.max_displays = 2;
    // The first number of each entry is the display index. Display 1 is listed before display 0 on
    // purpose, so the names below show that overlays are filled in the order of the request, not
    // by index.
    request.displays = {{1, 1920, 0, 0, 0}, {0, 0, 0, 1920, 0}};
    agent.get_mosaic_control().remote_identify("booth", request);
    // The whole set of overlays is made at once, though two of them are shown.
    ASSERT_EQ(overlays_.size(), ident_overlay_count);
    EXPECT_EQ(shown_overlays(), 2u);
    EXPECT_EQ(overlays_[0]->name, "DISPLAY1");
    EXPECT_EQ(overlays_[1]->name, "DISPLAY0");
    // A peer is linked, so silence here means that a request for the node's own name is handled
    // locally and not sent round.
    EXPECT_EQ(peer.next_command(300).first, -1);

    // The same request as command 27 from a peer, then an empty one, which hides them.
    agent.execute_command(command_identify_displays, "", {});
    // An empty value reads as a request without displays, and the overlays from the direct call go
    // away. Both routes thus work on the same set of overlays.
    EXPECT_EQ(shown_overlays(), 0u);
    agent.execute_command(command_identify_displays, text_of(request, &system::write_basic_displays_ident_data), {});
    EXPECT_EQ(shown_overlays(), 2u);
}

TEST_F(kestrix_display_test, mosaic_on_one_gpu_is_set_and_unset_in_process_and_the_node_describes_it_at_once) {
    kestrix agent(environment("single"));
    enter_own_record(agent);
    test::log_capture log;
    agent.execute_command(command_set_mosaic, text_of(layout(2, 1, {0, 1}), &system::write_basic_mosaic_data), {});
    EXPECT_TRUE(log.contains("Setting mosaic without relaunching.", log_level_info));
    EXPECT_EQ(grid_changes(), 1u);
    // own_mosaic also compares the table entry, so this checks that the command updated both
    // copies and not just the node's own record. No announcement is needed for that.
    const basic_mosaic_data set = own_mosaic(agent);
    EXPECT_TRUE(set.enabled);
    EXPECT_EQ(set.topo_cols, 2u);
    EXPECT_EQ(set.topo_rows, 1u);
    EXPECT_EQ(set.display_order, (std::vector<uint32_t>{0, 1}));

    // The value of an unset means nothing.
    agent.execute_command(command_unset_mosaic, "<basic_mosaic_data>\nrubbish", {});
    EXPECT_TRUE(log.contains("Unsetting mosaic without relaunching.", log_level_info));
    EXPECT_FALSE(own_mosaic(agent).enabled);
    EXPECT_FALSE(log.contains("Failed", log_level_error));
}

TEST_F(kestrix_display_test, an_order_longer_than_the_grid_is_trimmed_to_the_grid_before_it_is_set) {
    kestrix agent(environment("trimmed"));
    enter_own_record(agent);
    test::log_capture log;
    // A 1 x 1 grid has room for one entry and two are given. The surplus is cut and the command
    // succeeds, whereas an order that is too short is refused.
    agent.execute_command(command_set_mosaic, text_of(layout(1, 1, {1, 0}), &system::write_basic_mosaic_data), {});
    EXPECT_TRUE(log.texts(log_level_error).empty());
    EXPECT_EQ(grid_changes(), 1u);
    EXPECT_EQ(own_mosaic(agent).display_order.size(), 1u);
}

TEST_F(kestrix_display_test, a_layout_that_does_not_fit_the_node_is_refused_and_nothing_is_applied) {
    struct refused_case {
        basic_mosaic_data layout;
        std::string reason;
    };
    // The multi-GPU flag would lead to a relaunch. With the same short order it must be refused as
    // well, so the check has to come before that choice.
    basic_mosaic_data multi_gpu = layout(2, 1, {0});
    multi_gpu.uses_multiple_gpus = true;
    // The 3 x 1 case has three entries for three cells, so it passes the length check and fails on
    // the two displays present. 65536 x 65536 is 2^32, which is 0 in 32 bits; the product has to
    // be taken wider, or four entries would seem enough. In the last case the valid indices are 0
    // and 1.
    const std::vector<refused_case> cases{
        {layout(2, 1, {0}), "its display order holds 1 entries for 2 x 1 displays"},
        {multi_gpu, "its display order holds 1 entries for 2 x 1 displays"},
        {layout(3, 1, {0, 1, 0}), "3 x 1 displays asked of 2"},
        {layout(65536, 65536, std::vector<uint32_t>(4, 0)), "its display order holds 4 entries for 65536 x 65536 displays"},
        {layout(2, 1, {0, 2}), "display index 2 out of range (2 displays)"},
    };
    kestrix agent(environment("strict"));
    enter_own_record(agent);
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.reason);
        test::log_capture log;
        agent.execute_command(command_set_mosaic, text_of(refused.layout, &system::write_basic_mosaic_data), {});
        // Comparing the whole list demands exactly one error for each refused command, with its
        // full reason.
        EXPECT_EQ(log.texts(log_level_error), std::vector<std::string>{"Refused to set mosaic: " + refused.reason + "."});
        EXPECT_FALSE(log.contains("relaunching"));
    }
    // Checked after the loop, so these cover all the cases together: no driver call, no process
    // started and the layout still off.
    EXPECT_EQ(grid_changes(), 0u);
    EXPECT_TRUE(runner_->runs().empty());
    EXPECT_FALSE(own_mosaic(agent).enabled);
}

TEST_F(kestrix_display_test, the_mosaic_window_is_refreshed_after_each_layout_command_once_the_panel_exists) {
    main_thread_queue::instance().set_owner_thread();
    kestrix agent(environment("windowed"));
    // Index 7 does not exist on this machine of two displays, so the later set command is refused.
    const std::string refused = text_of(layout(2, 1, {7, 7}), &system::write_basic_mosaic_data);
    agent.execute_command(command_resurrect_displays, "ignored", {});
    // No panel exists yet while gui_id_ has not been set, so the command runs without asking for a
    // refresh.
    EXPECT_TRUE(refreshed_windows_.empty());
    agent.gui_id_ = 5000;
    test::log_capture log;
    for (const int32_t type : {command_resurrect_displays, command_unset_mosaic, command_identify_displays})
        agent.execute_command(type, "ignored", {});
    agent.execute_command(command_set_mosaic, refused, {});
    // Four commands, three refreshes: resurrect, unset and the refused set each ask for one,
    // identification does not. A refused layout still refreshes the window.
    EXPECT_EQ(refreshed_windows_, (std::vector<int32_t>{8160, 8160, 8160}));
    EXPECT_TRUE(log.contains("Resurrecting all displays.", log_level_info));
}

TEST_F(kestrix_display_test, a_layout_across_gpus_is_handed_to_an_elevated_relaunch_as_one_command_line) {
    // Must come before the agent is made, or the agent would hold the displays of the default
    // machine.
    use_machine("two_gpus_eight_displays");
    kestrix agent(environment("spanner"));
    uint32_t first_gpu_display = 0;
    uint32_t second_gpu_display = 0;
    {
        std::lock_guard lock(agent.mutex_);
        const auto& displays = agent.self_.displays;
        // Walks to the first display whose GPU differs from that of display 0. If there is none,
        // the index ends at the size of the list and the assertion stops the test.
        while (second_gpu_display < displays.size() && displays[second_gpu_display].gpu_idx == displays[0].gpu_idx)
            ++second_gpu_display;
        ASSERT_LT(second_gpu_display, displays.size()) << "the machine has displays on two GPUs";
    }
    const std::string order = std::to_string(first_gpu_display) + "," + std::to_string(second_gpu_display);
    // Rates are written in hertz with three decimals: 59940 becomes 59.940. Rounding to whole
    // hertz would turn it into the 60 Hz case.
    for (const auto& [millihertz, rate] : {std::pair{60000u, "60.000"}, std::pair{59940u, "59.940"}}) {
        SCOPED_TRACE(rate);
        test::log_capture log;
        agent.execute_command(
            command_set_mosaic,
            text_of(layout(2, 1, {first_gpu_display, second_gpu_display}, millihertz), &system::write_basic_mosaic_data),
            {});
        EXPECT_TRUE(log.contains("Setting mosaic requires relaunching.", log_level_warning));
        // The whole file is compared, so the second round also shows that the earlier command line
        // was replaced and not added to.
        EXPECT_EQ(admin_command_file(),
                  std::string("-set-mosaic topo=2x1 res=1920x1080@") + rate + " order=" + order + "\n");
    }
    // Both relaunches are recorded because the runner reports failure; the agent carries on after
    // the first and takes the second command.
    ASSERT_EQ(runner_->runs().size(), 2u);
    EXPECT_EQ(runner_->runs()[0].arguments[1], "-run-config-admin");
    // The agent itself leaves the grid alone: the layout is left to the elevated copy.
    EXPECT_EQ(grid_changes(), 0u);
}

TEST_F(kestrix_display_test, a_layout_flagged_multi_gpu_or_an_unset_of_one_needs_the_relaunch_too) {
    kestrix agent(environment("flagged"));
    // The machine has one GPU, so the flag alone forces the relaunch. Index 5 does not exist, but
    // a 1 x 2 grid takes two entries, and the order is cut to 1,0 before the range of its indices
    // matters.
    basic_mosaic_data flagged = layout(1, 2, {1, 0, 5});
    flagged.uses_multiple_gpus = true;
    agent.execute_command(command_set_mosaic, text_of(flagged, &system::write_basic_mosaic_data), {});
    EXPECT_EQ(admin_command_file(), "-set-mosaic topo=1x2 res=1920x1080@60.000 order=1,0\n");

    {
        std::lock_guard lock(agent.mutex_);
        // An unset carries no layout, so whether it needs the relaunch is decided by the node's
        // current layout. Setting the flag here stands in for a layout across GPUs.
        agent.self_.current_mosaic.uses_multiple_gpus = true;
    }
    test::log_capture log;
    agent.execute_command(command_unset_mosaic, "", {});
    EXPECT_TRUE(log.contains("Unsetting mosaic requires relaunching.", log_level_warning));
    EXPECT_EQ(admin_command_file(), "-unset-mosaic\n");
    EXPECT_EQ(runner_->runs().size(), 2u);
    EXPECT_EQ(grid_changes(), 0u);
}

TEST_F(kestrix_display_test, window_calls_while_peer_commands_run_neither_block_nor_lose_the_last_layout) {
    // This agent is started and does listen, so it gets free ports of its own and cannot collide
    // with another node on the same computer.
    kestrix_environment started = environment("busy");
    started.ports.command = test::free_port(platform::socket_type::stream);
    started.ports.discovery = test::free_port(platform::socket_type::datagram);
    kestrix agent(started);
    // Entered before start(), so that the window thread finds exactly one system from its first
    // pass on.
    enter_own_record(agent);
    agent.start();
    system::mosaic_control& control = agent.get_mosaic_control();
    basic_displays_ident_data request;
    request.max_displays = 2;
    request.displays.resize(2);
    // Written by the test's thread and read by the window thread, hence atomic.
    std::atomic<bool> commands_done{false};
    // The GUI thread of the display windows.
    std::thread window([&] {
        while (!commands_done) {
            EXPECT_EQ(control.get_systems().size(), 1u);
            control.get_remote_mosaic("busy");
            // An empty request hides the overlays and the next one shows them, so the window
            // thread keeps changing overlay state while layout commands arrive over the network.
            control.remote_identify("busy", {});
            control.remote_identify("busy", request);
            EXPECT_EQ(control.get_display_data().size(), 2u);
        }
    });
    test::log_capture log;
    test::raw_stream peer;
    ASSERT_TRUE(peer.connect(static_cast<uint16_t>(started.ports.command)));
    // Each command ends with the delimiter. That lets a set and an unset travel in one send and
    // still be split by the receiver.
    const std::string set =
        kestrix_command::serialize(command_set_mosaic, text_of(layout(2, 1, {1, 0}), &system::write_basic_mosaic_data), {}) +
        default_delimiter;
    const std::string unset = kestrix_command::serialize(command_unset_mosaic, {}, {}) + default_delimiter;
    constexpr size_t rounds = 10;
    for (size_t round = 0; round < rounds; ++round) ASSERT_TRUE(peer.send(set + unset));
    // Ten rounds end with an unset; this extra set makes the final state known: enabled, with
    // order 1,0.
    ASSERT_TRUE(peer.send(set));
    // Ten rounds and the last set make 11 messages. The capital S matters: "Unsetting mosaic
    // without" holds the same words in lower case and is not counted.
    EXPECT_TRUE(test::wait_until(
        [&] { return test::count_containing(log.texts(log_level_info), "Setting mosaic without") == rounds + 1; },
        60000));
    commands_done = true;
    // The thread uses locals of this test by reference, so it has to end before they go.
    window.join();
    const basic_mosaic_data last = own_mosaic(agent);
    EXPECT_TRUE(last.enabled);
    EXPECT_EQ(last.display_order, (std::vector<uint32_t>{1, 0}));
    EXPECT_FALSE(log.contains("Failed", log_level_error));
}

TEST_F(kestrix_display_test, values_that_hold_no_record_or_too_much_change_nothing) {
    kestrix agent(environment("hostile"));
    enter_own_record(agent);
    test::log_capture log;
    // An empty layout: the driver refuses it.
    agent.execute_command(command_set_mosaic, "garbage", {});
    EXPECT_TRUE(log.contains("Failed to set mosaic: garbage", log_level_error));
    EXPECT_FALSE(own_mosaic(agent).enabled);

    basic_displays_ident_data crowd;
    crowd.max_displays = 2;
    // One display more than there are overlays, 33 against 32. The request is refused as a whole;
    // the first 32 are not shown either.
    crowd.displays.resize(ident_overlay_count + 1);
    agent.execute_command(command_identify_displays, text_of(crowd, &system::write_basic_displays_ident_data), {});
    // Cut off in the middle and with a negative count: it must neither show an overlay nor be
    // taken as a huge unsigned number.
    agent.execute_command(command_identify_displays, "<basic_displays_ident_data>\n<max_displays>\n-1", {});
    EXPECT_EQ(shown_overlays(), 0u);
    EXPECT_TRUE(log.contains("Not enough ident overlays (32) for the number of displays (33).", log_level_error));
    EXPECT_TRUE(runner_->runs().empty());
}

// Builds the list the elevated copy gets on its command line: 0x00 and 0xff give "@00,ff". A
// length above 1 means that a byte already follows the "@", so a comma is due.
std::string byte_list(const std::vector<uint8_t>& bytes) {
    std::string text = "@";
    for (const uint8_t byte : bytes) text += string_format(text.size() > 1 ? ",%02x" : "%02x", byte);
    return text;
}

// Header, then the bytes counting up: every hex digit shows in the list.
std::vector<uint8_t> edid_bytes(size_t size) {
    // The size must be at least 8, because the header is copied over the first eight bytes without
    // a check. The count wraps after 255: byte 300 holds 44.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    return bytes;
}

TEST_F(kestrix_display_test, an_edid_command_starts_one_elevated_copy_with_the_edid_as_a_byte_list) {
    runner_->set_exit_status(0);
    const std::string program = system::get_executable_path();
    const std::vector<uint8_t> two_blocks = edid_bytes(256);
    // An EDID consists of blocks of 128 bytes, so this is 256 blocks, the most that is accepted.
    // The refusal test below goes one block further.
    const std::vector<uint8_t> largest = edid_bytes(32768);
    struct edid_case {
        std::string value;
        std::vector<std::string> arguments;
    };
    const auto record = [](std::vector<uint8_t> bytes, std::vector<uint32_t> displays) {
        return text_of(basic_edid_data{system::edid_info(std::move(bytes)), std::move(displays)},
                       &system::write_basic_edid_data);
    };
    // Without EDID bytes the command unloads, with them it loads. An empty display list leaves out
    // the last argument instead of passing an empty one. Text that holds no record reads as an
    // empty record and so becomes a plain unload.
    const std::vector<edid_case> cases{
        {record({}, {0, 2}), {program, "-unload-edid", "0,2"}},
        {record(two_blocks, {}), {program, "-read-edid", byte_list(two_blocks), "-load-edid"}},
        {record(two_blocks, {1}), {program, "-read-edid", byte_list(two_blocks), "-load-edid", "1"}},
        {record(largest, {}), {program, "-read-edid", byte_list(largest), "-load-edid"}},
        {"no record at all", {program, "-unload-edid"}},
    };
    kestrix agent(environment("edid"));
    for (const auto& command : cases) {
        SCOPED_TRACE(command.arguments.size());
        test::log_capture log;
        agent.execute_command(command_edid, command.value, {});
        const auto runs = runner_->runs();
        // back() needs at least one entry, so a command that started nothing must end the test
        // here.
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().arguments, command.arguments);
        EXPECT_TRUE(runs.back().run_as_administrator);
        EXPECT_FALSE(runs.back().on_finished);
        EXPECT_EQ(runs.back().wait_for_process_id, 0u);
        EXPECT_TRUE(log.contains("EDID command succeeded.", log_level_info));
    }
    // One start for each command: a retry or a second copy would raise the count, which looking at
    // the last run alone would miss.
    EXPECT_EQ(runner_->runs().size(), cases.size());

    runner_->set_exit_status(1);
    test::log_capture log;
    agent.execute_command(command_edid, record({}, {}), {});
    EXPECT_TRUE(log.contains("EDID command failed.", log_level_error));
}

TEST_F(kestrix_display_test, bytes_that_are_no_edid_or_too_many_are_refused_before_any_copy_starts) {
    // The length is right for one block, so it is the damaged first header byte that gets this
    // refused.
    std::vector<uint8_t> headless = edid_bytes(128);
    headless[0] = 0x01;
    // 200 is not a multiple of 128. 32896 is 257 whole blocks with a good header, so the size
    // limit is what refuses it, and the message names that limit.
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases{
        {headless, "128 bytes that are no EDID"},
        {edid_bytes(200), "200 bytes that are no EDID"},
        {edid_bytes(32768 + 128), "32896 bytes, at most 32768 taken"},
    };
    kestrix agent(environment("guarded"));
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        test::log_capture log;
        agent.execute_command(command_edid,
                              text_of(basic_edid_data{system::edid_info(bytes), {}}, &system::write_basic_edid_data),
                              {});
        EXPECT_EQ(log.texts(log_level_error), std::vector<std::string>{"Refused to change EDID: " + reason + "."});
    }
    EXPECT_TRUE(runner_->runs().empty());
}

}  // namespace
}  // namespace kelm::socket
