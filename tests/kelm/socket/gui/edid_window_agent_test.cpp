// The EDID window over a real agent (not started), whose display callbacks it uses as the
// System Configuration dialog hands them: the systems of the agent's table, the displays a peer
// reported, and Load and Unload reaching that peer as EDID commands on the agent's link to it.
// What the peer then reports comes back through Refresh.

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/platform/window_messages.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/system/display_ui/edid_ui.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/kelm/socket/agent/listening_peer.h"
#include "tests/kelm/system/display/edid_samples.h"
#include "tests/kelm/system/display_ui/reported_display.h"
#include "tests/support/machine_fixture.h"

namespace kelm::socket {
namespace {

using system::basic_edid_data;
using system::edid_info;
using system::edid_ui;

// The test drives the window from outside: it builds events by hand, passes them to handle_event,
// and answers the box that a press opens. Input goes in through the agent's systems table, and
// output is read as commands at the listening peer. Displays are reported before the window is
// built; after a later report the test presses Refresh and picks the rows again before it reads
// the EDID.
constexpr int window_id = 1000 + 3059;

// The expected text comes from write_basic_edid_data itself, so a comparison with it shows which
// EDID and which displays were sent and does not pin down the text format.
std::string edid_command_value(const basic_edid_data& record) {
    std::ostringstream stream;
    system::write_basic_edid_data(record, stream);
    return stream.str();
}

class edid_window_agent_test : public velg::test::velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // This is the way back for events the toolkit raises itself, such as the answer to a
        // confirmation box. The null check matters because no window exists until the test body
        // creates one.
        ui().set_event_callback([this](velg::event& e) {
            if (window_ && window_->owns_event_id(e.id)) window_->handle_event(e);
        });
    }
    void TearDown() override {
        // The pointer goes first, so an event raised while the toolkit is torn down finds no
        // window to reach.
        window_ = nullptr;
        velg_test::TearDown();
    }

    static kestrix_environment environment() {
        kestrix_environment made;
        made.computer_name = [] { return "node-a"; };
        return made;
    }
    // What the peer announced of its displays, as the agent keeps it.
    void report(const std::vector<system::basic_display_data>& displays) {
        // The whole display list is replaced, not extended. The entry must already exist, since
        // at() throws for an unknown name.
        std::lock_guard lock(agent_.mutex_);
        agent_.systems_.at("node-b").displays = displays;
    }
    velg::list& list(int offset) {
        // The cast is unchecked, so the offset must be that of a list the window really holds.
        return *static_cast<velg::list*>(window_->get_item(window_id + offset, velg::type_id::list));
    }
    void pick(int offset, int row) {
        // Clearing first leaves the given row as the whole selection. The window is then told by
        // an event made here.
        list(offset).clear_selection();
        list(offset).add_selection(row);
        velg::event e(velg::type_id::list, window_id + offset);
        e.event_type = velg::event_kind::selection_changed;
        window_->handle_event(e);
    }
    void press_and_confirm(int offset) {
        window_->handle_event(velg::event(velg::type_id::button, window_id + offset));
        const auto& boxes = ui().get_pop_ups();
        // A failed ASSERT leaves just this helper; the test that called it runs on.
        ASSERT_FALSE(boxes.empty());
        ASSERT_EQ(boxes.back()->get_title(), "Confirmation Box");
        tap(platform::vk_return);
        ui().process_events();
    }

    test::machine_fixture machine_{"one_gpu_two_displays"};
    // Declaration order counts: the agent is built after the machine fixture and before the peer,
    // which takes a reference to it, and destruction runs the other way round.
    kestrix agent_{environment()};
    test::listening_peer peer_{agent_, "node-b"};
    edid_ui* window_ = nullptr;
};

TEST_F(edid_window_agent_test, a_peers_display_takes_the_edid_shown_and_reports_it_after_refresh) {
    const edid_info reported = test::sample_edid({test::sample_cta_block({test::video_data_block({16, 4})})});
    report({test::reported_display(0, reported), test::reported_display(1, reported)});
    window_ = new edid_ui(&agent_.get_mosaic_control(), "EDID", window_id);
    ui().add_top_container(window_);

    ASSERT_EQ(list(edid_ui::machines_list).get_row_count(), 1) << "the table holds the peer alone";
    pick(edid_ui::machines_list, 0);
    pick(edid_ui::displays_list, 1);
    ASSERT_EQ(window_->get_edid().edid, reported);
    window_->handle_event(velg::event(velg::type_id::button, window_id + edid_ui::qavify_button));
    const edid_info loaded = window_->get_edid().edid;
    // Were both EDIDs equal, the later checks could not tell the loaded one from the reported one.
    ASSERT_NE(loaded, reported);

    press_and_confirm(edid_ui::load_button);
    // The record pairs the EDID with the display indexes it is for; {1} is the row picked above,
    // so display 0 is not addressed.
    EXPECT_EQ(peer_.next_command(), std::make_pair(int32_t{command_edid}, edid_command_value({loaded, {1}})));

    // The peer's next announcement carries the override; Refresh shows it.
    report({test::reported_display(0, reported), test::reported_display(1, loaded)});
    window_->handle_event(velg::event(velg::type_id::button, window_id + edid_ui::refresh_button));
    pick(edid_ui::machines_list, 0);
    pick(edid_ui::displays_list, 1);
    EXPECT_EQ(window_->get_edid().edid, loaded);

    press_and_confirm(edid_ui::unload_button);
    // Unload names the same display but carries an empty EDID.
    EXPECT_EQ(peer_.next_command(), std::make_pair(int32_t{command_edid}, edid_command_value({{}, {1}})));
    EXPECT_EQ(peer_.next_command(300).first, -1) << "one command each";
}

}  // namespace
}  // namespace kelm::socket
