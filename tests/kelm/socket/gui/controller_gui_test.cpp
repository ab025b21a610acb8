// The controller's panel: the systems table built from the agent's records, the selection, and
// the actions whose commands reach the recording peers.

#include "kelm/socket/gui/controller_gui.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log_manager.h"
#include "kelm/log_message.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

using gui_test::base;
using gui_test::controller_gui_test;
using gui_test::own_name;
using gui_test::received;
using gui_test::recording_peer;
using gui_test::version;
using gui_test::vk_escape;
using gui_test::vk_return;

// A layer no cell is given: it marks a cell that a refresh must keep.
constexpr int marked = 42;

// Each id of the panel is the root's id plus an offset: with the base 1000, the offset 3012 makes
// the restart button's id 4012. The button offsets stand here as plain numbers, so the ids are
// checked independently of the constants in gui_offset.
TEST_F(controller_gui_test, the_root_becomes_the_id_base_and_holds_the_panel_and_the_four_buttons) {
    EXPECT_EQ(agent_.gui_id_, invalid_id);
    // A null root must leave the controller untouched: gui_id_ stays invalid, and the same
    // controller can still be given a real root afterwards.
    gui_.create_gui(nullptr);
    EXPECT_EQ(agent_.gui_id_, invalid_id) << "no root, no GUI";
    velg::widget* root = create();
    EXPECT_EQ(agent_.gui_id_, base);
    EXPECT_NE(find<velg::widget>(gui_offset::main_panel, velg::type_id::widget), nullptr) << "the panel is 2000";
    // Equal minimum and maximum sizes keep the root from being resized.
    EXPECT_EQ(root->get_min_size(), (velg::vec2i{1060, 600}));
    EXPECT_EQ(root->get_max_size(), (velg::vec2i{1060, 600}));
    const std::pair<int32_t, const char*> buttons[] = {{3012, "Restart Program"},
                                                       {3014, "Quit Program"},
                                                       {3018, "Reboot System"},
                                                       {3020, "Shutdown System"}};
    for (const auto& [offset, caption] : buttons) {
        auto* made = find<velg::button>(offset, velg::type_id::button);
        ASSERT_NE(made, nullptr) << caption;
        EXPECT_EQ(made->get_label(), caption);
        EXPECT_EQ(made->get_size(), (velg::vec2i{140, 20}));
    }
    EXPECT_EQ(find<velg::button>(3012, velg::type_id::button)->get_tooltip(),
              "Restart the local target on all selected systems. Alt+R");
    EXPECT_EQ(find<velg::button>(3014, velg::type_id::button)->get_tooltip(),
              "Quit the local target on all selected systems. Alt+Q");
    EXPECT_EQ(find<velg::button>(3018, velg::type_id::button)->get_tooltip(), "");
    const std::pair<int, std::string> bindings[] = {{base + 1000, "Refresh"},
                                                    {base + 3012, "Restart Program"},
                                                    {base + 3014, "Quit Program"}};
    // One binding per target, not merely one at least: a second registration of the same key would
    // make the size 2. The assertion also guards the access to found[0].
    for (const auto& [target, name] : bindings) {
        const auto found = ui().get_key_bindings_for_target(target);
        ASSERT_EQ(found.size(), 1u) << name;
        EXPECT_EQ(found[0].name, name);
    }
}

// Before create() the agent's gui_id_ is invalid, so even a valid offset with a system selected
// has to be ignored. After it, only the handled offsets may have an effect.
TEST_F(controller_gui_test, ids_act_only_at_their_offsets_from_the_base) {
    recording_peer& peer = add_peer("node-b");
    // A linked system is selected on purpose: an id wrongly taken for an action would then open a
    // box or send a command, instead of passing unnoticed for want of a target.
    select({"node-b"});
    send(gui_offset::restart_program);
    EXPECT_EQ(open_box(), nullptr) << "without a GUI no id is the panel's";
    create();
    // Below the panel, between the handled ids, the display windows' ids and the application's
    // own menu ids taken as offsets: nothing opens, nothing is sent, nothing saved.
    for (const int32_t offset : {0, 999, 1001, 2000, 3004, 3059, 3159, 3160, 3260, 3263, 5000, 3261 + base}) {
        SCOPED_TRACE(offset);
        // send() adds the base itself, so the last offset, 3261 + 1000, arrives as the id 5261 and
        // is ignored. The same number 4261 used below as a whole id is 1000 + 3261 and is handled.
        send(offset, 1);
        EXPECT_EQ(open_box(), nullptr);
    }
    EXPECT_EQ(save_count_, 0);
    EXPECT_EQ(selection(), (std::set<std::string>{"node-b"}));
    // The application's menu ids reach the handler as the base's offsets.
    velg::event menu_entry(velg::type_id::menu_button, 4261);
    menu_entry.event_type = velg::event_kind::action;
    gui_.on_gui_event(menu_entry);
    // The list holds all that the peer has received since its link was made, in order. Finding
    // just this one command therefore also shows that none of the ignored offsets sent anything
    // before it.
    EXPECT_EQ(peer.commands(1), (std::vector<received>{{command_hide_taskbar, ""}}));
}

// Taskbar commands are sent without a confirmation. The only box they open is the one shown when
// the selection is empty, which is how SetUp() leaves it.
TEST_F(controller_gui_test, taskbar_commands_go_to_the_selection_or_ask_for_one) {
    recording_peer& peer = add_peer("node-b");
    add_peer("node-c");
    create();
    const std::pair<int32_t, const char*> cases[] = {
        {gui_offset::hide_taskbar, "Please select 1 or more systems to hide taskbar."},
        {gui_offset::show_taskbar, "Please select 1 or more systems to show taskbar."}};
    for (const auto& [offset, text] : cases) {
        send(offset);
        ASSERT_NE(open_box(), nullptr);
        EXPECT_EQ(open_box()->get_title(), "Information Box");
        EXPECT_EQ(open_box()->get_text(), text);
        // The box has to be answered and taken off the stack before the next case, or open_box()
        // would return this one again and the later check for no box would fail.
        answer(vk_return);
    }
    select({"node-b"});
    send(gui_offset::hide_taskbar);
    send(gui_offset::show_taskbar);
    EXPECT_EQ(open_box(), nullptr);
    // Both commands travel over the same link, so they arrive in the order they were sent, each
    // with an empty value.
    EXPECT_EQ(peer.commands(2), (std::vector<received>{{command_hide_taskbar, ""}, {command_show_taskbar, ""}}));
    EXPECT_TRUE(peers_[1]->commands().empty());
}

// Four records, each differing in what decides a cell, are written straight into the agent and
// compared with the table. The rows follow the order of the system names.
TEST_F(controller_gui_test, every_system_has_a_row_whose_cells_show_its_record) {
    {
        std::lock_guard lock(agent_.mutex_);
        agent_.self_.ip = "10.0.0.1";
        agent_.self_.target_pvi = version("player", 3);
        agent_.self_.target_valid = true;
        agent_.self_.target_workspace = "show";
        // The project is in capitals while the target workspace is not, yet the row is expected to
        // say "Running": the comparison of the two must ignore case.
        agent_.self_.project = "SHOW";
        // The executable's name is derived from the target version, so the running program matches
        // its target and no version warning is due.
        agent_.self_.exe = get_product_display_name(agent_.self_.target_pvi) + ".exe";
        agent_.self_.auto_run_target = true;
        // The local machine gets a row only through a record under its own name among the systems;
        // filling self_ alone gives none. The table marks that row with "(LOCAL)".
        agent_.get_or_add_system(own_name) = agent_.self_;
        // Not installed, with arguments; no target runs.
        system_info& b = agent_.get_or_add_system("node-b");
        // target_valid is left unset, which yields the "not installed" tooltip, and exe stays
        // empty, which yields an empty status. The arguments are added to the tooltip as a line of
        // their own.
        b.name = "node-b";
        b.ip = "10.0.0.2";
        b.target_pvi = version("player", 3);
        b.target_args = "-windowed";
        b.auto_run = false;
        // Runs another version than its target; an update is known and it runs the latest installed.
        system_info& c = agent_.get_or_add_system("node-c");
        c.name = "node-c";
        c.ip = "10.0.0.3";
        c.target_pvi = version("player", 3);
        c.target_valid = true;
        c.target_runs_latest_installed = true;
        // The path leads from the target's version 3.1.3 to 3.1.4, which is what makes an update
        // known for this system. Without such an entry, as for the first two systems, the update
        // cell gets another skin.
        c.upgrade_path[version("player", 3)] = version("player", 4);
        // This name does not match the target's version 3.1.3, so the status becomes "Version".
        c.exe = "player_v_2.exe";
        // The right version, another project; an update known, a newer version installed.
        system_info& d = agent_.get_or_add_system("node-d");
        // The copy brings the target version, the upgrade path and the valid flag along, so only
        // the differences follow, name and address among them. Since c is read after node-d was
        // added, the agent's container must keep references valid when it grows.
        d = c;
        d.name = "node-d";
        d.ip = "10.0.0.4";
        d.target_runs_latest_installed = false;
        d.exe = agent_.self_.exe;
        d.project = "default";
        d.target_workspace = "tour";
        agent_.settings_.selected_systems = {"node-c"};
    }
    create();
    // create() and one update are enough to fill the table here; no flag has to be raised by hand.
    // Changes made later do need one.
    gui_.update_gui();
    const std::string player = get_product_display_name(version("player", 3));
    struct row {
        std::string system, ip, version_text, version_tooltip, project, status;
        int version_element, update_element, status_element, node_start, target_start;
        bool selected;
    };
    // The last two rows share target and upgrade path and differ in what runs. node-c runs another
    // version and shows "Version"; node-d runs the right one, but its project "default" is not the
    // workspace "tour", so it shows "Project". target_runs_latest_installed alone separates their
    // update skins, 134 and 18.
    const row rows[] = {
        {"(LOCAL) node-a", "10.0.0.1", player, "Version : " + player, "show", "Running", 46, 69, 46, 69, 69,
         false},
        {"node-b", "10.0.0.2", player,
         "Version : The version '" + player + "' is not installed on the remote system.\nArguments : -windowed", "",
         "", 18, 46, 46, 70, 70, false},
        {"node-c", "10.0.0.3", player, "Version : " + player, "", "Version", 46, 134, 18, 69, 70, true},
        {"node-d", "10.0.0.4", player, "Version : " + player, "tour", "Project", 46, 18, 18, 69, 70, false},
    };
    EXPECT_EQ(body(gui_offset::system_body).get_item_count(), 4);
    for (int k = 0; k < 4; ++k) {
        const row& expected = rows[k];
        SCOPED_TRACE(expected.system);
        auto& check = static_cast<velg::toggle&>(cell(gui_offset::selection_body, k));
        EXPECT_EQ(check.get_value(), expected.selected);
        // The toggles of all rows share one id, so an event's id alone does not tell which system
        // was clicked. The system's name, kept as the toggle's string id, does.
        EXPECT_EQ(check.get_id(), base + gui_offset::selection_toggle);
        EXPECT_EQ(cell(gui_offset::system_body, k).get_label(), expected.system);
        EXPECT_EQ(cell(gui_offset::system_body, k).get_tooltip(), "System : " + expected.system);
        EXPECT_EQ(cell(gui_offset::ip_address_body, k).get_label(), expected.ip);
        EXPECT_EQ(cell(gui_offset::ip_address_body, k).get_tooltip(), "IP : " + expected.ip);
        EXPECT_EQ(cell(gui_offset::version_body, k).get_label(), expected.version_text);
        EXPECT_EQ(cell(gui_offset::version_body, k).get_tooltip(), expected.version_tooltip);
        EXPECT_EQ(cell(gui_offset::version_body, k).get_skin_type(), expected.version_element);
        EXPECT_EQ(cell(gui_offset::update_body, k).get_skin_type(), expected.update_element);
        EXPECT_EQ(cell(gui_offset::update_body, k).get_id(), base + gui_offset::update_button);
        EXPECT_EQ(cell(gui_offset::project_body, k).get_label(), expected.project);
        EXPECT_EQ(cell(gui_offset::project_body, k).get_tooltip(), "Project : " + expected.project);
        EXPECT_EQ(cell(gui_offset::status_body, k).get_label(), expected.status);
        EXPECT_EQ(cell(gui_offset::status_body, k).get_skin_type(), expected.status_element);
        EXPECT_EQ(cell(gui_offset::node_start_body, k).get_skin_type(), expected.node_start);
        EXPECT_EQ(cell(gui_offset::target_start_body, k).get_skin_type(), expected.target_start);
    }
    EXPECT_EQ(cell(gui_offset::version_body, 0).get_tooltip().find("remote"), std::string::npos);
    EXPECT_EQ(cell(gui_offset::update_body, 2).get_tooltip(), "An update is available for download.");
    EXPECT_EQ(cell(gui_offset::status_body, 2).get_tooltip(),
              "Status : Warning : The current version is not the same as the target version.\n"
              "Current Product : player_v_2.exe\nTarget Product : " + player);
    EXPECT_EQ(cell(gui_offset::status_body, 3).get_tooltip(),
              "Status : Warning : The current project is not the same as the target project.\n"
              "Current Project : default\nTarget Project : tour");
    // During a transfer its participants show its progress instead.
    {
        std::lock_guard lock(agent_.mutex_);
        agent_.transfer_running_ = true;
        // Only node-b takes part, so only its status gives way to the transfer's text; node-c
        // keeps its version warning.
        agent_.outgoing_transfer_.participants["node-b"] = participant_accepted;
        agent_.outgoing_transfer_.status_text = "Transfer in progress : 40%";
        // Without this flag the next update would leave the cells as they are and the transfer's
        // text would not appear.
        agent_.gui_dirty_ = true;
    }
    gui_.update_gui();
    EXPECT_EQ(cell(gui_offset::status_body, 1).get_label(), "Transfer in progress : 40%");
    EXPECT_EQ(cell(gui_offset::status_body, 2).get_label(), "Version");
    std::lock_guard lock(agent_.mutex_);
    // The transfer exists only as these hand-set fields, so the flag is taken back before the
    // fixture destroys the agent.
    agent_.transfer_running_ = false;
}

// As long as the number of rows stays the same, a refresh rewrites the existing cells in place.
// Pointers to cells outlive such a refresh, but not one that makes the cells again.
TEST_F(controller_gui_test, cells_are_made_again_only_when_the_rows_change_in_number_or_on_a_forced_refresh) {
    create();
    gui_.update_gui();
    EXPECT_EQ(body(gui_offset::system_body).get_item_count(), 0) << "no system: headers only";
    // add_peer() writes the records directly and raises neither flag, so the update that follows
    // has no reason to touch the table.
    add_peer("node-b");
    add_peer("node-d");
    gui_.update_gui();
    EXPECT_FALSE(agent_.gui_dirty_ || agent_.systems_changed_) << "the frame's update clears both flags";
    EXPECT_EQ(body(gui_offset::system_body).get_item_count(), 0) << "nothing raised: nothing refreshed";
    agent_.systems_changed_ = true;
    gui_.update_gui();
    ASSERT_EQ(body(gui_offset::system_body).get_item_count(), 2);
    velg::item* first = &cell(gui_offset::system_body, 0);
    velg::item* toggle = &cell(gui_offset::selection_body, 1);
    // A mark no refresh writes: a cell made again has none (its address may be the old one's).
    first->set_layer(marked);
    // One system gone and another come between two refreshes: the same cells, in the new order.
    {
        std::lock_guard lock(agent_.mutex_);
        // The count stays at two while the names change from node-b, node-d to node-c, node-d. The
        // first row's cell must therefore take over another system, and the second row's toggle
        // becomes ticked.
        agent_.systems_.erase("node-b");
        system_info& c = agent_.get_or_add_system("node-c");
        c.name = "node-c";
        agent_.settings_.selected_systems = {"node-d"};
    }
    gui_.refresh_systems_table(false);
    EXPECT_EQ(cell(gui_offset::system_body, 0).get_layer(), marked);
    EXPECT_EQ(&cell(gui_offset::selection_body, 1), toggle);
    EXPECT_EQ(first->get_label(), "node-c");
    EXPECT_EQ(toggle->get_str_id(), "node-d");
    EXPECT_TRUE(static_cast<velg::toggle*>(toggle)->get_value());
    EXPECT_EQ(system_toggle("node-d"), toggle) << "found again by the name it now carries";
    // From here on, first and toggle may point to destroyed cells, so the check below fetches the
    // cell anew.
    gui_.refresh_gui(true);
    EXPECT_EQ(body(gui_offset::system_body).get_item_count(), 2);
    EXPECT_NE(cell(gui_offset::system_body, 0).get_layer(), marked) << "forced: made again";
}

TEST_F(controller_gui_test, warning_lines_show_exactly_the_failures) {
    create();
    auto* messages = find<velg::widget>(gui_offset::messages, velg::type_id::widget);
    auto* config_line = find<velg::label>(gui_offset::configuration_file_warning, velg::type_id::label);
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(config_line, nullptr);
    EXPECT_EQ(config_line->get_label(), "Cannot save config file");
    // The test does not force the log file's state but reads it once, and the expectations follow
    // it. With a working log, the surrounding widget is visible only while the configuration is
    // unsaved.
    const bool log_ok = log_manager::instance().is_log_file_ok();
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        agent_.configuration_saved_ = saved;
        gui_.refresh_gui(false);
        EXPECT_EQ(config_line->is_visible(), !saved);
        EXPECT_EQ(find<velg::label>(gui_offset::log_file_warning, velg::type_id::label)->is_visible(), !log_ok);
        EXPECT_EQ(messages->is_visible(), !saved || !log_ok);
    }
}

// Peers' announcements no longer refresh the panel every second: a failure the warning lines
// show reaches them at the next frame on its own.
TEST_F(controller_gui_test, a_warning_lines_failure_shows_at_the_next_frame_without_a_mark) {
    create();
    gui_.update_gui();
    auto* config_line = find<velg::label>(gui_offset::configuration_file_warning, velg::type_id::label);
    ASSERT_NE(config_line, nullptr);
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        agent_.configuration_saved_ = saved;
        // With both flags down before each update, a change in visibility can only come from
        // update_gui() looking at the failure state itself.
        ASSERT_FALSE(agent_.gui_dirty_ || agent_.systems_changed_);
        gui_.update_gui();
        EXPECT_EQ(config_line->is_visible(), !saved);
    }
}

TEST_F(controller_gui_test, toggles_change_the_selection_untick_select_all_and_save) {
    add_peer("node-b");
    add_peer("node-c");
    create();
    gui_.update_gui();
    auto* all = find<velg::toggle>(gui_offset::select_all, velg::type_id::toggle);
    ASSERT_NE(all, nullptr);
    click(*system_toggle("node-b"));
    click(*system_toggle("node-c"));
    EXPECT_EQ(selection(), (std::set<std::string>{"node-b", "node-c"}));
    EXPECT_FALSE(all->get_value()) << "ticking every system one by one leaves select-all alone";
    EXPECT_EQ(save_count_, 2);
    // Select-all ticks both systems, so unticking node-b next leaves node-c alone in the
    // selection.
    click(*all);
    click(*system_toggle("node-b"));
    EXPECT_EQ(selection(), (std::set<std::string>{"node-c"}));
    EXPECT_FALSE(all->get_value()) << "unticking one unticks select-all";
    EXPECT_FALSE(system_toggle("node-b")->get_value());
    // Select-all takes every known system; unticking it empties the selection, names of systems
    // no longer known included.
    select({"gone"});
    // set_value() only puts the toggle in a known state and sends nothing; the click then flips it
    // to ticked and sends the event.
    all->set_value(false);
    click(*all);
    EXPECT_EQ(selection(), (std::set<std::string>{"gone", "node-b", "node-c"}));
    EXPECT_TRUE(system_toggle("node-b")->get_value());
    click(*all);
    EXPECT_TRUE(selection().empty());
    EXPECT_FALSE(system_toggle("node-c")->get_value());
    // Each of the six clicks saved once, select-all included, however many systems it changed.
    // Setting the selection or a toggle's value directly saved nothing.
    EXPECT_EQ(save_count_, 6);
}

TEST_F(controller_gui_test, actions_ask_about_the_known_selected_systems_and_only_yes_sends_the_command) {
    recording_peer& b = add_peer("node-b");
    recording_peer& c = add_peer("node-c");
    recording_peer& d = add_peer("node-d");
    create();
    struct action_case {
        int32_t offset;
        std::string question;
        int32_t command;
    };
    const action_case cases[] = {
        {gui_offset::restart_program, "Do you want to restart the target product on the following systems ?",
         command_restart_target},
        {gui_offset::quit_program, "Do you want to quit the running product on the following systems ?",
         command_quit_target},
        {gui_offset::kill_program, "Do you want to kill the running product on the following systems ?",
         command_kill_target},
        {gui_offset::reboot_system, "Do you want to restart the following systems ?", command_reboot_machine},
        {gui_offset::shutdown_system, "Do you want to shutdown the following systems ?", command_shutdown_machine},
    };
    // Grows by one command per case, because commands() returns a peer's whole history: after the
    // kill case it holds restart, quit and kill.
    std::vector<received> expected;
    for (const action_case& action : cases) {
        SCOPED_TRACE(action.question);
        select({});
        send(action.offset);
        EXPECT_EQ(open_box(), nullptr) << "nothing selected: nothing asked";
        select({"node-d", "gone", "node-b"});
        send(action.offset);
        ASSERT_NE(open_box(), nullptr);
        EXPECT_EQ(open_box()->get_title(), "Confirmation Box");
        EXPECT_TRUE(open_box()->is_modal());
        EXPECT_TRUE(open_box()->is_fixed());
        // The names come sorted, whatever order they were selected in, and "gone" is left out
        // because the agent has no record of it.
        EXPECT_EQ(open_box()->get_text(), action.question + "\n\nnode-b\nnode-d");
        EXPECT_EQ(open_box()->get_button(0).caption_, "Yes");
        EXPECT_EQ(open_box()->get_button(1).caption_, "Cancel");
        answer(vk_escape);
        EXPECT_EQ(c.commands().size(), expected.size()) << "Cancel sends nothing";
        send(action.offset);
        // The answer goes to the selection of the moment it is given.
        select({"node-d", "gone", "node-c"});
        answer(vk_return);
        expected.push_back({action.command, ""});
        EXPECT_EQ(c.commands(expected.size()), expected);
        EXPECT_EQ(d.commands(expected.size()), expected);
        EXPECT_TRUE(selection().contains("gone")) << "an unknown name stays selected";
    }
    // node-b was selected whenever a box opened but no longer when Yes was given, so its empty
    // history covers both the cancelled boxes and the changed selection.
    EXPECT_TRUE(b.commands().empty());
}

TEST_F(controller_gui_test, the_global_buttons_and_their_keys_open_the_same_confirmation) {
    add_peer("node-b");
    create();
    select({"node-b"});
    // Unlike send(), which calls the handler directly, this takes the whole way: the button queues
    // an event, and process_events() hands it to the callback set in SetUp().
    find<velg::button>(gui_offset::quit_program, velg::type_id::button)->click();
    ui().process_events();
    ASSERT_NE(open_box(), nullptr);
    const std::string clicked = open_box()->get_text();
    // The first box must be gone before the key is pressed, or the comparison below would read its
    // text again instead of that of a new box.
    answer(vk_escape);
    metrics_->set_modifier_keys({.alt = true});
    tap('Q');
    metrics_->set_modifier_keys({});
    ui().process_events();
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), clicked);
}

TEST_F(controller_gui_test, install_asks_and_pressing_it_during_the_transfer_cancels_with_the_transfer_id) {
    recording_peer& b = add_peer("node-b");
    create();
    send(gui_offset::install);
    EXPECT_EQ(open_box(), nullptr) << "no installer chosen";
    const std::string installer = home_.file("player_installer_v_3.1.0.exe");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // install is requested.
    std::ofstream(installer) << "an installer's bytes";
    {
        std::lock_guard lock(agent_.mutex_);
        agent_.transfer_file_path_ = installer;
    }
    send(gui_offset::install);
    EXPECT_EQ(open_box(), nullptr) << "no system selected";
    select({"node-b"});
    send(gui_offset::install);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(),
              "The product \"player_installer_v_3.1.0.exe\"\nwill be installed on the following systems :\nnode-b"
              "\n\nDo you want to proceed ?");
    answer(vk_return);
    ASSERT_TRUE(agent_.transfer_running_);
    // The id has to be read now: cancelling resets it to 0, and the abort command must carry the
    // old one.
    const int32_t transfer = agent_.outgoing_transfer_.transfer_id;
    ASSERT_EQ(b.commands(1).size(), 1u);
    EXPECT_EQ(b.commands()[0].type, command_transfer_offer);
    // Lowered by hand, so that finding it raised below shows that the cancelling did it.
    agent_.gui_dirty_ = false;
    send(gui_offset::install);
    EXPECT_EQ(open_box(), nullptr) << "a running transfer is cancelled without a question";
    EXPECT_FALSE(agent_.transfer_running_);
    EXPECT_TRUE(agent_.gui_dirty_);
    EXPECT_EQ(agent_.outgoing_transfer_.transfer_id, 0);
    // The value puts the id on a line of its own between the tags; an id of 7 would give
    // "<transfer_id>", "7" and "</transfer_id>", each ended by a line break.
    EXPECT_EQ(b.commands(2).back(),
              (received{command_transfer_abort, "<transfer_id>\n" + std::to_string(transfer) + "\n</transfer_id>\n"}));
}

TEST_F(controller_gui_test, a_status_message_fills_the_status_label_and_logs_only_a_text) {
    velg::widget* root = create();
    test::log_capture log;
    // The handler must cope with a missing label, and since the text is empty nothing is logged
    // either.
    send(gui_offset::status_message);  // no label yet: only the log would take it
    auto* status = new velg::label("before", base + gui_offset::status_label);
    root->insert_item(status);
    velg::event message(velg::type_id::button, base + gui_offset::status_message);
    message.s_value = "Downloading update : 40%";
    gui_.on_gui_event(message);
    EXPECT_EQ(status->get_label(), "Downloading update : 40%");
    message.s_value.clear();
    gui_.on_gui_event(message);
    EXPECT_EQ(status->get_label(), "");
    // Three messages were handled, but only the one with a text left a log line; the last one
    // emptied the label without a trace in the log.
    EXPECT_EQ(log.texts(log_level_info), (std::vector<std::string>{"Downloading update : 40%"}));
}

TEST_F(controller_gui_test, refresh_rescans_and_makes_every_cell_again) {
    add_peer("node-b");
    create();
    gui_.update_gui();
    cell(gui_offset::system_body, 0).set_layer(marked);
    int press = velg::key_state_pressed;
    ui().on_key(0x74, press);  // F5
    ui().process_events();
    // The table still has one row, so an ordinary refresh would have kept the marked cell. The
    // lost mark shows that the key forces the cells to be made again.
    EXPECT_NE(cell(gui_offset::system_body, 0).get_layer(), marked);
    EXPECT_EQ(cell(gui_offset::system_body, 0).get_label(), "node-b");
}

}  // namespace
}  // namespace kelm::socket
