// The toolkit worked with a real pointer: XTest moves and buttons reach a GL window, its
// procedure hands them to the interface, and a button clicks, a window follows its title bar, a
// double-click in the title bar (by the platform's timing of the presses) minimises it, and a
// menu bar opens a menu whose entry is then picked.

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"
#include "kelm/platform/linux/sdl_video.h"
#include "kelm/platform/window_messages.h"
#include "tests/kelm/gl/screenshot.h"
#include "tests/kelm/gl/ui/velg_gl/pointer_gl_fixture.h"
#include "tests/support/x11_input.h"

namespace kelm::velg::test {
namespace {

using namespace std::chrono_literals;

// Every event the interface passes to its callback is kept by its type in `events`. A test can
// therefore compare the whole list, which shows that the expected event came and that no other one
// did.
class velg_mouse_gl_test : public pointer_gl_test {
protected:
    void SetUp() override {
        pointer_gl_test::SetUp();
        // A fatal failure in the base set-up ends only that function, not this one, so the
        // interface must not be touched before this check.
        if (HasFatalFailure()) return;
        ui().set_event_callback([this](event& e) { events.push_back(e.event_type); });
        pump_for(100ms);
    }

    // Takes window coordinates and adds the window's place on the screen, because XTest moves the
    // pointer in screen coordinates. The pump lets the move reach the interface before the caller
    // presses a button.
    void point_at(int x, int y) {
        input.move_pointer(window_x + x, window_y + y);
        pump_for(50ms);
    }
    // The window's corner is at (40, 40) and the button sits at (20, 40) inside it, so on the GL
    // window the button covers x 60 to 140 and y 80 to 104. Its middle is (100, 92), the point the
    // tests click.
    widget* window_with_button() {
        auto* top = new widget("Mouse", 1, true, true, false, {0, 0});
        top->set_size(200, 120);
        ui().add_top_container(top);
        top->set_position(40, 40);
        auto* go = new button("Go", 10);
        top->insert_item(go);
        go->set_size(80, 24);
        go->set_position(20, 40);
        return top;
    }

    std::vector<int> events;
};

TEST_F(velg_mouse_gl_test, a_click_on_a_button_sends_its_action) {
    window_with_button();
    point_at(40 + 20 + 40, 40 + 40 + 12);  // the middle of the button
    input.click(1);
    EXPECT_TRUE(pump_until([&] { return !events.empty(); }));
    // Comparing the whole list also fails if one click sent the action twice.
    EXPECT_EQ(events, (std::vector<int>{event_kind::action}));
    shoot("button_clicked");
}

TEST_F(velg_mouse_gl_test, a_window_follows_its_title_bar_dragged_by_the_pointer) {
    widget* top = window_with_button();
    // This is 20 right of and 6 below the window's corner. The drag has to keep that offset
    // between pointer and corner.
    point_at(60, 46);  // in the title bar
    shoot("window_before_drag");
    input.button(1, true);
    pump_for(50ms);
    // Ten moves of (15, 10) take the pointer from (60, 46) to (210, 146). Each one is pumped on
    // its own, so the window sees a drag in steps while the button is held, not a single jump.
    for (int step = 1; step <= 10; ++step) point_at(60 + step * 15, 46 + step * 10);
    input.button(1, false);
    EXPECT_TRUE(pump_until([&] { return top->get_position() == vec2i{40 + 150, 40 + 100}; }))
        << top->get_position().x << ", " << top->get_position().y;
    pump_for(500ms);
    shoot("window_dragged");
}

// Two presses of the left button as the X server stamps them, `gap` milliseconds apart, with
// their releases, through the platform's translation and the window's procedure.
void click_twice(gl::gl_window& window, vec2i at, uint32_t start_ms, uint32_t gap_ms) {
    // The events are built by hand, so the gap between presses is exactly the one given and does
    // not depend on how fast the test runs. A press and its release carry the same stamp; only the
    // distance between the two presses varies.
    for (const uint32_t stamp : {start_ms, start_ms + gap_ms}) {
        for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.button.type = type;
            event.button.timestamp = stamp;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = at.x;
            event.button.y = at.y;
            std::vector<platform::window_message> messages;
            platform::linux_detail::translate_sdl_event(event, messages);
            for (const platform::window_message& m : messages)
                window.handle_window_message(m.message, m.wparam, m.lparam);
        }
    }
}

TEST_F(velg_mouse_gl_test, two_clicks_within_the_double_click_time_minimise_by_the_title_bar) {
    auto* top = new widget("Twice", 1, true, true, true, {0, 0});
    top->set_size(200, 120);
    top->set_minimize_allowed(true);
    ui().add_top_container(top);
    top->set_position(40, 40);
    click_twice(*window, {60, 46}, 10000, 250);  // too slow: two clicks
    EXPECT_FALSE(top->is_minimized());
    // Starting at 20000 keeps this pair far from the last press at 10250, so its first press
    // cannot form a double-click with the earlier pair.
    click_twice(*window, {60, 46}, 20000, 150);
    EXPECT_TRUE(top->is_minimized());
    // Four presses on the title bar leave a single event, the minimising one.
    EXPECT_EQ(events, (std::vector<int>{event_kind::minimised}));
    pump_for(1000ms);
    shoot("window_minimised_by_double_click");
}

TEST_F(velg_mouse_gl_test, a_menu_opened_from_its_bar_runs_the_entry_picked_with_the_pointer) {
    constexpr int save_id = 22;
    // The binding carries the same id, 22, as the Save entry inserted below.
    ui().add_key_binding(key_binding::make('S', {.control = true}, save_id, "save"));
    auto* top = new widget("Menus", 1, true, true, false, {0, 0});
    top->set_size(260, 160);
    ui().add_top_container(top);
    top->set_position(40, 40);
    auto bar = std::make_shared<menu>("Kestrix", 2);
    auto file = std::make_unique<contextual_menu>("File", 20, nullptr);
    file->insert_menu_button(menu_button("Open", 21));
    file->insert_menu_button(menu_button("Save", save_id));
    file->insert_separator();
    file->insert_menu_button(menu_toggle("Autosave", 23, true));
    bar->insert_sub_menu(std::move(file));
    bar->insert_sub_menu(std::make_unique<contextual_menu>("View", 30, nullptr));
    top->set_menu(bar);
    // The absolute position is needed because entries are nested in the bar or in a menu, while
    // `point_at` expects coordinates of the GL window.
    const auto middle = [](const item& shown) {
        const vec2i at = shown.get_absolute_position();
        return vec2i{at.x + shown.get_width() / 2, at.y + shown.get_height() / 2};
    };
    // `file` was moved into the bar and is null by now, so the menu has to be fetched back from
    // the bar. The bar keeps ownership; this pointer only observes.
    contextual_menu* opened = bar->get_sub_menus().front().get();
    item* save = bar->get_item(save_id, type_id::menu_button);
    ASSERT_NE(save, nullptr);
    std::vector<event> picked;
    // The event is copied because the callback gets a reference, and the checks run after the
    // callback has returned.
    save->set_callback([&picked](event& e) { picked.push_back(e); });

    const vec2i file_entry = middle(*bar->get_items().front());
    point_at(file_entry.x, file_entry.y);
    input.click(1);
    // The entry may only be aimed at once its menu is open, so this wait is an assertion: the
    // steps after it make no sense without an open menu.
    ASSERT_TRUE(pump_until([&] { return opened->is_visible() && ui().get_active_popup() == opened; }));
    const vec2i save_entry = middle(*save);
    point_at(save_entry.x, save_entry.y);
    // Waiting for the highlight proves that the pointer's move has reached the entry before the
    // click. The cast fits the lookup above, which asked for `type_id::menu_button`.
    EXPECT_TRUE(pump_until([&] { return static_cast<menu_button*>(save)->is_highlighted(); }));
    pump_for(400ms);  // the menu has faded in
    shoot("menu_open_with_entry_under_pointer");

    input.click(1);
    ASSERT_TRUE(pump_until([&] { return !picked.empty(); }));
    EXPECT_EQ(picked[0].event_type, event_kind::action);
    EXPECT_EQ(picked[0].id, save_id);
    // Picking an entry also has to close the menu, end menu mode and release the active popup.
    EXPECT_TRUE(pump_until([&] { return !opened->is_visible(); }));
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    pump_for(100ms);
    shoot("menu_entry_picked");
}

TEST_F(velg_mouse_gl_test, a_confirming_button_acts_once_ok_is_clicked_in_its_box) {
    widget* top = window_with_button();
    auto* go = static_cast<button*>(top->get_item(10, type_id::button));
    go->set_ask_confirmation(true, "Really go?");
    point_at(40 + 20 + 40, 40 + 40 + 12);
    input.click(1);
    // With confirmation on, the click opens a box in place of sending the action, which is why
    // `events` must still be empty here.
    ASSERT_TRUE(pump_until([&] { return !ui().get_pop_ups().empty(); }));
    EXPECT_TRUE(events.empty());
    message_box* box = ui().get_pop_ups().back();
    EXPECT_EQ(box->get_position(), (vec2i{40 + 20 + 40, 40 + 40 + 12}));  // opened where it was pressed
    pump_for(400ms);  // faded in
    shoot("confirmation_box_open");

    // The box's last item is the row of buttons, with OK first in it. The casts and indices rest
    // on that layout, and the label check below guards it before anything is clicked.
    const auto* row = static_cast<const container*>(box->get_item_at_index(box->get_item_count() - 1));
    const item* ok = row->get_item_at_index(0);
    ASSERT_EQ(ok->get_label(), "OK");
    const vec2i at = ok->get_absolute_position();
    point_at(at.x + ok->get_width() / 2, at.y + ok->get_height() / 2);
    input.click(1);
    // Only the answer in the box lets the button's action through, and then once. The box must be
    // gone and the interface no longer modal.
    EXPECT_TRUE(pump_until([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<int>{event_kind::action}));
    EXPECT_TRUE(ui().get_pop_ups().empty());
    EXPECT_FALSE(ui().is_modal());
    pump_for(400ms);  // the backdrop brightens again
    shoot("confirmation_box_answered");
}

}  // namespace
}  // namespace kelm::velg::test
