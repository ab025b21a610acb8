// The Mosaic window on a headless toolkit, over a display control whose agent callbacks are
// recorded: the local system "alpha" is the simulated machine, "beta" and "gamma" are peers
// whose displays the test makes up.

#include "kelm/system/display_ui/mosaic_ui.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/platform/window_messages.h"
#include "kelm/system/display/mosaic_control.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using strings = std::vector<std::string>;

// Drives a mosaic_ui window by handing it events, then reads back its items, its configured
// layout, the calls it makes towards other systems and its log lines. The fixture's callbacks on
// control_ serve peers from two maps and record outgoing commands in sent_ and sent_layouts_. A
// typical test adjusts the maps, calls open(), picks systems with select() and acts through
// send(), choose() or the window's own methods. Tests that add a peer do so before open(), when
// the window lists the systems. The first three tests need no window and check the text helpers
// alone.
constexpr int mosaic_window_id = 4160;

// Items are numbered from the window's own id, so an offset of 5 means id 4165.
int id_of(int offset) { return mosaic_window_id + offset; }

// `count` displays of 3840 x 2160 side by side; those from `second_gpu_from` on sit on GPU 1.
std::vector<basic_display_data> made_up_displays(uint32_t count, uint32_t second_gpu_from = 99) {
    // With a count of 4 and second_gpu_from of 2, displays 0 and 1 sit on GPU 0 and displays 2 and
    // 3 on GPU 1. The default of 99 lies above every count used here, so all displays then share
    // GPU 0.
    std::vector<basic_display_data> displays;
    for (uint32_t i = 0; i < count; ++i) {
        basic_display_data display;
        display.display_idx = i;
        display.monitor_idx = 0;
        display.gpu_idx = i >= second_gpu_from ? 1 : 0;
        // Each display starts where the one before it ends: index 3 begins at x = 11520.
        display.x = static_cast<int32_t>(i * 3840);
        display.w = 3840;
        display.h = 2160;
        displays.push_back(display);
    }
    return displays;
}

// The window calls into control_ even while it is being removed, and those callbacks use the
// recording members below. It therefore has to be gone before the fixture's members are destroyed,
// which TearDown sees to.
class mosaic_ui_test : public velg::test::velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        ui().set_workspace_size(1280, 1024);
        // The two standing peers cover both ends: beta has four displays on one GPU, gamma is
        // listed but reports none.
        peers_["beta"] = made_up_displays(4);
        peers_["gamma"] = {};
        control_.set_local_system_callback([] { return std::string("alpha"); });
        // The local system comes first and the peers follow in the map's name order, which is the
        // row order the list then shows.
        control_.set_systems_callback([this] {
            strings names{"alpha"};
            for (const auto& [name, displays] : peers_) names.push_back(name);
            return names;
        });
        // The window asks for the local system's displays through this callback too, so alpha is
        // answered from the simulated machine rather than from peers_.
        control_.set_remote_displays_callback([this](const std::string& name) {
            if (name == "alpha") return control_.get_display_data();
            const auto found = peers_.find(name);
            return found == peers_.end() ? std::vector<basic_display_data>{} : found->second;
        });
        // A peer without an entry in peer_mosaics_ reports a default-made layout, so a test only
        // adds one when it wants a Mosaic already set.
        control_.set_remote_mosaic_callback([this](const std::string& name) {
            if (name == "alpha") return control_.get_mosaic_data();
            const auto found = peer_mosaics_.find(name);
            return found == peer_mosaics_.end() ? basic_mosaic_data{} : found->second;
        });
        // The name and the layout go into separate lists. Only set commands add a layout, so
        // positions in sent_ and sent_layouts_ do not correspond.
        control_.set_remote_set_mosaic_callback([this](const std::string& name, const basic_mosaic_data& layout) {
            sent_.push_back("set " + name);
            sent_layouts_.push_back(layout);
        });
        control_.set_remote_unset_mosaic_callback([this](const std::string& name) { sent_.push_back("unset " + name); });
        control_.set_remote_resurrect_callback([this](const std::string& name) { sent_.push_back("resurrect " + name); });
        // An ident request without displays is what hides the overlays, so the record tells hide
        // from show by whether that list is empty.
        control_.set_remote_identify_callback([this](const std::string& name, const basic_displays_ident_data& data) {
            sent_.push_back((data.displays.empty() ? "hide " : "show ") + name);
        });
    }
    void TearDown() override {
        // A test that removes the window itself sets window_ to null so that it is not removed a
        // second time here. The removal comes before the base class takes its toolkit down.
        if (window_) ui().remove_top_container(window_, true);
        velg_test::TearDown();
    }

    // Building the window fills its grid, and that already sends ident requests. The record is
    // emptied afterwards so that a test sees only what its own steps cause.
    mosaic_ui& open() {
        window_ = new mosaic_ui(&control_, "Mosaic", mosaic_window_id);
        ui().add_top_container(window_);
        sent_.clear();
        return *window_;
    }
    // Selects the rows of these names, as the operator's clicks would, and tells the window.
    void select(const strings& names) {
        auto* rows = static_cast<velg::list*>(window_->get_item(id_of(mosaic_offset::machines), velg::type_id::list));
        // Indexes are gathered in the order of the names, not of the rows, and the last one
        // becomes the current row. select({"beta", "alpha"}) gives {1, 0} with row 0 current, so
        // the editor shows alpha. An empty selection passes -1 for no current row.
        std::vector<int> indexes;
        for (const std::string& name : names)
            for (int row = 0; row < rows->get_row_count(); ++row)
                if (rows->get_list_item(row)->get_label() == name) indexes.push_back(row);
        rows->set_selected_rows(indexes, indexes.empty() ? -1 : indexes.back());
        // The rows are set directly on the list, so the window has to be told by an event, as
        // after a click.
        send(mosaic_offset::machines, velg::event_kind::selection_changed);
    }
    // The event carries the button type whatever item the offset names, so the tests rely on the
    // window telling its events apart by id and event kind.
    void send(int offset, int kind, int value = 0, const std::string& string_id = {}, bool flag = false) {
        velg::event e(velg::type_id::button, id_of(offset), value);
        e.event_type = kind;
        e.string_id = string_id;
        e.b_value = flag;
        window_->handle_event(e);
    }
    // Chooses the combo entry of that text and tells the window.
    void choose(int offset, const std::string& text) {
        velg::combo* choice = combo_at(offset);
        // ASSERT_TRUE leaves only this helper on failure, so a text missing from the combo is
        // reported without an event being sent for it.
        ASSERT_TRUE(choice->select_text(text)) << text;
        send(offset, velg::event_kind::selection_changed, choice->get_current_id());
    }
    velg::combo* combo_at(int offset) {
        return static_cast<velg::combo*>(window_->get_item(id_of(offset), velg::type_id::combo));
    }
    strings combo_texts(int offset) {
        strings texts;
        for (const velg::combo_item& entry : combo_at(offset)->get_items()) texts.push_back(entry.text);
        return texts;
    }
    // Both labels and buttons are read this way. The type must match the item, hence the button
    // type passed for the enable and disable captions.
    std::string label_at(int offset, int type = velg::type_id::label) {
        return window_->get_item(id_of(offset), type)->get_label();
    }
    // The display chosen in each cell of the grid, in cell order.
    strings cell_displays() {
        strings shown;
        auto* grid = static_cast<velg::container*>(window_->get_item(id_of(mosaic_offset::layout_grid), velg::type_id::widget));
        // The display combos of all cells share one id, so each is looked up inside its own cell.
        // Asking the window for that id could not tell the cells apart.
        for (velg::item* cell : grid->get_items())
            shown.push_back(static_cast<velg::container*>(cell)
                                ->get_items_by_id(id_of(mosaic_offset::cell_display), velg::type_id::combo)
                                .at(0)
                                ->get_label());
        return shown;
    }
    // Gives the messages since log_ was last assigned. Tests assign a fresh capture just before an
    // action to leave out what opening and selecting logged.
    strings logged() const { return log_.texts(); }

    test::stderr_capture quiet_;
    // The simulated machine is in place before control_ is constructed and outlives it, since
    // members are built in this order and destroyed in reverse.
    test::machine_fixture machine_{"one_gpu_two_displays"};
    mosaic_control control_;
    std::map<std::string, std::vector<basic_display_data>> peers_;
    std::map<std::string, basic_mosaic_data> peer_mosaics_;
    strings sent_;
    std::vector<basic_mosaic_data> sent_layouts_;
    mosaic_ui* window_ = nullptr;
    // By message id: the history is bounded, so positions in it move once it is full.
    test::log_capture log_;
};

// Checks the offered grids and the one preselected for each display count. Both sides are limited
// to 8, so 9 offers only 3 x 3, as 1 x 9 is too long, and 11, 13 and 65 offer nothing.
TEST(mosaic_ui_texts_test, topologies_list_every_grid_up_to_8_x_8_and_default_to_the_squarest) {
    struct topology_case {
        int displays;
        size_t count;
        std::string chosen;
    };
    // The preselected grid is pinned count by count: 6 starts on 3 x 2, 8 on 2 x 4 and 12 on 6 x
    // 2, although 12 could also be laid out as 4 x 3.
    const topology_case cases[] = {
        {1, 1, "1 x 1"}, {2, 2, "2 x 1"}, {3, 2, "3 x 1"}, {4, 3, "2 x 2"},  {5, 2, "5 x 1"},
        {6, 4, "3 x 2"}, {7, 2, "7 x 1"}, {8, 4, "2 x 4"}, {9, 1, "3 x 3"},  {11, 0, ""},
        {12, 4, "6 x 2"}, {13, 0, ""},    {64, 1, "8 x 8"}, {65, 0, ""},     {0, 0, ""},
    };
    for (const topology_case& c : cases) {
        const std::vector<velg::combo_item> items = topology_items(c.displays);
        EXPECT_EQ(items.size(), c.count) << c.displays;
        // A negative index means there is nothing to choose. It is turned into an empty text here
        // so that it never reaches at().
        const int index = default_topology_index(c.displays, static_cast<int>(items.size()));
        EXPECT_EQ(index < 0 ? std::string() : items.at(static_cast<size_t>(index)).text, c.chosen) << c.displays;
    }
    // The grids run from few columns to many, so entry 1 for eight displays is 2 x 4, two columns
    // by four rows. Its id holds the rows in the upper 16 bits and the columns in the lower 16.
    EXPECT_EQ(topology_items(8).at(1).id, (4 << 16) | 2);
}

TEST(mosaic_ui_texts_test, refresh_rates_drop_one_trailing_zero_of_their_thousandths) {
    // Whole hertz lose the fraction entirely, and otherwise at most one zero goes: 239760 becomes
    // 239.76, 60100 stays 60.10 rather than 60.1, and 60001 keeps all three digits.
    const std::pair<uint32_t, const char*> cases[] = {
        {240000, "240 Hz"},   {239760, "239.76 Hz"}, {119880, "119.88 Hz"}, {89910, "89.91 Hz"},
        {59940, "59.94 Hz"},  {47952, "47.952 Hz"},  {29970, "29.97 Hz"},   {23976, "23.976 Hz"},
        {60100, "60.10 Hz"},  {60001, "60.001 Hz"},  {0, "0 Hz"},
    };
    for (const auto& [millihertz, text] : cases) EXPECT_EQ(format_refresh_rate(millihertz, " Hz"), text);
    // Pins the length of the text, so an accidental edit of the wording is noticed.
    EXPECT_EQ(std::string(enable_failure_text).size(), 246u);
}

// Setting the star repeatedly must not pile stars up, and clearing it twice must not eat into the
// caption. A null item is accepted and ignored.
TEST(mosaic_ui_texts_test, a_star_is_added_once_and_taken_away_once) {
    velg::button button("Enable Mosaic", 1);
    set_label_star(&button, true);
    set_label_star(&button, true);
    EXPECT_EQ(button.get_label(), "Enable Mosaic*");
    set_label_star(&button, false);
    set_label_star(&button, false);
    EXPECT_EQ(button.get_label(), "Enable Mosaic");
    set_label_star(nullptr, true);
}

TEST_F(mosaic_ui_test, the_window_opens_on_the_local_system_with_its_defaults) {
    open();
    EXPECT_EQ(window_->get_all_systems(), (strings{"alpha", "beta", "gamma"}));
    EXPECT_EQ(window_->get_selected_systems(), strings{"alpha"});
    EXPECT_EQ(window_->get_selected_system(), "alpha");
    EXPECT_EQ(label_at(mosaic_offset::selected_systems), "alpha");
    auto* rows = static_cast<velg::list*>(window_->get_item(id_of(mosaic_offset::machines), velg::type_id::list));
    // Only the tooltip marks the local system; its row label stays the plain name, which select()
    // relies on to find rows.
    EXPECT_EQ(rows->get_list_item(0)->get_tooltip(), "(LOCAL) alpha");
    EXPECT_EQ(rows->get_list_item(1)->get_tooltip(), "beta");
    EXPECT_EQ(combo_texts(mosaic_offset::num_displays), (strings{"1", "2"}));
    // Alpha has two displays, so the editor starts with both of them in 2 x 1 and the total is 2 *
    // 3840 by 1 * 2160.
    EXPECT_EQ(combo_at(mosaic_offset::topology)->get_current_text(), "2 x 1");
    EXPECT_EQ(combo_at(mosaic_offset::resolution)->get_current_text(), "3840 x 2160");
    EXPECT_EQ(combo_texts(mosaic_offset::resolution).size(), 12u);
    EXPECT_EQ(combo_at(mosaic_offset::refresh_rate)->get_current_text(), "60 Hz");
    EXPECT_EQ(combo_texts(mosaic_offset::refresh_rate).size(), 17u);
    EXPECT_EQ(label_at(mosaic_offset::total_resolution), "7680 x 2160 @ 60");
    EXPECT_EQ(cell_displays(), (strings{"DISPLAY0", "DISPLAY1"}));
    EXPECT_FALSE(window_->is_relaunch_required());
}

// One row of the table below: a system to select, then the texts the editor is expected to show
// for it.
struct system_case {
    const char* name;
    strings counts;
    strings topologies;
    std::string total;
    strings cells;
};

TEST_F(mosaic_ui_test, a_system_fills_the_editor_with_its_displays) {
    // Eleven displays fit no grid within 8 x 8, which makes this the case of a system with
    // displays but no topology.
    peers_["eleven"] = made_up_displays(11);
    open();
    // For beta the default 2 x 2 doubles both sides of 3840 x 2160. With no topology the editor
    // falls back to a total of one display: eleven still gets a single cell, while gamma, having
    // no displays, gets none.
    const system_case cases[] = {
        {"beta", {"1", "2", "3", "4"}, {"1 x 4", "2 x 2", "4 x 1"}, "7680 x 4320 @ 60",
         {"DISPLAY0", "DISPLAY1", "DISPLAY2", "DISPLAY3"}},
        {"eleven", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, {}, "3840 x 2160 @ 60", {"DISPLAY0"}},
        {"gamma", {}, {}, "3840 x 2160 @ 60", {}},
    };
    for (const system_case& c : cases) {
        select({c.name});
        EXPECT_EQ(window_->get_selected_system(), c.name);
        EXPECT_EQ(combo_texts(mosaic_offset::num_displays), c.counts) << c.name;
        EXPECT_EQ(combo_texts(mosaic_offset::topology), c.topologies) << c.name;
        EXPECT_EQ(label_at(mosaic_offset::total_resolution), c.total) << c.name;
        EXPECT_EQ(cell_displays(), c.cells) << c.name;
    }
    // Gamma is still selected from the last round. Even without displays the configured layout is
    // a 1 x 1 grid naming display 0, not an empty one.
    EXPECT_EQ(window_->get_configured_mosaic().display_order, std::vector<uint32_t>{0});
    EXPECT_EQ(window_->get_configured_mosaic().topo_cols, 1u);
}

TEST_F(mosaic_ui_test, the_selected_systems_line_and_the_shown_system_follow_the_selection) {
    open();
    select({"alpha", "beta", "gamma"});
    EXPECT_EQ(label_at(mosaic_offset::selected_systems), "alpha, beta, gamma");
    EXPECT_EQ(window_->get_item(id_of(mosaic_offset::selected_systems), velg::type_id::label)->get_tooltip(),
              "Selected systems:\n> alpha\n> beta\n> gamma");
    EXPECT_EQ(window_->get_selected_system(), "gamma");
    // Clearing the selection changes the line but not the editor: the system shown last stays, so
    // get_selected_system() can name one that is not selected.
    select({});
    EXPECT_EQ(label_at(mosaic_offset::selected_systems), "(No system selected)");
    EXPECT_EQ(window_->get_selected_system(), "gamma");
    // A refresh drops the former selection and returns to the local system, whose two displays
    // then replace gamma's empty set.
    window_->refresh_systems();
    EXPECT_EQ(window_->get_selected_systems(), strings{"alpha"});
    EXPECT_EQ(window_->get_displays().size(), 2u);
    // The event is for an item the window does not act on, and false tells the caller that it was
    // left unhandled.
    EXPECT_FALSE(window_->handle_event(velg::event(velg::type_id::label, id_of(mosaic_offset::total_resolution))));
}

TEST_F(mosaic_ui_test, choosing_a_display_in_a_cell_swaps_or_replaces_it) {
    open();
    select({"beta"});
    choose(mosaic_offset::num_displays, "3");
    EXPECT_EQ(cell_displays(), (strings{"DISPLAY0", "DISPLAY1", "DISPLAY2"}));
    // The value is the chosen display and string_id the cell. Display 2 already sits in cell 2, so
    // cells 0 and 2 trade and no display appears twice.
    send(mosaic_offset::cell_display, velg::event_kind::selection_changed, 2, "0");
    EXPECT_EQ(cell_displays(), (strings{"DISPLAY2", "DISPLAY1", "DISPLAY0"}));
    // Display 3 is in no cell of this three-cell layout, so it simply takes the place of display
    // 1.
    send(mosaic_offset::cell_display, velg::event_kind::selection_changed, 3, "1");
    EXPECT_EQ(cell_displays(), (strings{"DISPLAY2", "DISPLAY3", "DISPLAY0"}));
    // A cell number beyond the grid and one that is not a number are both ignored, which leaves
    // the order at 2, 3, 0.
    send(mosaic_offset::cell_display, velg::event_kind::selection_changed, 3, "7");
    send(mosaic_offset::cell_display, velg::event_kind::selection_changed, 3, "x");
    EXPECT_EQ(window_->get_configured_mosaic().display_order, (std::vector<uint32_t>{2, 3, 0}));
    // Reset goes back to index order for the current count of three and does not bring back the
    // fourth display.
    send(mosaic_offset::reset_layout, velg::event_kind::action);
    EXPECT_EQ(cell_displays(), (strings{"DISPLAY0", "DISPLAY1", "DISPLAY2"}));
}

TEST_F(mosaic_ui_test, a_refill_keeps_the_chosen_resolution_and_rate) {
    open();
    choose(mosaic_offset::resolution, "1920 x 1080");
    choose(mosaic_offset::refresh_rate, "59.94 Hz");
    EXPECT_EQ(label_at(mosaic_offset::total_resolution), "3840 x 1080 @ 59.94");
    // Changing the count rebuilds the editor's choices. The resolution and rate must survive that
    // instead of falling back to 3840 x 2160 at 60 Hz, so only the width of the total halves.
    choose(mosaic_offset::num_displays, "1");
    EXPECT_EQ(combo_at(mosaic_offset::resolution)->get_current_text(), "1920 x 1080");
    EXPECT_EQ(combo_at(mosaic_offset::refresh_rate)->get_current_text(), "59.94 Hz");
    EXPECT_EQ(label_at(mosaic_offset::total_resolution), "1920 x 1080 @ 59.94");
    EXPECT_EQ(window_->get_configured_mosaic().refresh_rate_mHz, 59940u);
}

TEST_F(mosaic_ui_test, a_layout_across_two_gpus_stars_enable_until_it_is_narrowed) {
    // Displays 2 and 3 are on the second GPU, so the default layout over all four spans both GPUs
    // and needs a relaunch.
    peers_["beta"] = made_up_displays(4, 2);
    open();
    select({"beta"});
    EXPECT_TRUE(window_->is_relaunch_required());
    EXPECT_EQ(label_at(mosaic_offset::enable, velg::type_id::button), "Enable Mosaic*");
    EXPECT_EQ(label_at(mosaic_offset::disable, velg::type_id::button), "Disable Mosaic");
    // Two displays means 0 and 1, both on GPU 0, so the need for a relaunch and the star go away.
    choose(mosaic_offset::num_displays, "2");
    EXPECT_FALSE(window_->is_relaunch_required());
    EXPECT_EQ(label_at(mosaic_offset::enable, velg::type_id::button), "Enable Mosaic");
    // A set layout across the GPUs stars Disable instead.
    basic_mosaic_data set;
    set.enabled = true;
    set.topo_cols = 4;
    set.topo_rows = 1;
    set.display_order = {0, 1, 2, 3};
    peer_mosaics_["beta"] = set;
    // The new peer layout is only seen when the system is read again, which selecting beta once
    // more brings about.
    select({"beta"});
    EXPECT_EQ(label_at(mosaic_offset::disable, velg::type_id::button), "Disable Mosaic*");
    EXPECT_EQ(label_at(mosaic_offset::enable, velg::type_id::button), "Enable Mosaic");
}

// The local system is set within the process, so the recorded commands hold only beta's. Both
// systems get the layout that the editor shows, here built from alpha's displays.
TEST_F(mosaic_ui_test, enable_sets_the_local_mosaic_itself_and_sends_it_to_the_peers) {
    open();
    select({"alpha", "beta"});
    select({"beta", "alpha"});  // the editor shows alpha's displays: 2 x 1
    ASSERT_EQ(window_->get_selected_system(), "alpha");
    choose(mosaic_offset::resolution, "1920 x 1080");
    sent_.clear();
    log_ = test::log_capture();
    EXPECT_TRUE(window_->enable_mosaic());
    ASSERT_FALSE(sent_.empty());
    EXPECT_EQ(sent_.front(), "set beta");
    // Exactly one layout was sent, which shows that alpha did not go through the set callback.
    ASSERT_EQ(sent_layouts_.size(), 1u);
    EXPECT_EQ(sent_layouts_[0].display_order, (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(control_.get_mosaic_data().enabled);
    // The local success re-reads alpha, whose grid rebuild hides the overlays after.
    strings lines = logged();
    // Later lines are cut off, since their number depends on the grid rebuild. Were there fewer
    // than four, the list would be padded with empty texts and the comparison would fail cleanly.
    lines.resize(4);
    EXPECT_EQ(lines, (strings{"Enabling mosaic on 2 machines.", "Sent mosaic command to: beta",
                              "Setting mosaic for local machine: alpha", "Mosaic successfully enabled."}));

    log_ = test::log_capture();
    EXPECT_TRUE(window_->disable_mosaic());
    EXPECT_FALSE(control_.get_mosaic_data().enabled);
    lines = logged();
    lines.resize(4);
    EXPECT_EQ(lines, (strings{"Disabling mosaic on 2 machines.", "Sent mosaic command to: beta",
                              "Disabling mosaic for local machine: alpha", "Mosaic successfully disabled."}));
}

// Having nothing selected is not an error: the actions return true, log a count of 0 and show no
// box. This differs from a window without a control, whose actions return false.
TEST_F(mosaic_ui_test, actions_with_no_system_selected_change_nothing) {
    open();
    select({});
    sent_.clear();
    log_ = test::log_capture();
    EXPECT_TRUE(window_->enable_mosaic());
    EXPECT_TRUE(window_->resurrect_displays());
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(logged(), (strings{"Enabling mosaic on 0 machines.", "Resurrecting all displays on 0 machines."}));
    EXPECT_TRUE(ui().get_pop_ups().empty());
}

TEST_F(mosaic_ui_test, resurrect_runs_locally_and_asks_the_peers) {
    open();
    select({"alpha", "gamma"});
    sent_.clear();
    log_ = test::log_capture();
    EXPECT_TRUE(window_->resurrect_displays());
    // Gamma is asked although it reports no displays, while alpha is handled in the process and
    // leaves no entry here.
    EXPECT_EQ(sent_, strings{"resurrect gamma"});
    EXPECT_EQ(logged(), (strings{"Resurrecting all displays on 2 machines.",
                                 "Local machine 'alpha' successfully resurrected all displays.",
                                 "Command sent to: gamma"}));
}

// A layout across GPUs in the editor must not decide how alpha is disabled. If beta's need for a
// relaunch were applied to alpha, an "unset alpha" would be recorded.
TEST_F(mosaic_ui_test, disable_judges_the_local_system_on_its_own_layout) {
    // beta, shown in the editor, reports a set layout across two GPUs; alpha's own is on one.
    peers_["beta"] = made_up_displays(4, 2);
    basic_mosaic_data across;
    across.enabled = true;
    across.topo_cols = 4;
    across.topo_rows = 1;
    across.display_order = {0, 1, 2, 3};
    peer_mosaics_["beta"] = across;
    open();
    select({"alpha", "beta"});
    ASSERT_EQ(window_->get_selected_system(), "beta");
    sent_.clear();
    EXPECT_TRUE(window_->disable_mosaic());
    EXPECT_EQ(sent_.back(), "unset beta");
    EXPECT_EQ(std::count(sent_.begin(), sent_.end(), "unset alpha"), 0) << "alpha is unset here, not through the agent";
    const strings lines = logged();
    // The capture has been running since the fixture was built, so the line is searched for rather
    // than expected at a position.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Disabling mosaic for local machine: alpha"), lines.end());
}

TEST_F(mosaic_ui_test, a_relaunch_asks_first_and_then_goes_through_the_agent_for_the_local_system_too) {
    peers_["beta"] = made_up_displays(4, 2);
    open();
    select({"beta"});
    ASSERT_TRUE(window_->is_relaunch_required());
    sent_.clear();
    send(mosaic_offset::enable, velg::event_kind::action);
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    EXPECT_EQ(ui().get_pop_ups()[0]->get_text(), relaunch_question);
    // The click only raises the question; the command must wait for the answer.
    EXPECT_TRUE(sent_.empty());
    // The answer comes back as a separate event whose b_value says yes or no. After a no nothing
    // is sent, and after a yes the set command goes out with no second question.
    send(mosaic_offset::enable_answer, velg::event_kind::action, 0, {}, false);
    EXPECT_TRUE(sent_.empty());
    send(mosaic_offset::enable_answer, velg::event_kind::action, 1, {}, true);
    EXPECT_EQ(sent_, strings{"set beta"});
}

TEST_F(mosaic_ui_test, a_failed_local_enable_shows_the_long_failure_text) {
    open();
    // The simulated driver refuses the grid.
    machine_.edit([](nlohmann::json& document) { document["inject"]["NvAPI_Mosaic_SetDisplayGrids"] = -104; });
    send(mosaic_offset::enable, velg::event_kind::action);
    const strings lines = logged();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to enable mosaic."), lines.end());
    ASSERT_EQ(ui().get_pop_ups().size(), 1u);
    EXPECT_EQ(ui().get_pop_ups()[0]->get_text(), enable_failure_text);
}

TEST_F(mosaic_ui_test, ctrl_alt_shift_backspace_disables_at_once_without_asking_even_for_a_relaunch) {
    peers_["beta"] = made_up_displays(4, 2);
    open();
    select({"beta"});
    ASSERT_TRUE(window_->is_relaunch_required());
    std::vector<velg::event> dispatched;
    // Keeps a copy of each event the toolkit dispatches before passing it on, so the test can tell
    // both that the chord raised one and which.
    ui().set_event_callback([&](velg::event& e) {
        dispatched.push_back(e);
        window_->handle_event(e);
    });
    auto desktop = std::make_shared<test::fake_desktop>();
    platform::set_desktop_backend(desktop);
    struct chord {
        platform::key_modifiers keys;
        int virtual_key;
        int key_state;
        bool disables;
    };
    // The first three rows each break one condition: a modifier missing, a key state other than 1,
    // a different key. Only the last row meets them all.
    for (const chord& row : {chord{{true, true, false}, platform::vk_back, 1, false},
                             chord{{true, true, true}, platform::vk_back, 2, false},
                             chord{{true, true, true}, platform::vk_delete, 1, false},
                             chord{{true, true, true}, platform::vk_back, 1, true}}) {
        desktop->keys = row.keys;
        sent_.clear();
        dispatched.clear();
        int key_state = row.key_state;
        window_->key_event(row.virtual_key, key_state);
        EXPECT_EQ(sent_, row.disables ? strings{"unset beta"} : strings{}) << row.virtual_key << row.key_state;
        if (!row.disables) continue;
        // Nothing is pumped between key_event() and this check, so a queued event would not have
        // arrived yet.
        ASSERT_EQ(dispatched.size(), 1u) << "dispatched at once, not queued";
        EXPECT_EQ(dispatched[0].type, 1);
        EXPECT_EQ(dispatched[0].id, id_of(mosaic_offset::forced_disable));
    }
    // The backend is set for the whole process and the event callback refers to locals of this
    // test, so both are taken back before the test ends.
    platform::set_desktop_backend(nullptr);
    ui().set_event_callback({});
    EXPECT_TRUE(ui().get_pop_ups().empty()) << "neither the relaunch question nor a failure text";
}

TEST_F(mosaic_ui_test, identify_shows_on_the_selected_systems_and_hides_on_the_others) {
    peers_["delta"] = made_up_displays(2);
    open();
    select({"alpha", "beta"});
    auto* identify =
        static_cast<velg::toggle*>(window_->get_item(id_of(mosaic_offset::identify), velg::type_id::toggle));
    identify->set_value(true);
    sent_.clear();
    log_ = test::log_capture();
    send(mosaic_offset::identify, velg::event_kind::value_changed, 1);
    // The hides come first and then the shows, each in list order. Unlike enabling and
    // resurrecting, identifying uses the callback for alpha as well.
    EXPECT_EQ(sent_, (strings{"hide delta", "hide gamma", "show alpha", "show beta"}));
    strings lines;
    for (const std::string& line : logged())
        if (line.find("display idents") != std::string::npos) lines.push_back(line);
    EXPECT_EQ(lines, (strings{"Hiding display idents on: delta", "Hiding display idents on: gamma",
                              "Showing display idents on: alpha", "Showing display idents on: beta"}));
    sent_.clear();
    select({"alpha", "beta", "delta"});
    ASSERT_GE(sent_.size(), 4u);
    // Selecting may rebuild the grid more than once and each rebuild repeats the requests, so only
    // the last four, one per listed system, are compared.
    EXPECT_EQ(strings(sent_.end() - 4, sent_.end()), (strings{"hide gamma", "show alpha", "show beta", "show delta"}))
        << "every rebuild of the grid asks every listed system";
    sent_.clear();
    // Removing the window hides the overlays on every listed system, selected or not, so none stay
    // on the screens after it is gone.
    ui().remove_top_container(window_, true);
    window_ = nullptr;
    EXPECT_EQ(sent_, (strings{"hide alpha", "hide beta", "hide delta", "hide gamma"}));
}

// A null control must not stop the window from building its items, so the layout grid exists, but
// there are no systems and each action reports false.
TEST_F(mosaic_ui_test, a_window_without_control_is_built_and_does_nothing) {
    window_ = new mosaic_ui(nullptr, "Mosaic", mosaic_window_id);
    ui().add_top_container(window_);
    EXPECT_TRUE(window_->get_all_systems().empty());
    EXPECT_FALSE(window_->enable_mosaic());
    EXPECT_FALSE(window_->disable_mosaic());
    EXPECT_FALSE(window_->resurrect_displays());
    EXPECT_NE(window_->get_item(id_of(mosaic_offset::layout_grid), velg::type_id::widget), nullptr);
}

}  // namespace
}  // namespace kelm::system
