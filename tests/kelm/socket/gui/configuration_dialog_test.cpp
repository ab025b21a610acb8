// The System Configuration and Command Line Arguments dialogs on a headless toolkit: what their
// items show, which edits change and save the configuration, what Apply sends, the update page's
// questions, and the update client's request for that page.

#include <fstream>
#include <sstream>

#include "kelm/directory_manager.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/socket/adapters.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/agent/software_update.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/recent_products.h"
#include "kelm/string_utils.h"
#include "kelm/system/display_ui/mosaic_ui.h"
#include "kelm/system/file_operations.h"
#include "tests/kelm/socket/gui/controller_gui_fixture.h"

namespace kelm::socket {
namespace {

using namespace gui_test;

// Drives the dialogs through controller events and looks at three results: the widgets, the
// agent's records, and save_count_, which shows whether an edit was saved.
class configuration_dialog_test : public controller_gui_test {
protected:
    void SetUp() override {
        controller_gui_test::SetUp();
        create();
        std::lock_guard lock(agent_.mutex_);
        // Puts the node itself among the systems, so that it can be selected like a peer. It is a
        // copy: a test that changes self_ later does not change this record by doing so.
        agent_.get_or_add_system(own_name) = agent_.self_;
    }

    // The dialog open on a tab, with the node itself selected.
    void open_dialog(int tab = 0) {
        // The selection has to come first, since configure with nothing selected shows a message
        // box and no dialog. The ASSERT below leaves this helper alone; the calling test goes on.
        select({own_name});
        send(gui_offset::configure, tab);
        ASSERT_NE(tabs(), nullptr);
    }

    // Null when no dialog is open, which the tests use to tell whether it was opened or closed.
    velg::tab_widget* tabs() { return find<velg::tab_widget>(gui_offset::configuration_tabs, velg::type_id::tab_widget); }

    // Uses the agent's own writer, so a comparison of two results covers what would be stored and
    // not just the fields in memory.
    std::string configuration() {
        std::ostringstream text;
        agent_.write_configuration(text);
        return text.str();
    }

    // The values of the configuration file that an edit changed, as they are after it, each
    // after the opening tag on the line above it.
    std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
        // Lines are compared by position, so this suits edits that keep the number of lines; an
        // inserted line would shift the rest and mark much of it as changed. Counting starts at 1
        // because a result joins a line with the one above: "<startup_delay>" followed by 2500
        // gives "<startup_delay> 2500".
        std::vector<std::string> old_lines = string_utils::split(before, '\n');
        std::vector<std::string> new_lines = string_utils::split(after, '\n');
        std::vector<std::string> changed;
        for (size_t k = 1; k < new_lines.size(); ++k)
            if (k >= old_lines.size() || old_lines[k] != new_lines[k])
                changed.push_back(string_utils::trim(new_lines[k - 1]) + " " + string_utils::trim(new_lines[k]));
        return changed;
    }

    // The event goes straight to the controller without passing through the widget. fill runs
    // after the type is set, so a text edit can replace value_changed with text_changed.
    void edit(int32_t offset, const std::function<void(velg::event&)>& fill) {
        velg::event e(velg::type_id::button, base + offset);
        e.event_type = velg::event_kind::value_changed;
        fill(e);
        gui_.on_gui_event(e);
    }

    // Counts the dialog together with the message boxes, so tests compare it with a count taken
    // earlier and not with a fixed number.
    size_t box_count() { return ui().get_pop_ups().size(); }
};

TEST_F(configuration_dialog_test, configure_asks_for_a_selection_then_opens_one_dialog_on_the_given_tab) {
    // Nothing is selected yet, so the request ends in a message and the tab number is not used.
    send(gui_offset::configure, 2);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "Please select 1 or more systems to configure.");
    answer(vk_escape);
    select({own_name});
    send(gui_offset::configure, 2);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "System Configuration");
    EXPECT_EQ(open_box()->get_button(0).caption_, "Apply");
    EXPECT_EQ(open_box()->get_button(1).caption_, "Cancel");
    ASSERT_NE(tabs(), nullptr);
    // Tabs count from 0, so 2 is the third title in the list below.
    EXPECT_EQ(tabs()->get_current_page()->get_label(), "Start Options");
    const char* titles[] = {"Product Selection", "Network Configuration", "Start Options", "Software Update",
                            "EDID", "Mosaic"};
    ASSERT_EQ(tabs()->get_pages().size(), std::size(titles));
    for (size_t k = 0; k < std::size(titles); ++k) EXPECT_EQ(tabs()->get_pages()[k]->get_label(), titles[k]);
    EXPECT_GE(tabs()->get_pages()[0]->get_min_size().x, tabs()->get_pages()[2]->get_width())
        << "the first page is never narrower than the start options";
    // A second request shows the tab asked for in the open dialog.
    const size_t boxes = box_count();
    send(gui_offset::configure, 1);
    EXPECT_EQ(box_count(), boxes);
    EXPECT_EQ(tabs()->get_current_page()->get_label(), "Network Configuration");
    // Cancel closes the dialog; it sends nothing the handler knows.
    answer(vk_escape);
    EXPECT_EQ(tabs(), nullptr);
    // Opening, switching tabs and cancelling leave the stored configuration alone.
    EXPECT_EQ(save_count_, 0);
}

// Escape and then Alt+C at once, before a frame took the cancelled dialog off the stack: a new
// dialog opens, the only one, on the tab asked for.
TEST_F(configuration_dialog_test, configure_right_after_cancel_opens_a_new_dialog) {
    open_dialog(4);
    // The key is processed but nothing is drawn, so the cancelled dialog is still among the
    // pop-ups when the next request arrives. A check for an existing dialog that ignored its
    // cancelled state would reuse one that is about to vanish.
    tap(vk_escape);
    ui().process_events();
    send(gui_offset::configure, 5);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "System Configuration");
    // Drawing removes what was closed. The count of 1 afterwards shows that the old dialog went
    // and the new one stayed.
    ui().draw();
    ASSERT_NE(open_box(), nullptr) << "the frame took only the cancelled one away";
    EXPECT_EQ(box_count(), 1u);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(tabs()->get_current_page()->get_label(), "Mosaic");
}

// The display windows of the dialog use the agent's display control: the dialog goes with the
// controller, before the agent.
TEST_F(configuration_dialog_test, the_dialog_closes_with_its_controller) {
    open_dialog(5);
    // The EDID window exists as well, although the dialog was opened on the Mosaic tab: both pages
    // have their windows from the start.
    ASSERT_NE(find<velg::widget>(gui_offset::edid_window_first, velg::type_id::widget), nullptr);
    ASSERT_NE(find<velg::widget>(gui_offset::mosaic_window_first, velg::type_id::widget), nullptr);
    const size_t boxes = box_count();
    // A second controller on the same agent is built and destroyed at once. Its destruction closes
    // the dialog that gui_ opened, while gui_ stays alive to receive the events sent below.
    std::make_unique<controller_gui>(agent_).reset();
    EXPECT_EQ(tabs(), nullptr);
    EXPECT_EQ(box_count(), boxes - 1);
    EXPECT_EQ(find<velg::widget>(gui_offset::mosaic_window_first, velg::type_id::widget), nullptr);
    // With no window, the windows' events go nowhere.
    send(gui_offset::edid_window_first + 1);
    send(gui_offset::mosaic_window_last);
    EXPECT_EQ(save_count_, 0);
}

TEST_F(configuration_dialog_test, the_display_windows_receive_the_events_of_their_ranges) {
    open_dialog(5);
    auto* identify = find<velg::toggle>(gui_offset::mosaic_window_first + system::mosaic_offset::identify,
                                        velg::type_id::toggle);
    ASSERT_NE(identify, nullptr);
    // The toggle is switched on first, so that the event finds it on and the idents are shown.
    identify->set_value(true);
    // Capturing starts after the dialog has opened, so a line logged during opening cannot satisfy
    // the check.
    const test::log_capture log;
    send(gui_offset::mosaic_window_first + system::mosaic_offset::identify);
    EXPECT_TRUE(log.contains(std::string("Showing display idents on: ") + own_name, log_level_info));
}

TEST_F(configuration_dialog_test, an_empty_project_is_filled_with_the_local_targets_when_the_dialog_opens) {
    {
        std::lock_guard lock(agent_.mutex_);
        // The copy among the systems was made in SetUp, before this change, so "tour" can only
        // come from the agent's own record.
        agent_.self_.target_workspace = "tour";
    }
    open_dialog();
    std::lock_guard lock(agent_.mutex_);
    EXPECT_EQ(agent_.target_project_, "tour");
}

// After a restart nothing is chosen: the dialog starts from what the selected system runs, and
// shows it, so that Apply sends it back unchanged.
TEST_F(configuration_dialog_test, an_empty_project_is_taken_from_the_selected_systems_record) {
    add_peer("node-b");
    {
        std::lock_guard lock(agent_.mutex_);
        // The two records name different projects, so the result tells which one was used: "gala"
        // belongs to the selected peer, "tour" to this node. No installed product lists "gala",
        // and it appears in the field for a new project.
        agent_.self_.target_workspace = "tour";
        agent_.systems_["node-b"].target_workspace = "gala";
    }
    select({"node-b"});
    send(gui_offset::configure, 0);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(find<velg::label>(gui_offset::new_project_label, velg::type_id::label)->get_label(), "gala");
    std::lock_guard lock(agent_.mutex_);
    EXPECT_EQ(agent_.target_project_, "gala");
}

// Two installed products: aurora in two versions with two projects, brell in one without.
TEST_F(configuration_dialog_test, product_version_and_project_choices_are_remembered_and_saved) {
    const product_version_info aurora_1 = version("aurora", 1);
    const product_version_info aurora_3 = version("aurora", 3);
    const product_version_info brell_5 = version("brell", 5);
    {
        std::lock_guard lock(agent_.mutex_);
        // Each entry holds the product's versions, here 3 before 1, and its projects. The recent
        // product pushed below decides what the combos show at first.
        agent_.self_.installed_products = {{"aurora", {"aurora", {aurora_3, aurora_1}, {"alpha", "beta"}, "aurora"}},
                                           {"brell", {"brell", {brell_5}, {}, "brell"}}};
        agent_.self_.target_pvi = aurora_3;
        agent_.self_.target_workspace = "beta";
        push_recent_product_version(agent_.settings_.recent_products, aurora_3);
    }
    open_dialog();
    auto* products = find<velg::combo>(gui_offset::product_combo, velg::type_id::combo);
    auto* versions = find<velg::combo>(gui_offset::version_combo, velg::type_id::combo);
    auto* projects = find<velg::combo>(gui_offset::project_combo, velg::type_id::combo);
    auto* new_row = find<velg::widget>(gui_offset::new_project_row, velg::type_id::widget);
    ASSERT_TRUE(products && versions && projects && new_row);
    EXPECT_EQ(products->get_current_text(), "aurora");
    EXPECT_EQ(versions->get_current_text(), get_product_display_name(aurora_3));
    EXPECT_EQ(projects->get_current_text(), "beta") << "the local target's project, filled in at opening";
    EXPECT_FALSE(new_row->is_visible());
    const auto front = [&] {
        std::lock_guard lock(agent_.mutex_);
        return agent_.settings_.recent_products.front();
    };
    // Read under the lock after each choice, because the project is kept in the agent and not in
    // the combo.
    const auto project = [&] {
        std::lock_guard lock(agent_.mutex_);
        return agent_.target_project_;
    };
    // Stands for a user's choice in a combo, a typed project name and a chosen folder alike. The
    // combos take their meaning from the id, the others from the text.
    const auto choose = [&](int32_t offset, int32_t id, const std::string& text) {
        velg::event e(velg::type_id::combo, base + offset, id);
        e.event_type = velg::event_kind::selection_changed;
        e.s_value = text;
        gui_.on_gui_event(e);
    };
    // Choosing a product also chooses a version: the combo is refilled and the version it then
    // shows becomes the most recent product.
    choose(gui_offset::product_combo, 2, "brell");
    EXPECT_EQ(front(), brell_5) << "the new front is the version the combo shows";
    EXPECT_EQ(versions->get_current_text(), get_product_display_name(brell_5));
    // The id -1 is the "New..." entry, as the choice further down shows. A product without
    // projects rests on it, and the row for typing a name becomes visible.
    EXPECT_EQ(projects->get_current_id(), -1) << "brell has no projects";
    EXPECT_TRUE(new_row->is_visible());
    choose(gui_offset::product_combo, 1, "aurora");
    choose(gui_offset::version_combo, 1, get_product_display_name(aurora_1));
    EXPECT_EQ(front(), aurora_1);
    choose(gui_offset::version_combo, 1, "not a version");
    EXPECT_EQ(front(), aurora_1) << "a text that does not parse changes nothing";
    // "New..." empties the project at once; it gets a value again when a name is typed into the
    // field.
    choose(gui_offset::project_combo, -1, "New...");
    EXPECT_EQ(project(), "");
    choose(gui_offset::new_project_label, 0, "gig");
    EXPECT_EQ(project(), "gig");
    choose(gui_offset::project_combo, 1, "alpha");
    EXPECT_EQ(project(), "alpha");
    EXPECT_FALSE(new_row->is_visible());
    const size_t boxes = box_count();
    // The id -2 opens the folder dialog, and the project stays as it was because Escape chooses no
    // folder.
    choose(gui_offset::project_combo, -2, "Browse...");
    ASSERT_EQ(box_count(), boxes + 1);
    EXPECT_EQ(open_box()->get_title(), "Select Project Path");
    EXPECT_EQ(project(), "alpha") << "unchanged until a folder is chosen";
    answer(vk_escape);
    // A folder that is one of the product's projects is chosen in the combo; another one shows
    // its path as the new project.
    choose(gui_offset::project_folder_chosen, 0, "/shows/beta");
    EXPECT_EQ(project(), "beta");
    EXPECT_EQ(projects->get_current_text(), "beta");
    // The project is the last part of the path, and the trailing slash does not count:
    // "/shows/tour 2/" gives "tour 2". The field keeps showing the full path.
    choose(gui_offset::project_folder_chosen, 0, "/shows/tour 2/");
    EXPECT_EQ(project(), "tour 2");
    EXPECT_EQ(projects->get_current_id(), -1);
    EXPECT_EQ(find<velg::label>(gui_offset::new_project_label, velg::type_id::label)->get_label(), "/shows/tour 2/");
    const int saves = save_count_;
    choose(gui_offset::project_folder_chosen, 0, "");
    EXPECT_EQ(project(), "tour 2") << "no folder chosen";
    EXPECT_EQ(save_count_, saves);
    // Ten of the eleven choices saved. The ten include the version text that does not parse and
    // "Browse...", although neither changed a setting; the empty folder is the one that did not
    // save.
    EXPECT_EQ(save_count_, 10) << "every other choice saved";
}

TEST_F(configuration_dialog_test, sliders_show_whole_seconds_when_built_and_exact_seconds_after_a_refresh) {
    {
        std::lock_guard lock(agent_.mutex_);
        // Times are kept in milliseconds and shown in seconds. When built, a slider drops the
        // fraction, so 2500 shows 2.0 and 999 shows 0.0; after a refresh they show 2.5 and 0.999.
        // The value 300500 is beyond the slider's maximum of 300 and is shown as 300.5 after the
        // refresh.
        agent_.self_.startup_delay = 2500;
        agent_.self_.auto_run_target_timeout = 300500;  // beyond the range
        agent_.self_.quit_target_timeout = 999;
    }
    select({own_name});
    // Builds the page for tab 2 by itself and hangs it into the toolkit, so that find can reach
    // the sliders before a refresh has touched them.
    velg::widget* panel = gui_.create_configuration_panel(2);
    ui().add_top_container(panel);
    auto* delay = find<velg::slider>(gui_offset::startup_delay_slider, velg::type_id::slider);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->get_value(), 2.0);
    EXPECT_EQ(delay->get_max_value(), 300.0);
    EXPECT_EQ(find<velg::slider>(gui_offset::target_quit_slider, velg::type_id::slider)->get_value(), 0.0);
    gui_.refresh_gui(false);
    EXPECT_EQ(delay->get_value(), 2.5);
    EXPECT_EQ(find<velg::slider>(gui_offset::target_start_slider, velg::type_id::slider)->get_value(), 300.5)
        << "a refresh does not clamp";
    EXPECT_EQ(find<velg::slider>(gui_offset::target_quit_slider, velg::type_id::slider)->get_value(), 0.999);
}

// Each edit of a local setting is stored at once and saved: the configuration file changes in
// that setting's line alone.
TEST_F(configuration_dialog_test, every_local_edit_changes_its_own_line_of_the_configuration_and_saves) {
    open_dialog();
    // These four make the fill functions for edit(). Each sets the one event field its widget kind
    // reports, and text also changes the event type, since typed text arrives as text_changed.
    const auto value = [](double d) { return [d](velg::event& e) { e.d_value = d; }; };
    const auto flag = [](bool b) { return [b](velg::event& e) { e.b_value = b; }; };
    const auto number = [](int32_t i) { return [i](velg::event& e) { e.i_value = i; }; };
    const auto text = [](const std::string& s) {
        return [s](velg::event& e) {
            e.s_value = s;
            e.event_type = velg::event_kind::text_changed;
        };
    };
    // The adapter edit needs a network that exists on the machine running the test, so its id and
    // the expected line are taken from the default adapter.
    Socket::Adapter loopback;
    ASSERT_TRUE(network_adapter_manager::instance().get_default_adapter(loopback));
    struct edit_case {
        int32_t offset;
        std::function<void(velg::event&)> fill;
        std::string line;
    };
    // The edits build on one another, so each value has to differ from what is stored at that
    // moment; an edit that changed nothing would give no line. Seconds become milliseconds by
    // cutting off the rest: 2.5 gives 2500, 0.0004 gives 0 and 12.3456 gives 12345. The double
    // space in the arguments must survive unchanged.
    const edit_case cases[] = {
        {gui_offset::startup_delay_slider, value(2.5), "<startup_delay> 2500"},
        {gui_offset::startup_delay_slider, value(0.0004), "<startup_delay> 0"},
        {gui_offset::target_start_slider, value(12.3456),
         "<auto_run_local_target_timeout> 12345"},
        {gui_offset::target_quit_slider, value(1.0), "<quit_local_target_timeout> 1000"},
        {gui_offset::node_start_toggle, flag(false), "<auto_run_kx_ui_state> 0"},
        {gui_offset::target_start_toggle, flag(false), "<auto_run_target_ui_state> 0"},
        {gui_offset::arguments_label, text("-no_gui  -x"), "<target_arguments> -no_gui  -x"},
        {gui_offset::use_multicast, flag(false), "<kx_use_multicast_ui_state> 0"},
        {gui_offset::multicast_address, text("239.1.2.3"), "<kx_multicast_address> 239.1.2.3"},
        {gui_offset::adapter_combo, number(static_cast<int32_t>(loopback.network_id)),
         "<kx_network_id> " + std::to_string(loopback.network_id)},
    };
    for (const edit_case& entry : cases) {
        SCOPED_TRACE(entry.line);
        // Taken anew for each case, so that the comparison shows the effect of this edit and not
        // of the earlier ones.
        const std::string before = configuration();
        const int saves = save_count_;
        edit(entry.offset, entry.fill);
        EXPECT_EQ(save_count_, saves + 1);
        EXPECT_EQ(changed_lines(before, configuration()), std::vector<std::string>{entry.line});
    }
    // The update preferences are one record of the file.
    const std::pair<int32_t, std::function<void(velg::event&)>> update_edits[] = {
        {gui_offset::automatic_update_check, flag(false)},
        {gui_offset::update_frequency_combo, number(7)},
        {gui_offset::update_action_combo, number(2)}};
    for (const auto& [offset, fill] : update_edits) {
        const std::string before = configuration();
        const int saves = save_count_;
        edit(offset, fill);
        EXPECT_EQ(save_count_, saves + 1);
        EXPECT_EQ(changed_lines(before, configuration()).size(), 1u) << offset;
    }
    std::lock_guard lock(agent_.mutex_);
    // last_check is compared with itself, since no edit here is meant to set it. The other four
    // fields come from the three edits and one default.
    EXPECT_EQ(agent_.settings_.update_prefs,
              (software_update_preferences{7, 2, false, true, agent_.settings_.update_prefs.last_check}));
}

TEST_F(configuration_dialog_test, a_multicast_address_is_taken_only_as_a_valid_typed_group) {
    open_dialog(1);
    for (const char* typed : {"240.0.0.1", "223.255.255.255", "236.10.10", "x"}) {
        edit(gui_offset::multicast_address, [typed](velg::event& e) {
            e.s_value = typed;
            e.event_type = velg::event_kind::text_changed;
        });
    }
    // A valid group that is no typed text (a value event) is ignored too.
    edit(gui_offset::multicast_address, [](velg::event& e) { e.s_value = "224.0.0.9"; });
    EXPECT_EQ(save_count_, 0);
    EXPECT_EQ(agent_.get_multicast_address(), "236.10.10.10");
    // The field falls back to the stored address, so it does not go on showing a text that was
    // refused.
    EXPECT_EQ(find<velg::label>(gui_offset::multicast_address, velg::type_id::label)->get_label(), "236.10.10.10");
}

// Apply moves the selected systems to a new group at once; this node's own edit must too, or the
// two sides would stop hearing each other.
TEST_F(configuration_dialog_test, an_edit_of_the_own_multicast_settings_reconfigures_discovery_at_once) {
    // Puts an adapter into use first; without one there would be no running discovery to
    // reconfigure. The two ASSERTs below make sure that the test starts in multicast mode.
    agent_.select_network(0);
    {
        std::lock_guard lock(agent_.mutex_);
        ASSERT_TRUE(agent_.adapter_selected_);
        ASSERT_EQ(agent_.adapter_.mode, Socket::Adapter::mode_multicast);
    }
    open_dialog(1);
    edit(gui_offset::multicast_address, [](velg::event& e) {
        e.s_value = "239.4.4.4";
        e.event_type = velg::event_kind::text_changed;
    });
    EXPECT_EQ(agent_.adapter_.multicast_group, "239.4.4.4");
    // Switching multicast off moves the adapter to broadcast but does not forget the group:
    // switching it on again brings back 239.4.4.4.
    edit(gui_offset::use_multicast, [](velg::event& e) { e.b_value = false; });
    EXPECT_EQ(agent_.adapter_.mode, Socket::Adapter::mode_broadcast);
    edit(gui_offset::use_multicast, [](velg::event& e) { e.b_value = true; });
    EXPECT_EQ(agent_.adapter_.mode, Socket::Adapter::mode_multicast);
    EXPECT_EQ(agent_.adapter_.multicast_group, "239.4.4.4");
}

// The adapter list shows every address; a configured network that is not up stays configured,
// while the list shows the adapter that stands in for it.
TEST_F(configuration_dialog_test, the_adapter_list_keeps_a_configured_network_that_is_down) {
    const std::vector<Socket::Adapter> adapters = network_adapter_manager::instance().get_adapters();
    ASSERT_FALSE(adapters.empty());
    const uint32_t absent = 0x0A630000;  // 10.99.0.0, no adapter of this machine
    // select_network stores the wanted id and returns the one really used. The ASSERT makes sure
    // the two differ, for otherwise the test would prove nothing.
    const uint32_t in_use = agent_.select_network(absent);
    ASSERT_NE(in_use, absent);
    open_dialog(1);
    auto* list = find<velg::combo>(gui_offset::adapter_combo, velg::type_id::combo);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->get_item_count(), static_cast<int>(adapters.size()));
    EXPECT_EQ(list->get_items()[0].text, adapters[0].ip_address + " - " + adapters[0].name);
    // The combo identifies an adapter by its network id, so its current entry is the one in use,
    // while the agent still reports the absent network as its setting.
    EXPECT_EQ(list->get_current_id(), static_cast<int32_t>(in_use));
    EXPECT_EQ(agent_.get_network_id(), absent) << "a refresh changes no setting";
    EXPECT_EQ(save_count_, 0);
}

TEST_F(configuration_dialog_test, apply_sends_the_target_network_and_start_settings_in_order) {
    recording_peer& peer = add_peer("node-b");
    recording_peer& other = add_peer("node-c");
    // The expected text comes from the same writer the command uses, so this checks the four
    // option values and the place of the command, not the format of the text.
    const std::string start = [] {
        start_options options;
        options.auto_run_kx = false;
        options.auto_run_target = true;
        options.auto_run_target_timeout = 4000;
        options.quit_target_timeout = 6000;
        return write_start_options(options);
    }();
    {
        std::lock_guard lock(agent_.mutex_);
        // The values differ from the defaults, so a command that sent a default would be noticed.
        // The network id travels as a decimal number: 0x0A010000 is sent as 167837696.
        agent_.settings_.target_arguments = "-no_gui -subnet 10.1.0.0";
        agent_.settings_.kx_network_id = 0x0A010000;
        agent_.settings_.kx_multicast_address = "239.0.0.7";
        agent_.settings_.kx_use_multicast_ui_state = false;
        agent_.settings_.auto_run_kx_ui_state = false;
        agent_.self_.auto_run_target_timeout = 4000;
        agent_.self_.quit_target_timeout = 6000;
        agent_.target_project_ = "tour";
    }
    select({"node-b"});
    send(gui_offset::apply_configuration);
    const std::vector<received> without_product{{command_set_target_project, "tour"},
                                                {command_set_target_arguments, "-no_gui -subnet 10.1.0.0"},
                                                {command_set_network_id, std::to_string(0x0A010000)},
                                                {command_set_multicast_address, "239.0.0.7"},
                                                {command_set_multicast_enabled, "0"},
                                                {command_set_start_options, start}};
    // Commands are compared as a sequence, so the order counts as much as the content.
    EXPECT_EQ(peer.commands(without_product.size()), without_product) << "no product: no command 3";
    {
        std::lock_guard lock(agent_.mutex_);
        push_recent_product_version(agent_.settings_.recent_products, version("player", 7));
    }
    // The second round goes to another peer, whose record holds none of the first round's
    // commands.
    select({"node-c"});
    send(gui_offset::apply_configuration);
    std::vector<received> with_product = without_product;
    // With a recent product, its command comes before the other six, so the systems learn the
    // product ahead of the project and arguments.
    with_product.insert(with_product.begin(), {command_set_target_product, get_product_display_name(version("player", 7))});
    EXPECT_EQ(other.commands(with_product.size()), with_product);
    EXPECT_EQ(save_count_, 0) << "Apply saves nothing here";
}

// The receivers read an empty project as "default": no name given sends no project at all.
TEST_F(configuration_dialog_test, apply_without_a_project_name_leaves_the_systems_projects_and_says_so) {
    recording_peer& peer = add_peer("node-b");
    select({"node-b"});
    send(gui_offset::configure, 0);
    auto* status = find<velg::label>(gui_offset::status_label, velg::type_id::label);
    ASSERT_NE(status, nullptr);
    {
        std::lock_guard lock(agent_.mutex_);
        // Cleared after opening, because opening the dialog fills an empty project from the
        // records.
        agent_.target_project_.clear();  // "New..." with no name typed
    }
    test::log_capture log;
    send(gui_offset::apply_configuration);
    // The dialog's display windows identify the selection as they open: two commands before Apply's.
    const std::vector<received> sent = peer.commands(7);
    // Seven are the two from the display windows and five from Apply: arguments, network id,
    // multicast address, multicast enabled and start options. The project and, with no recent
    // product, the product are left out. Waiting for the last one makes sure that a project
    // command would have been seen.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent.back().type, command_set_start_options) << "Apply's last";
    for (const received& command : sent) EXPECT_NE(command.type, command_set_target_project);
    EXPECT_EQ(status->get_label(), "No project name given: the selected systems keep their projects.");
    EXPECT_TRUE(log.contains("the selected systems keep their projects", log_level_info));
}

// One starting argument text, what the dialog must show for it, one edit, and the text expected
// afterwards. The edit is either a tick of one option or a new subnet, as offset says; the fields
// of the other kind are then left without meaning.
struct argument_case {
    std::string arguments;
    std::vector<bool> ticked;  // in the dialog's order
    std::string subnet;
    int32_t offset;
    std::string option;  // the check box's option
    bool tick;
    std::string typed;  // the subnet field's text
    std::string after;
};

class argument_dialog_test : public configuration_dialog_test,
                             public ::testing::WithParamInterface<argument_case> {};

TEST_P(argument_dialog_test, the_dialog_shows_the_tokens_and_edits_them_one_option_at_a_time) {
    const argument_case& c = GetParam();
    open_dialog();
    {
        std::lock_guard lock(agent_.mutex_);
        // Changed after the configuration dialog has opened, so its arguments field has to be
        // brought up to date by the edit.
        agent_.settings_.target_arguments = c.arguments;
    }
    send(gui_offset::arguments_button);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Command Line Arguments");
    const char* options[] = {"-no_gui", "-keep_taskbar", "-keep_aero", "-no_camera_library", "-no_splash"};
    for (size_t k = 0; k < std::size(options); ++k) {
        // The check boxes share one id and are told apart by their string id, which is the option
        // itself.
        auto* box = static_cast<velg::check_box*>(
            ui().get_item_by_str_id(base + gui_offset::argument_option, options[k], velg::type_id::check_box));
        ASSERT_NE(box, nullptr) << options[k];
        EXPECT_EQ(box->is_checked(), c.ticked[k]) << options[k];
    }
    EXPECT_EQ(find<velg::label>(gui_offset::subnet_label, velg::type_id::label)->get_label(), c.subnet);
    velg::event e(velg::type_id::check_box, base + c.offset);
    // The subnet is a text field and reports text_changed; the check boxes report value_changed.
    e.event_type = c.offset == gui_offset::subnet_label ? velg::event_kind::text_changed : velg::event_kind::value_changed;
    e.string_id = c.option;
    e.b_value = c.tick;
    e.s_value = c.typed;
    gui_.on_gui_event(e);
    // Counts from the start of the test, so it also shows that opening the two dialogs saved
    // nothing.
    EXPECT_EQ(save_count_, 1);
    std::lock_guard lock(agent_.mutex_);
    EXPECT_EQ(agent_.settings_.target_arguments, c.after);
    EXPECT_EQ(find<velg::label>(gui_offset::arguments_label, velg::type_id::label)->get_label(), c.after)
        << "the configuration dialog follows";
}

// One entry for each of the five options the dialog offers, in the order of the options array in
// the test.
const std::vector<bool> no_option(5, false);

// Unticking removes the token and leaves single spaces between the others; ticking appends at the
// end, after unknown tokens such as -custom, which stay. A subnet is replaced in its place, gets a
// value where -subnet stood alone, and goes together with its option when the field is emptied.
// The last case shows that whole tokens are compared: -no_guix does not tick -no_gui.
INSTANTIATE_TEST_SUITE_P(
    cases, argument_dialog_test,
    ::testing::Values(
        argument_case{"-no_splash  -subnet 10.0.0.0   -custom", {false, false, false, false, true}, "10.0.0.0",
                      gui_offset::argument_option, "-no_splash", false, "", "-subnet 10.0.0.0 -custom"},
        argument_case{"-custom", no_option, "", gui_offset::argument_option, "-no_gui", true, "", "-custom -no_gui"},
        argument_case{"-no_gui -subnet 10.0.0.0", {true, false, false, false, false}, "10.0.0.0",
                      gui_offset::subnet_label, "-subnet", false, "10.2.0.0", "-no_gui -subnet 10.2.0.0"},
        argument_case{"-no_gui -subnet", {true, false, false, false, false}, "", gui_offset::subnet_label, "-subnet",
                      false, "10.2.0.0", "-no_gui -subnet 10.2.0.0"},
        argument_case{"-subnet 10.0.0.0 -no_gui", {true, false, false, false, false}, "10.0.0.0",
                      gui_offset::subnet_label, "-subnet", false, "", "-no_gui"},
        argument_case{"-no_guix -keep_aero", {false, false, true, false, false}, "", gui_offset::argument_option,
                      "-keep_aero", false, "", "-no_guix"}));

// Adds a downloads folder of its own, so that whether an installer has been downloaded depends on
// what the test puts there.
class update_page_test : public configuration_dialog_test {
protected:
    void SetUp() override {
        configuration_dialog_test::SetUp();
        system::make_directories(downloads_.path());
        // Set after the base SetUp and before a dialog opens, so the page looks for installers
        // below the temporary folder.
        directory_manager::instance().set_directory(directory_manager::downloads_directory, downloads_.path());
    }

    // A target installed and selected; the upgrade path names the newer build when one is given.
    void set_target(int32_t newer_build, bool runs_latest) {
        std::lock_guard lock(agent_.mutex_);
        agent_.self_.target_pvi = version("player", 3);
        agent_.self_.target_valid = true;
        agent_.self_.target_runs_latest_installed = runs_latest;
        agent_.self_.upgrade_path.clear();
        if (newer_build > 0) agent_.self_.upgrade_path[version("player", 3)] = version("player", newer_build);
        gui_.refresh_gui(false);
    }

    // Uses the path at which the page looks for this update's installer. The content does not
    // matter here, as nothing runs the file: its presence is what enables Install.
    static std::string put_downloaded_installer(const product_version_info& update) {
        const std::string path = installer_download_path(update);
        std::string folder;
        EXPECT_TRUE(get_parent_directory(path, folder));
        system::make_directories(folder);
        std::ofstream(path) << "installer";
        return path;
    }

    test::temp_dir downloads_;

    // This and text() use the found widget directly, so the dialog must be open when they are
    // called.
    bool enabled(int32_t offset) { return find<velg::button>(offset, velg::type_id::button)->is_enabled(); }
    std::string text(int32_t offset) { return find<velg::label>(offset, velg::type_id::label)->get_label(); }
};

TEST_F(update_page_test, the_page_shows_the_local_update_state_and_enables_what_can_be_done) {
    open_dialog(3);
    // No upgrade entry and the latest installed version running: neither button has anything to
    // do.
    set_target(0, true);
    EXPECT_EQ(text(gui_offset::local_target_label), get_product_display_name(version("player", 3)));
    EXPECT_EQ(text(gui_offset::update_state_label), "The latest available version is selected.");
    EXPECT_EQ(find<velg::button>(gui_offset::update_state_icon, velg::type_id::button)->get_skin_type(), 69);
    EXPECT_FALSE(enabled(gui_offset::download_update));
    EXPECT_FALSE(enabled(gui_offset::install_update));
    // An upgrade entry to version 4 enables Download. Install stays disabled because no installer
    // is in the folder.
    set_target(4, true);
    EXPECT_EQ(text(gui_offset::update_state_label), "An update is available for download.");
    EXPECT_EQ(find<velg::button>(gui_offset::update_state_icon, velg::type_id::button)->get_skin_type(), 134);
    EXPECT_TRUE(enabled(gui_offset::download_update));
    EXPECT_FALSE(enabled(gui_offset::install_update));
    // The same upgrade entry, but the target is not the latest one installed. This state takes
    // precedence over the available update, so Download is disabled.
    set_target(4, false);
    EXPECT_EQ(text(gui_offset::update_state_label), "A more recent version is installed on the system.");
    EXPECT_FALSE(enabled(gui_offset::download_update));
    // The installer in the downloads folder makes Install possible.
    const std::string installer = put_downloaded_installer(version("player", 4));
    gui_.refresh_gui(false);
    EXPECT_TRUE(enabled(gui_offset::install_update));
}

// A download that ends changes no record of the agent: the update client's message that says so
// has the open page redrawn at the next frame, Install enabled.
TEST_F(update_page_test, the_update_clients_message_redraws_the_open_page) {
    open_dialog(3);
    set_target(4, true);
    // Handles whatever opening and set_target left pending, so that a redraw in the next frame
    // would have to come from the file alone.
    gui_.update_gui();
    put_downloaded_installer(version("player", 4));
    gui_.update_gui();
    EXPECT_FALSE(enabled(gui_offset::install_update)) << "nothing told the page yet";
    velg::event status(velg::type_id::button, base + gui_offset::status_message);
    // The message is sent as the update client would send it. Its text names no real update, and
    // the button is still enabled, because the page looks at the folder again when it is redrawn.
    status.s_value = "The installer : x has been downloaded and is ready to install.";
    gui_.on_gui_event(status);
    gui_.update_gui();
    EXPECT_TRUE(enabled(gui_offset::install_update));
}

TEST_F(update_page_test, download_and_install_ask_first_and_name_the_update) {
    open_dialog(3);
    set_target(4, true);
    const size_t boxes = box_count();
    send(gui_offset::download_update);
    ASSERT_EQ(box_count(), boxes + 1);
    // The question names the installed version 3, while the event behind the first button carries
    // the version to fetch, 4.
    EXPECT_EQ(open_box()->get_text(),
              "You are about to download an update for " + version("player", 3).get_base_name());
    // A reference into the open box, so it has to be read before the answer below closes the box.
    // The button is not pressed; its prepared event is checked instead.
    const velg::event& download = open_box()->get_button(0).event_;
    EXPECT_EQ(download.id, base + gui_offset::download_answer);
    product_version_info carried;
    // The update travels in the event as JSON text, and parsing it back shows that the receiver of
    // the answer can recover the exact version.
    carried.from_json(nlohmann::json::parse(download.s_value));
    EXPECT_EQ(carried, version("player", 4));
    answer(vk_escape);
    send(gui_offset::install_update);
    EXPECT_EQ(box_count(), boxes) << "nothing downloaded: nothing to install";

    const std::string installer = put_downloaded_installer(version("player", 4));
    // The same request now leads to a different question, since the installer exists. The first
    // button carries the path of the file on disk, and a new download moves to the second button.
    send(gui_offset::download_update);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "An update for " +
                                          string_utils::remove_extension(version("player", 3).get_executable_path()) +
                                          " has already been downloaded.");
    EXPECT_EQ(open_box()->get_button(1).caption_, "Download again");
    EXPECT_EQ(open_box()->get_button(0).event_.s_value, installer);
    answer(vk_escape);
    send(gui_offset::install_update);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "An update for " + version("player", 3).get_base_name() + " is ready to install.");
    EXPECT_EQ(open_box()->get_button(0).event_.id, base + gui_offset::install_update_answer);
    // The answer carries the installer's path, so the file that was offered is the one that the
    // answer names.
    EXPECT_EQ(open_box()->get_button(0).event_.s_value, installer);
}

// The table's update button and the update client's request both lead to the update page, and
// never to a second dialog.
TEST_F(update_page_test, a_request_for_the_update_page_never_opens_a_second_dialog) {
    select({own_name});
    send(gui_offset::update_button);
    ASSERT_NE(tabs(), nullptr) << "no dialog, no box: the dialog opens";
    EXPECT_EQ(tabs()->get_current_page()->get_label(), "Software Update");
    // Moves away from the update page, so that the next request has a visible effect without a new
    // dialog.
    tabs()->set_current_tab(0);
    const size_t boxes = box_count();
    send(gui_offset::update_button);
    EXPECT_EQ(box_count(), boxes);
    EXPECT_EQ(tabs()->get_current_page()->get_label(), "Software Update");
    answer(vk_escape);
    // The rest needs the dialog gone, since with it open the button would merely switch tabs.
    ASSERT_EQ(tabs(), nullptr);

    // A box waiting for an answer: only the status message arrives.
    controller_gui::show_information_box("Something else");
    // Taken with the box open. The count must stay the same after both the status message and the
    // button, so neither puts a dialog over a question that is still waiting.
    const size_t with_box = box_count();
    velg::event status(velg::type_id::button, base + gui_offset::status_message);
    status.s_value = "An update for player is available.";
    gui_.on_gui_event(status);
    send(gui_offset::update_button);
    EXPECT_EQ(box_count(), with_box);
    EXPECT_EQ(tabs(), nullptr);
}

}  // namespace
}  // namespace kelm::socket
