// The EDID window on a headless toolkit over a display controller whose callbacks stand for the
// agent: three systems with displays reporting fixture EDIDs, and a recorder of the EDID records
// sent. Construction and lists, the resolution boxes and quick toggles, the resolution tools and
// Limit, the field edits, files through a stand-in file chooser, short EDIDs, and Load and Unload
// through their confirmation boxes.

#include "kelm/system/display_ui/edid_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/invalid_id.h"
#include "kelm/log_message.h"
#include "kelm/platform/window_messages.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/mosaic_control.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/kelm/system/display/edid_samples.h"
#include "tests/kelm/system/display_ui/reported_display.h"
#include "tests/support/file_chooser_stand_in.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

using velg::type_id::check_box;
using velg::type_id::toggle;
using strings = std::vector<std::string>;

// Base for the ids in these tests: a child widget or an event is addressed as this value plus an
// offset, so 100 becomes base + 100, the last id the window still owns.
constexpr int edid_window_id = 1000 + 3059;

// 1080p60, 1080p50, 720p60 and the interlaced 1080i60, which is never listed.
edid_info modes_edid() {
    // One base block plus one CTA-861 block gives 256 bytes, the size the summary line reports.
    // Four VICs go in, but three boxes are expected, because VIC 5 is the interlaced one.
    return test::sample_edid({test::sample_cta_block({test::video_data_block({16, 31, 4, 5})})});
}

// Six modes, two of them "1920 x 1080 @ 60": VIC 16 (16:9) and VIC 76 (64:27).
edid_info shared_label_edid() {
    // The VICs are not given in the order of the boxes, so tests that compare labels also check
    // the window's own sorting.
    return test::sample_edid({test::sample_cta_block({test::video_data_block({16, 76, 31, 4, 2, 17})})});
}

// Cuts the three-mode EDID to its first bytes. Nothing is recomputed, so a cut below 128 bytes
// leaves no whole block and no checksum that could match. A count above the full size would pad
// with zeros instead.
edid_info first_bytes(size_t count) {
    std::vector<uint8_t> bytes = modes_edid().bytes();
    bytes.resize(count);
    return edid_info(bytes);
}

using test::reported_display;

// One call of the remote EDID callback. The defaulted comparison lets a test compare the whole
// list at once, which checks the receivers, their order and the payload together.
struct sent_record {
    std::string system;
    basic_edid_data record;
    bool operator==(const sent_record&) const = default;
};

// Holds the controller, the fixture displays and the window for one test. A test may change
// reported_ at any time, but the window sees the change only when it asks again, through a refresh
// or a new selection of systems.
class edid_ui_test : public velg::test::velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        control_.set_local_system_callback([] { return "node-a"; });
        control_.set_systems_callback([] { return strings{"node-a", "node-b", "node-c"}; });
        // The lambda returns a copy, so a later change to reported_ does not reach what the window
        // already holds. For node-c the subscript creates an empty entry, which makes it a system
        // without displays.
        control_.set_remote_displays_callback([this](const std::string& system) { return reported_[system]; });
        control_.set_remote_edid_callback(
            [this](const std::string& system, const basic_edid_data& record) { sent_.push_back({system, record}); });
        // The two systems are told apart by their contents: node-a has two displays with three and
        // six modes, node-b a single display whose EDID is only 16 bytes. Display counts and EDID
        // sizes thus show which system was read.
        reported_["node-a"] = {reported_display(0, modes_edid()), reported_display(1, shared_label_edid())};
        reported_["node-b"] = {reported_display(0, first_bytes(16))};
        // This is the way back for answers from message boxes and file dialogs, which arrive when
        // the toolkit processes its events. The null check covers events raised before a test
        // opens the window or after teardown has let go of it. The send helpers do not pass
        // through here; they call the handler directly.
        ui().set_event_callback([this](velg::event& e) {
            if (window_ && window_->owns_event_id(e.id)) window_->handle_event(e);
        });
    }
    void TearDown() override {
        // Cleared before the toolkit is torn down, because the event callback still holds this
        // fixture and would otherwise pass a late event to a window that is going away.
        window_ = nullptr;
        velg_test::TearDown();
    }

    // The window is handed to the toolkit and never deleted here; window_ is only a plain pointer
    // for access. A null control is allowed and gives the window without a display controller.
    edid_ui& open(mosaic_control* control) {
        window_ = new edid_ui(control, "EDID", edid_window_id);
        ui().add_top_container(window_);
        return *window_;
    }
    edid_ui& open() { return open(&control_); }

    // The cast is unchecked, so the type id passed must belong to child_type. The accessors below
    // dereference the result at once, which relies on the child existing after open().
    template <typename child_type>
    child_type* child(int offset, int type) {
        return static_cast<child_type*>(window_->get_item(edid_window_id + offset, type));
    }
    velg::list& machines() { return *child<velg::list>(edid_ui::machines_list, velg::type_id::list); }
    velg::list& displays() { return *child<velg::list>(edid_ui::displays_list, velg::type_id::list); }
    velg::label& field(int offset) { return *child<velg::label>(offset, velg::type_id::label); }
    // In the panel's order, as they show: a lookup by id gives them in the order of their addresses.
    std::vector<velg::check_box*> boxes() {
        std::vector<velg::check_box*> found;
        auto& panel = *child<velg::widget>(edid_ui::resolutions_panel, velg::type_id::widget);
        // Children of another type yield null at their index and are skipped, so an index in the
        // result counts check boxes only, not panel children.
        for (int index = 0; index < panel.get_item_count(); ++index)
            if (auto* box = panel.get_item_at_index_of_type(index, check_box))
                found.push_back(static_cast<velg::check_box*>(box));
        return found;
    }
    // Hidden boxes are included unless visible_only is set. That difference shows whether the
    // filter hid a box or removed it.
    strings box_labels(bool visible_only = false) {
        strings labels;
        for (const velg::check_box* box : boxes())
            if (!visible_only || box->is_visible()) labels.push_back(box->get_label());
        return labels;
    }
    // The toggles of one group share a single id, so the caption is what singles one out. A
    // missing caption throws, which fails the test with a message instead of dereferencing null.
    velg::toggle& quick(int offset, const std::string& caption) {
        for (velg::item* found : window_->get_items_by_id(edid_window_id + offset, toggle))
            if (found->get_label() == caption) return *static_cast<velg::toggle*>(found);
        throw std::runtime_error("no toggle " + caption);
    }
    // "on", "off" or "disabled" for each caption.
    strings quick_states(int offset, const strings& captions) {
        strings states;
        for (const std::string& caption : captions) {
            const velg::toggle& found = quick(offset, caption);
            // Disabled is tested first, so the value of a disabled toggle does not show in the
            // result.
            states.push_back(!found.is_enabled() ? "disabled" : found.get_value() ? "on" : "off");
        }
        return states;
    }
    // The position in the result follows these captions: index 2 is FHD, which some tests read on
    // its own.
    strings resolution_states() { return quick_states(edid_ui::quick_resolution_toggle, {"SD", "HD", "FHD", "QHD", "UHD", "DCI-4K"}); }
    strings rate_states() { return quick_states(edid_ui::quick_refresh_toggle, {"25", "30", "50", "60"}); }

    // Hands the event straight to the window without the toolkit's queue, so its effect is visible
    // on return. The result tells whether the window took the event.
    bool send(int offset, int kind = velg::event_kind::action) {
        velg::event e(velg::type_id::button, edid_window_id + offset);
        e.event_type = kind;
        return window_->handle_event(e);
    }
    // The text travels only in the event; the label is not touched here. What a field shows
    // afterwards was therefore written by the window: "0x1a2b" goes in and "0x1A2B" is read back.
    void send_text(int offset, const std::string& text) {
        velg::event e(velg::type_id::label, edid_window_id + offset);
        e.event_type = velg::event_kind::text_changed;
        e.s_value = text;
        window_->handle_event(e);
    }
    // The operator flips a quick toggle: its value changes, then its event arrives.
    void flip(int offset, const std::string& caption, bool value) {
        quick(offset, caption).set_value(value);
        velg::event e(toggle, edid_window_id + offset);
        e.event_type = velg::event_kind::value_changed;
        // The caption has to go with the event, since the id is the same for the whole group.
        e.event_name = caption;
        e.b_value = value;
        window_->handle_event(e);
    }
    // Sets all boxes with this label, so both "1920 x 1080 @ 60" boxes change together, then sends
    // one event that names neither box nor value. The event goes out even if no tick changed,
    // which lets a test force the quick toggles to synchronise.
    void tick(const std::string& label, bool value) {
        for (velg::check_box* box : boxes())
            if (box->get_label() == label) box->set_ticked(value);
        send(edid_ui::resolution_box, velg::event_kind::value_changed);
    }
    // The operator picks these rows of a list.
    void pick(velg::list& rows, int offset, const std::vector<int>& picked) {
        // The old selection goes first, then rows are added in the order given. That order
        // matters: {1, 0, 2} makes node-b the first picked system, whose displays are listed. An
        // empty vector leaves nothing picked.
        rows.clear_selection();
        for (const int row : picked) rows.add_selection(row);
        send(offset, velg::event_kind::selection_changed);
    }
    // Looks only at the topmost pop-up and counts it as open only while it awaits an answer, so
    // one that has been answered but is still listed gives null.
    velg::message_box* open_box() {
        const auto& open_boxes = ui().get_pop_ups();
        if (open_boxes.empty() || !open_boxes.back()->is_awaiting_answer()) return nullptr;
        return open_boxes.back();
    }
    // The key only closes the box; processing the events afterwards is what carries the answer to
    // the window. A failed assertion here leaves this helper, not the calling test.
    void answer(int key) {
        ASSERT_NE(open_box(), nullptr);
        tap(key);
        ui().process_events();
    }
    // Refers to the window's own record, which edits and selections change. A test that needs the
    // earlier EDID for comparison takes a copy first.
    const edid_info& shown() { return window_->get_edid().edid; }

    // Declared before the controller, so the machine is set up before the controller is
    // constructed and outlives it.
    test::machine_fixture machine_{"one_gpu_two_displays"};
    mosaic_control control_;
    std::map<std::string, std::vector<basic_display_data>> reported_;
    std::vector<sent_record> sent_;
    edid_ui* window_ = nullptr;
};

TEST_F(edid_ui_test, it_opens_on_the_local_system_with_every_display_picked_and_no_edid_shown) {
    open();
    ASSERT_EQ(machines().get_row_count(), 3);
    EXPECT_EQ(machines().get_list_item(0)->get_tooltip(), "(LOCAL) node-a");
    EXPECT_EQ(machines().get_list_item(0)->get_label(), "node-a");
    EXPECT_EQ(window_->get_selected_system_names(), strings{"node-a"});
    ASSERT_EQ(displays().get_row_count(), 2);
    EXPECT_EQ(displays().get_list_item(1)->get_label(), "DISPLAY1");
    EXPECT_EQ(displays().get_list_item(1)->get_custom_id(), 1);
    EXPECT_EQ(displays().get_list_item(1)->get_tooltip(), "DISPLAY1\nMONITOR1\nGPU#0,1\n1920x1080@1920,0");
    EXPECT_EQ(displays().get_selected_indexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(field(edid_ui::selected_systems_label).get_label(), "node-a");

    // Both displays are picked at this point, yet nothing has been read: filling the lists during
    // construction does not load an EDID. A selection or a refresh does.
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(field(edid_ui::summary_label).get_label(), "No EDID");
    EXPECT_EQ(field(edid_ui::summary_label).get_tooltip(), "No EDID has been read yet.");
    for (const int offset : {edid_ui::manufacturer_field, edid_ui::product_name_field, edid_ui::product_code_field,
                             edid_ui::serial_number_field}) {
        EXPECT_FALSE(field(offset).is_enabled()) << offset;
        EXPECT_EQ(field(offset).get_label(), "") << offset;
    }
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(resolution_states(), strings(6, "disabled"));
}

TEST_F(edid_ui_test, three_systems_picked_show_the_first_ones_displays_and_all_three_names) {
    open();
    pick(machines(), edid_ui::machines_list, {1, 0, 2});
    EXPECT_EQ(window_->get_selected_system_names(), (strings{"node-b", "node-a", "node-c"}));
    // One row means node-b's list; node-a, picked second, would have given two.
    ASSERT_EQ(displays().get_row_count(), 1);
    EXPECT_EQ(shown(), first_bytes(16)) << "the first picked system's first display";
    send(edid_ui::refresh_button);
    EXPECT_EQ(window_->get_selected_system_names(), strings{"node-a"}) << "a refill picks the local system again";
    pick(machines(), edid_ui::machines_list, {0, 1, 2});
    const velg::label& line = field(edid_ui::selected_systems_label);
    EXPECT_EQ(line.get_label(), "node-a, node-b, node-c");
    EXPECT_EQ(line.get_tooltip(), "Selected systems:\n> node-a\n> node-b\n> node-c");
    // With no system picked there is no display list to read from, so the EDID shown is dropped as
    // well.
    pick(machines(), edid_ui::machines_list, {});
    EXPECT_TRUE(window_->get_displays().empty());
    EXPECT_TRUE(shown().empty());
}

TEST_F(edid_ui_test, a_displays_edid_lists_its_progressive_modes_and_sets_the_quick_toggles) {
    open();
    pick(displays(), edid_ui::displays_list, {0});
    EXPECT_EQ(shown(), modes_edid());
    EXPECT_EQ(box_labels(), (strings{"1920 x 1080 @ 60", "1920 x 1080 @ 50", "1280 x 720 @ 60"}));
    // A toggle is enabled only if some listed mode belongs to it. Here 720p60 enables HD and the
    // two 1080p modes enable FHD; the other sizes have no box.
    EXPECT_EQ(resolution_states(), (strings{"disabled", "on", "on", "disabled", "disabled", "disabled"}));
    EXPECT_EQ(rate_states(), (strings{"disabled", "disabled", "on", "on"}));
    EXPECT_EQ(field(edid_ui::summary_label).get_label(), "EDID v1.4 - 256B - ChkSum OK");
    EXPECT_EQ(field(edid_ui::manufacturer_field).get_label(), "ABC");
    EXPECT_EQ(field(edid_ui::product_code_field).get_label(), "0x0000");
    // The name keeps its full 13-byte descriptor form: seven letters, a newline and five spaces.
    EXPECT_EQ(field(edid_ui::product_name_field).get_label(), "MONITOR\n     ");

    // A toggle is on only while all boxes of its group are ticked. Without 1080p50, FHD keeps one
    // of two boxes and goes off, and rate 50 loses its only box; HD and rate 60 still have all of
    // theirs.
    tick("1920 x 1080 @ 50", false);
    EXPECT_EQ(resolution_states(), (strings{"disabled", "on", "off", "disabled", "disabled", "disabled"}));
    EXPECT_EQ(rate_states(), (strings{"disabled", "disabled", "off", "on"}));

    // No CTA-861 extension: no modes, every quick toggle disabled and off.
    reported_["node-a"][0].edid = edid_info(test::sample_base_block());
    // The refresh asks the controller again and picks the local system, whose first display now
    // reports the bare base block.
    send(edid_ui::refresh_button);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(rate_states(), strings(4, "disabled"));
}

TEST_F(edid_ui_test, show_enabled_only_hides_unticked_boxes_and_select_all_brings_them_back_ticked) {
    open();
    pick(displays(), edid_ui::displays_list, {1});
    tick("1920 x 1080 @ 50", false);
    tick("720 x 480 @ 60", false);
    flip(edid_ui::show_enabled_only_toggle, "Show Enabled Only", true);
    // Two of the six boxes are unticked and hidden. The remaining four keep their order, with both
    // 1080p60 boxes among them.
    EXPECT_EQ(box_labels(true), (strings{"1920 x 1080 @ 60", "1920 x 1080 @ 60", "1280 x 720 @ 60", "720 x 576 @ 50"}));
    flip(edid_ui::show_enabled_only_toggle, "Show Enabled Only", false);
    EXPECT_EQ(box_labels(true).size(), 6u) << "shown again in their places";

    flip(edid_ui::show_enabled_only_toggle, "Show Enabled Only", true);
    send(edid_ui::clear_all_button);
    EXPECT_TRUE(box_labels(true).empty());
    // Off rather than disabled: clearing unticks and hides the boxes, but the modes remain listed,
    // so the toggles can still bring them back.
    EXPECT_EQ(rate_states(), (strings{"disabled", "disabled", "off", "off"}));
    // The filter is still on here, so all six boxes are visible again only because they are
    // ticked.
    send(edid_ui::select_all_button);
    EXPECT_EQ(box_labels(true).size(), 6u);
    const std::vector<velg::check_box*> shown = boxes();
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](auto* box) { return box->is_checked(); }));
    EXPECT_EQ(resolution_states(), (strings{"on", "on", "on", "disabled", "disabled", "disabled"}));
}

TEST_F(edid_ui_test, quick_toggles_tick_their_boxes_and_leave_the_other_toggles_alone) {
    open();
    pick(displays(), edid_ui::displays_list, {1});
    send(edid_ui::clear_all_button);
    // SD covers both 720-wide modes, 576 lines at 50 and 480 lines at 60, although their rates
    // differ.
    flip(edid_ui::quick_resolution_toggle, "SD", true);
    EXPECT_EQ(box_labels(true).size(), 6u);
    strings ticked;
    for (const velg::check_box* box : boxes())
        if (box->is_checked()) ticked.push_back(box->get_label());
    EXPECT_EQ(ticked, (strings{"720 x 576 @ 50", "720 x 480 @ 60"}));
    EXPECT_EQ(rate_states(), (strings{"disabled", "disabled", "off", "off"})) << "not synchronised by a quick toggle";

    send(edid_ui::select_all_button);
    // Takes the ticks from four boxes: both 1080p60, 720p60 and 480p60. What remains are the two
    // modes at 50.
    flip(edid_ui::quick_refresh_toggle, "60", false);
    ticked.clear();
    for (const velg::check_box* box : boxes())
        if (box->is_checked()) ticked.push_back(box->get_label());
    EXPECT_EQ(ticked, (strings{"1920 x 1080 @ 50", "720 x 576 @ 50"}));
    EXPECT_EQ(resolution_states()[2], "on") << "FHD keeps its state until the next synchronisation";
    // The box is ticked already, so no tick changes, but the box event synchronises the toggles.
    // Two of the three 1080p boxes are unticked by now, so FHD goes off.
    tick("720 x 576 @ 50", true);
    EXPECT_EQ(resolution_states()[2], "off");
}

TEST_F(edid_ui_test, limit_keeps_the_vic_of_each_ticked_box_even_where_two_share_a_label) {
    open();
    pick(displays(), edid_ui::displays_list, {1});
    ASSERT_EQ(box_labels(), (strings{"1920 x 1080 @ 60", "1920 x 1080 @ 60", "1920 x 1080 @ 50", "1280 x 720 @ 60",
                                     "720 x 576 @ 50", "720 x 480 @ 60"}));
    // The first of the two 1080p60 boxes is VIC 76 (the higher VIC sorts first), the second 16.
    const std::vector<bool> keep = {true, false, true, false, false, true};
    // Set directly, without events, so Limit has to read the boxes when it runs. Positions 0, 2
    // and 5 stand for VICs 76, 31 and 2.
    for (size_t n = 0; n < keep.size(); ++n) boxes()[n]->set_ticked(keep[n]);
    // A copy, because Limit changes the bytes of the EDID shown.
    const std::vector<uint8_t> before = shown().bytes();

    send(edid_ui::limit_button);
    std::vector<uint8_t> kept;
    for (const vic_timing& timing : shown().get_vics()) kept.push_back(timing.vic);
    // Sorted because the check is about which VICs survive, not about their order in the block.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<uint8_t>{2, 31, 76}));
    const std::vector<uint8_t>& after = shown().bytes();
    // The established timings at 35 to 37 get fixed values, whichever boxes are ticked. Of the
    // eight two-byte standard timings at 38 to 53, the first keeps its bytes and the other seven
    // are zeroed.
    EXPECT_EQ((std::vector<uint8_t>(after.begin() + 35, after.begin() + 38)), (std::vector<uint8_t>{0x21, 0x08, 0x00}));
    EXPECT_EQ((std::vector<uint8_t>(after.begin() + 38, after.begin() + 40)),
              (std::vector<uint8_t>(before.begin() + 38, before.begin() + 40)));
    EXPECT_TRUE(std::all_of(after.begin() + 40, after.begin() + 54, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(field(edid_ui::summary_label).get_label(), "EDID v1.4 - 256B - ChkSum OK");
    EXPECT_EQ(boxes().size(), 6u) << "the boxes stay until the next refill";
    EXPECT_EQ(ui().get_pop_ups().size(), 0u);
}

TEST_F(edid_ui_test, limit_rewrites_the_timings_of_an_edid_without_extension_and_refuses_a_short_one) {
    reported_["node-a"][0].edid = edid_info(test::sample_base_block());
    open();
    pick(displays(), edid_ui::displays_list, {0});
    // There are no boxes to go by here, yet the base block is still rewritten and its checksum in
    // byte 127 made to match.
    send(edid_ui::limit_button);
    EXPECT_EQ(shown().bytes()[35], 0x21);
    EXPECT_EQ(shown().bytes()[40], 0x00);
    EXPECT_EQ(shown().block_checksum(0), shown().bytes()[127]);
    EXPECT_EQ(open_box(), nullptr);

    const test::log_capture log;
    // node-b's EDID ends at byte 15, well before the timings at byte 35, so Limit has nothing it
    // could write.
    pick(machines(), edid_ui::machines_list, {1});
    send(edid_ui::limit_button);
    EXPECT_EQ(shown(), first_bytes(16)) << "nothing written";
    EXPECT_TRUE(log.contains("Failed to limit resolutions.", log_level_error));
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "Failed to limit resolutions.");
}

TEST_F(edid_ui_test, field_edits_write_their_bytes_and_repair_the_checksums) {
    open();
    pick(displays(), edid_ui::displays_list, {0});
    send_text(edid_ui::product_code_field, "0x1a2b");
    // Stored low byte first: 0x1A2B puts 2B at byte 10 and 1A at byte 11. The serial number at
    // bytes 12 to 15 follows the same order, and its text is read as hexadecimal with or without
    // the 0x.
    EXPECT_EQ(shown().bytes()[10], 0x2B);
    EXPECT_EQ(shown().bytes()[11], 0x1A);
    EXPECT_EQ(field(edid_ui::product_code_field).get_label(), "0x1A2B");
    send_text(edid_ui::serial_number_field, "DEADBEEF");
    EXPECT_EQ((std::vector<uint8_t>(shown().bytes().begin() + 12, shown().bytes().begin() + 16)),
              (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
    send_text(edid_ui::serial_number_field, "");
    EXPECT_EQ(field(edid_ui::serial_number_field).get_label(), "0xDEADBEEF") << "no number: no change";

    // Lower case would not fit the id's five-bit letters: it is written in capitals.
    send_text(edid_ui::manufacturer_field, "dlx");
    EXPECT_EQ(shown().get_manufacturer(), "DLX");
    EXPECT_EQ(field(edid_ui::manufacturer_field).get_label(), "DLX");
    send_text(edid_ui::product_name_field, "Wall");
    // The name is filled up to 13 bytes again: four letters, a newline and eight spaces.
    EXPECT_EQ(shown().get_product_name(), "Wall\n        ");
    send(edid_ui::qavify_button);
    EXPECT_EQ(shown().get_manufacturer(), "QAV");
    // The four characters "QAV|" go in front of the name and the padding shrinks to match: eight
    // characters, a newline and four spaces make 13.
    EXPECT_EQ(shown().get_product_name(), "QAV|Wall\n    ");
    EXPECT_EQ(field(edid_ui::summary_label).get_label(), "EDID v1.4 - 256B - ChkSum OK");
}

TEST_F(edid_ui_test, short_edids_show_what_they_hold_and_take_edits_only_there) {
    struct short_case {
        size_t length;
        const char* manufacturer;
        const char* product_code;
        const char* serial_number;
    };
    // Each length ends at a different field. The manufacturer takes bytes 8 and 9, so 9 bytes lack
    // half of it; the product code takes 10 and 11, so 11 bytes lack half of that; 16 bytes just
    // complete the serial number. With 127 bytes only the checksum is absent.
    const short_case cases[] = {
        {9, "", "", ""},
        {11, "ABC", "", ""},
        {16, "ABC", "0x0000", "0x00000000"},
        {127, "ABC", "0x0000", "0x00000000"},
    };
    open();
    for (const short_case& c : cases) {
        reported_["node-b"] = {reported_display(0, first_bytes(c.length))};
        // Picking the row again makes the window ask for the displays anew, so each round gets its
        // own EDID without a refresh.
        pick(machines(), edid_ui::machines_list, {1});
        EXPECT_EQ(field(edid_ui::summary_label).get_label(),
                  string_format("EDID v%s - %zuB - ChkSum BAD", c.length > 19 ? "1.4" : "?", c.length));
        EXPECT_EQ(field(edid_ui::manufacturer_field).get_label(), c.manufacturer) << c.length;
        EXPECT_EQ(field(edid_ui::product_code_field).get_label(), c.product_code) << c.length;
        EXPECT_EQ(field(edid_ui::serial_number_field).get_label(), c.serial_number) << c.length;
        EXPECT_TRUE(field(edid_ui::product_name_field).is_enabled()) << c.length;

        send_text(edid_ui::serial_number_field, "12345678");
        send_text(edid_ui::product_code_field, "beef");
        send_text(edid_ui::product_name_field, "Long name here");
        send_text(edid_ui::manufacturer_field, "xyz");
        send(edid_ui::qavify_button);
        // Steps that are refused may leave message boxes behind. They are answered at the end of
        // the round, so the next case starts with none.
        send(edid_ui::limit_button);
        // No edit may lengthen the EDID to make room for a field it lacks.
        ASSERT_EQ(shown().size(), c.length);
        if (c.length >= 16) {
            // The low byte of 0x12345678 comes first. Both lengths that reach this check hold the
            // whole serial number.
            EXPECT_EQ(shown().bytes()[12], 0x78) << c.length;
        }
        while (open_box()) answer(platform::vk_return);
    }
}

TEST_F(edid_ui_test, an_edid_goes_to_a_file_and_back_in_either_form) {
    test::temp_dir folder;
    test::file_chooser_stand_in chooser(folder.path());
    open();
    pick(displays(), edid_ui::displays_list, {1});
    const edid_info saved = shown();
    // The file name decides the form: the .txt file holds the bytes as hexadecimal text.
    for (const char* name : {"wall.bin", "wall.txt"}) {
        chooser.answer(folder.file(name));
        send(edid_ui::save_file_button);
        EXPECT_EQ(open_box(), nullptr) << name;
        // Another EDID is shown in between, so the comparison after the read can only succeed if
        // the file was loaded.
        pick(displays(), edid_ui::displays_list, {0});
        ASSERT_NE(shown(), saved);
        send(edid_ui::read_file_button);
        EXPECT_EQ(shown(), saved) << name;
        EXPECT_EQ(box_labels().size(), 6u) << name;
        // Reading replaces the EDID alone. The record keeps display 0 as its target, although the
        // bytes came from display 1.
        EXPECT_EQ(window_->get_edid().displays, std::vector<uint32_t>{0}) << "the picked displays stay";
    }
    EXPECT_EQ(test::read_file(folder.file("wall.txt")).substr(0, 24), "00 ff ff ff ff ff ff 00 ");

    // Cancelled: nothing changes.
    chooser.answer("", 1);
    send(edid_ui::read_file_button);
    send(edid_ui::save_file_button);
    EXPECT_EQ(shown(), saved);
    EXPECT_EQ(open_box(), nullptr);
}

// In the toolkit's file dialog on top: the folder opened and the name typed and committed, which
// confirms it; the answer reaches the window.
void choose_in_file_dialog(velg::file_dialog& dialog, const std::string& folder, const std::string& name) {
    dialog.open_folder(folder, true);
    // The event goes directly to the dialog's own handler, so it needs no real id. The name is set
    // both in the field and in the event, as it would be after typing.
    velg::event typed(velg::type_id::combo, invalid_id);
    typed.event_type = velg::event_kind::text_changed;
    typed.s_value = name;
    dialog.get_file_name_field()->set_label(name);
    dialog.on_file_name_event(typed);
    velg::velg_interface::instance().process_events();
}

TEST_F(edid_ui_test, without_a_desktop_file_chooser_the_toolkits_file_dialog_saves_and_reads) {
    test::temp_dir folder;
    // The search path is limited to an empty folder, so no chooser program can be found. The
    // variable is restored before the folder is removed, since it was declared later.
    const test::scoped_environment_variable no_chooser("PATH", folder.path());
    open();
    pick(displays(), edid_ui::displays_list, {1});
    const edid_info saved = shown();
    const struct {
        int button;
        const char* title;
        int mode;
    } dialogs[] = {{edid_ui::save_file_button, "Save the EDID to file", velg::mode_save_file},
                   {edid_ui::read_file_button, "Read an EDID from file", velg::mode_open_file}};
    // Saving comes first because the read in the second round uses the file it wrote.
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.title);
        send(d.button);
        // Gives null if the topmost box is an ordinary message box, such as an error, and the next
        // check then stops the test.
        auto* dialog = dynamic_cast<velg::file_dialog*>(open_box());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->get_title(), d.title);
        EXPECT_EQ(dialog->get_mode(), d.mode);
        choose_in_file_dialog(*dialog, folder.path(), "wall.bin");
        EXPECT_EQ(open_box(), nullptr);
        if (d.button == edid_ui::save_file_button) {
            // As many bytes in the file as in the EDID: the .bin form is the raw data without any
            // framing.
            EXPECT_EQ(test::read_file(folder.file("wall.bin")).size(), saved.size());
            pick(displays(), edid_ui::displays_list, {0});
            ASSERT_NE(shown(), saved);
        }
    }
    EXPECT_EQ(shown(), saved);

    // Cancelled: the first Escape closes the file-name list the dialog opens with, the second
    // the dialog; nothing changes.
    send(edid_ui::read_file_button);
    auto* dialog = dynamic_cast<velg::file_dialog*>(open_box());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->get_file_name_field()->get_drop_down(), nullptr);
    answer(platform::vk_escape);
    EXPECT_EQ(dialog->get_file_name_field()->get_drop_down(), nullptr);
    ASSERT_EQ(open_box(), dialog);
    answer(platform::vk_escape);
    EXPECT_EQ(open_box(), nullptr);
    EXPECT_EQ(shown(), saved);
}

TEST_F(edid_ui_test, a_failed_read_keeps_the_edid_shown_and_a_failed_save_keeps_the_file) {
    test::temp_dir folder;
    test::file_chooser_stand_in chooser(folder.path());
    open();
    pick(displays(), edid_ui::displays_list, {0});
    // Right header, then no whole block: the loader leaves part of it behind.
    test::write_file(folder.file("cut.bin"), std::string("\x00\xff\xff\xff\xff\xff\xff\x00\x01", 9));
    chooser.answer(folder.file("cut.bin"));
    send(edid_ui::read_file_button);
    EXPECT_EQ(shown(), modes_edid());
    // The boxes still belong to the EDID that was kept; a failed read does not refill them.
    EXPECT_EQ(box_labels().size(), 3u);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "Failed to load EDID file:\n" + folder.file("cut.bin"));
    EXPECT_FALSE(open_box()->is_modal());
    answer(platform::vk_return);

    // A folder that is not empty takes the name of the target, so no file can be written or moved
    // there.
    std::filesystem::create_directories(folder.file("taken.bin/inside"));
    chooser.answer(folder.file("taken.bin"));
    send(edid_ui::save_file_button);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(), "Failed to save EDID file:\n" + folder.file("taken.bin"));
}

TEST_F(edid_ui_test, unload_asks_then_sends_an_empty_edid_to_every_picked_system_in_order) {
    open();
    pick(machines(), edid_ui::machines_list, {0, 1});
    // With no display picked the request means all displays, which the confirmation text says and
    // the record expresses as an empty display list.
    displays().clear_selection();
    send(edid_ui::unload_button);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Confirmation Box");
    EXPECT_EQ(open_box()->get_text(),
              "EDID unloading requires launching a subprocess with admin privileges.\n\nmachines: node-a,node-b\n"
              "displays: all\n\nAre you sure you want to proceed?");
    answer(platform::vk_escape);
    EXPECT_TRUE(sent_.empty()) << "cancelled";

    send(edid_ui::unload_button);
    answer(platform::vk_return);
    // Both the EDID and the display list of the record are empty. Only the confirmed round sent
    // anything, one record for each picked system.
    EXPECT_EQ(sent_, (std::vector<sent_record>{{"node-a", {}}, {"node-b", {}}}));
}

TEST_F(edid_ui_test, load_sends_the_edid_shown_to_the_picked_displays_and_refuses_no_valid_edid) {
    open();
    send(edid_ui::load_button);  // nothing shown yet
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Information Box");
    answer(platform::vk_return);
    EXPECT_EQ(open_box(), nullptr) << "no confirmation follows";
    EXPECT_TRUE(sent_.empty());

    pick(displays(), edid_ui::displays_list, {1});
    pick(machines(), edid_ui::machines_list, {0, 2});
    // Picking systems fills the display list afresh, so display 1 has to be picked again.
    pick(displays(), edid_ui::displays_list, {1});
    send(edid_ui::load_button);
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_text(),
              "EDID loading requires launching a subprocess with admin privileges.\n\nmachines: node-a,node-c\n"
              "displays: 1\n\nAre you sure you want to proceed?");
    answer(platform::vk_return);
    const basic_edid_data expected{shared_label_edid(), {1}};
    // Both systems get the same record. node-c receives it too, although it reports no displays of
    // its own.
    EXPECT_EQ(sent_, (std::vector<sent_record>{{"node-a", expected}, {"node-c", expected}}));

    // An answer for an EDID that is no longer valid sends nothing.
    sent_.clear();
    reported_["node-a"][0].edid = first_bytes(16);
    send(edid_ui::refresh_button);
    ASSERT_EQ(shown(), first_bytes(16));
    // The answer is built by hand, as if a confirmation had been accepted after the EDID changed.
    // It shows that validity is checked again when the answer arrives, not only when the button is
    // pressed.
    velg::event yes(velg::type_id::button, edid_window_id + edid_ui::load_answer, 1);
    yes.b_value = true;
    window_->handle_event(yes);
    EXPECT_TRUE(sent_.empty());
    ASSERT_NE(open_box(), nullptr);
    EXPECT_EQ(open_box()->get_title(), "Information Box");
}

TEST_F(edid_ui_test, without_display_controller_the_lists_stay_empty_and_load_and_unload_do_nothing) {
    const test::log_capture log;
    open(nullptr);
    EXPECT_TRUE(log.contains("control_", log_level_error));
    EXPECT_EQ(machines().get_row_count(), 0);
    EXPECT_EQ(displays().get_row_count(), 0);
    EXPECT_EQ(field(edid_ui::selected_systems_label).get_label(), "(No system selected)");
    send(edid_ui::load_button);
    send(edid_ui::unload_button);
    // Not even the information box for a missing EDID appears: the lack of a controller ends both
    // actions first.
    EXPECT_EQ(open_box(), nullptr);
}

TEST_F(edid_ui_test, the_handler_takes_its_offsets_and_leaves_the_rest) {
    open();
    EXPECT_FALSE(send(0));
    EXPECT_TRUE(send(edid_ui::selected_systems_label));
    EXPECT_TRUE(send(15));
    EXPECT_TRUE(send(edid_ui::load_answer));
    EXPECT_TRUE(send(edid_ui::save_file_chosen));
    // Owning an id is wider than handling it. Offsets up to 100 belong to the window, but 0, 30
    // and 100 are reported as not handled.
    EXPECT_FALSE(send(30));
    EXPECT_FALSE(send(100));
    EXPECT_TRUE(window_->owns_event_id(edid_window_id + 100));
    EXPECT_FALSE(window_->owns_event_id(edid_window_id + 101));
}

}  // namespace
}  // namespace kelm::system
