/*
 * Drives the interface singleton as an application would, by adding windows, items, boxes and
 * pop-ups and then reading back its lists, focus, events and coordinates. Windows added and boxes
 * pushed belong to the interface, while a pop-up made active, or a window removed without
 * deletion, stays with whoever made it. Queued events wait for process_events, whereas
 * dispatch_event delivers at once, so many tests process the queue before they look at the result.
 * Undo actions go to a manager that outlives the interface and refer back to it as their owner.
 */
#include "kelm/gl/ui/velg/velg_interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/event_xml.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

class interface_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        // The manager is shared by the whole process, so actions left by an earlier test would
        // spoil the counts. It is also switched on here, whatever state it was left in.
        undo_manager::instance().clear();
        undo_manager::instance().set_enabled(true);
    }
    void TearDown() override {
        // Cleared ahead of the base teardown, because the actions point to the interface as their
        // owner.
        undo_manager::instance().clear();
        velg_test::TearDown();
    }

    // The interface takes over the window, so tests delete it themselves only when they mean to
    // test just that.
    widget* add_window(int id, const std::string& label = "window") {
        auto* window = new widget(label, id, true, true, false, {5, 5});
        ui().add_top_container(window);
        return window;
    }
    // The parent takes over the child. The type matters to lookups, which can ask for one type and
    // then pass over items of another.
    test_item* add_item(container* parent, int id, int type = type_id::button) {
        auto* child = new test_item("item", id, type);
        parent->insert_item(child);
        return child;
    }

    // A view of a 1000 x 500 workspace, and a workspace point with where it shows in the window.
    struct view_case {
        float scale;
        float zoom;
        vec2i pan;
        vec2i point;
        vec2i window;
    };
    // Sets all four values, since the cases of a test share one interface. The zoom of a case must
    // lie within 0.5 and 4; otherwise the zoom of the case before it would stay in force.
    void set_view(const view_case& c) {
        ui().set_workspace_size(1000, 500);
        ui().set_scale(c.scale);
        ui().set_zoom(c.zoom);
        ui().set_pan(c.pan.x, c.pan.y);
    }
};

TEST_F(interface_test, top_containers_join_at_the_top_of_the_workspace) {
    widget* first = add_window(1);
    widget* second = add_window(2);
    EXPECT_EQ(first->get_position(), (vec2i{5, 16}));
    EXPECT_EQ(first->get_placement(), placement_absolute);
    ui().add_top_container(first);  // registered: only shown, not moved
    EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{first, second}));
    // A null container is passed over and leaves no empty entry in the list.
    ui().add_top_container(nullptr);
    EXPECT_EQ(ui().get_top_containers().size(), 2u);
}

TEST_F(interface_test, foreground_moves_a_container_last_and_gives_it_the_focus) {
    widget* a = add_window(1);
    widget* b = add_window(2);
    widget* c = add_window(3);
    ui().set_foreground_container(a);
    // The end of the list is the foreground: {a, b, c} becomes {b, c, a}, with the others keeping
    // their order.
    EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{b, c, a}));
    EXPECT_EQ(ui().get_focused_item(), a);
    EXPECT_TRUE(a->is_focused());

    a->hide();
    ui().set_foreground_container(a);  // already last: nothing, not even visibility
    EXPECT_FALSE(a->is_visible());
    ui().set_foreground_container_by_id(2);
    // From {b, c, a}, the container with id 2 moves to the end, giving {c, a, b}.
    EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{c, a, b}));

    const kelm::test::log_capture log;
    ui().set_foreground_container(nullptr);
    EXPECT_TRUE(log.contains("invalid top container", kelm::log_level_error));
    // A container that was never added cannot be brought forward, and asking for it does not add
    // it to the list.
    widget stranger("stranger", 9, true, true, false, {0, 0});
    ui().set_foreground_container(&stranger);
    EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{c, a, b}));
}

TEST_F(interface_test, showing_a_hidden_top_container_brings_it_forward_and_restores_it) {
    widget* a = add_window(1);
    add_window(2);
    // Minimised and hidden together, so that the single show below has to undo both.
    a->minimize();
    a->hide();
    EXPECT_EQ(a->get_alpha(), 0.0f);
    a->show();
    EXPECT_EQ(ui().get_top_containers().back(), a);
    EXPECT_FALSE(a->is_minimized());
}

TEST_F(interface_test, removing_and_deleting_top_containers) {
    widget* a = add_window(1);
    widget* b = add_window(2);
    // With false the container only leaves the list and the caller owns it again, hence the delete
    // below.
    ui().remove_top_container(a, false);
    EXPECT_EQ(ui().get_top_containers(), std::vector<container*>{b});
    delete a;
    delete b;  // deleted directly: leaves the list itself
    EXPECT_TRUE(ui().get_top_containers().empty());
}

TEST_F(interface_test, items_by_id_invalid_type_and_missing) {
    widget* window = add_window(1);
    test_item* child = add_item(window, 10);
    // The invalid id is answered with null or -1 and matches no item, even though items may carry
    // it themselves.
    EXPECT_EQ(ui().get_item(invalid_id, 0), nullptr);
    EXPECT_EQ(ui().get_top_container_id(invalid_id), -1);
    // Type 0 accepts an item of whatever type; any other value has to match the item's own type,
    // as the next two lookups show.
    EXPECT_EQ(ui().get_item(10, 0), child);
    EXPECT_EQ(ui().get_item(10, type_id::button), child);
    EXPECT_EQ(ui().get_item(10, type_id::label), nullptr);
    EXPECT_EQ(ui().get_item(11, 0), nullptr);
    // A top container is found by its own id too, not just the items inside it.
    EXPECT_EQ(ui().get_item(1, 0), window);
    EXPECT_EQ(ui().get_top_container_id(10), 1);
    EXPECT_EQ(ui().get_top_container_id(11), -1);
}

TEST_F(interface_test, the_cache_keeps_answering_from_the_container_that_first_held_the_id) {
    widget* back = add_window(1);
    widget* front = add_window(2);
    test_item* in_back = add_item(back, 10);
    test_item* in_front = add_item(front, 10);
    EXPECT_EQ(ui().get_item(10, 0), in_front);  // the full search starts at the foreground
    ui().set_foreground_container(back);
    EXPECT_EQ(ui().get_item(10, 0), in_front);  // the cached container answers
    // Both holders of the id are listed, the one in the window called front first, although back
    // is the foreground by now.
    EXPECT_EQ(ui().get_items(10, 0), (std::vector<item*>{in_front, in_back}));

    // Deletes the window along with its item. A lookup must notice that the cached container is
    // gone and search again instead of following the old entry.
    ui().remove_top_container(front, true);  // the cache names a container that is gone
    EXPECT_EQ(ui().get_item(10, 0), in_back);
}

TEST_F(interface_test, a_stale_cache_entry_falls_back_to_the_full_search) {
    widget* a = add_window(1);
    widget* b = add_window(2);
    test_item* moving = add_item(a, 10);
    EXPECT_EQ(ui().get_item(10, 0), moving);
    // Inserting the item elsewhere takes it out of its first window, while the cache still names
    // that window for id 10.
    b->insert_item(moving);
    EXPECT_EQ(ui().get_item(10, 0), moving);
    // The answer follows the item to its new window instead of repeating the cached one.
    EXPECT_EQ(ui().get_top_container_id(10), 2);
}

TEST_F(interface_test, pop_ups_and_string_ids_are_searched) {
    add_window(1);
    auto* box = new message_box("box", 50, {0, 0}, false);
    test_item* in_box = add_item(box, 51);
    ui().push_message_box(box, false);
    EXPECT_EQ(ui().get_item(51, 0), in_box);

    auto* pop_up = new pop_up_widget(nullptr);
    test_item* in_pop_up = add_item(pop_up, 61);
    in_pop_up->set_str_id("x");
    ui().set_active_popup(pop_up);
    EXPECT_EQ(ui().get_item(61, 0), in_pop_up);
    // Both the number and the string have to match; the next line has the right number with the
    // wrong string.
    EXPECT_EQ(ui().get_item_by_str_id(61, "x", 0), in_pop_up);
    EXPECT_EQ(ui().get_item_by_str_id(61, "y", 0), nullptr);
    // The interface does not own an active pop-up, so it is closed here and then deleted by the
    // test.
    ui().set_active_popup(nullptr);
    delete pop_up;
}

TEST_F(interface_test, focus_cannot_be_cleared_while_a_modal_box_is_up) {
    widget* window = add_window(1);
    test_item* child = add_item(window, 10);
    EXPECT_TRUE(ui().set_focus(child));
    // The result tells whether the focus changed: an item that already has it gives false.
    EXPECT_FALSE(ui().set_focus(child));
    // The last argument makes the box modal. Pushing it moves the focus from the child to the box.
    auto* box = new message_box("question", 20, {0, 0}, true);
    ui().push_message_box(box, false);
    EXPECT_TRUE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), box);
    // Refused while the modal box is up, and the box keeps the focus.
    EXPECT_FALSE(ui().set_focus(nullptr));
    EXPECT_EQ(ui().get_focused_item(), box);
    EXPECT_TRUE(ui().set_focus(child));  // it can still move
    EXPECT_TRUE(child->is_focused());
}

TEST_F(interface_test, a_box_pushed_twice_is_on_the_stack_once) {
    auto* box = new message_box("box", 20, {0, 0}, false);
    ui().push_message_box(box, false);
    // A second entry would leave the same box on the stack twice, although the interface has just
    // one object to delete.
    ui().push_message_box(box, false);
    EXPECT_EQ(ui().get_pop_ups(), std::vector<message_box*>{box});
    EXPECT_FALSE(ui().is_modal());
    ui().push_message_box(nullptr, false);
    EXPECT_EQ(ui().get_pop_ups().size(), 1u);
}

TEST_F(interface_test, pushing_a_box_closes_the_open_pop_up_and_tells_its_owner) {
    auto* pop_up = new pop_up_widget(nullptr);
    ui().set_active_popup(pop_up);
    EXPECT_EQ(ui().get_focused_item(), pop_up);
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    auto* box = new message_box("box", 20, {0, 0}, true);
    ui().push_message_box(box, true);
    // Closing clears the active pop-up and hides it but does not delete it, so the test can still
    // look at it.
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_FALSE(pop_up->is_visible());
    // The closing event is merely queued; it is processed before the pop-up it came from is
    // deleted.
    ui().process_events();
    delete pop_up;
    // The pop-up has no id: its kind 23 reaches no application.
    EXPECT_TRUE(seen.empty());
}

TEST_F(interface_test, a_closed_pop_up_tells_its_owner_with_kind_23) {
    widget* holder = add_window(1);
    auto* pop_up = new pop_up_widget(holder);
    // Now the window owns the pop-up, so this test must not delete it.
    holder->insert_item(pop_up);  // owned by the window, like an editor
    pop_up->set_label("editor");
    std::vector<event> told;
    // The pop-up's own callback receives the event even though the pop-up has no id. An
    // application callback would not get it.
    pop_up->set_callback([&told](event& e) { told.push_back(e); });
    ui().set_active_popup(pop_up);
    EXPECT_TRUE(pop_up->is_focused());
    ui().set_active_popup(nullptr);
    // Closing queues the event, so nothing has been told until the queue is processed.
    ui().process_events();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].event_type, event_kind::pop_up_closed);
    EXPECT_EQ(told[0].type, type_id::pop_up_widget);
    // The label travels in the event, so a listener can tell which pop-up was closed.
    EXPECT_EQ(told[0].s_value, "editor");
    EXPECT_FALSE(pop_up->is_visible());
    EXPECT_EQ(holder->get_item_count(), 1);  // closed, not deleted
}

TEST_F(interface_test, a_container_that_hides_on_focus_loss_stays_for_its_own_pop_up) {
    widget* panel = add_window(1);
    widget* other = add_window(2);
    test_item* opener = add_item(panel, 10);
    panel->set_hide_on_focus_loss(true);
    ui().set_focus(opener);
    auto* pop_up = new pop_up_widget(opener);
    ui().set_active_popup(pop_up);  // the focus moves into the pop-up the panel opened
    EXPECT_TRUE(panel->is_visible());
    // Puts the focus back into the panel first, so that the next change is a loss from the panel
    // itself to a foreign window.
    ui().set_focus(opener);
    ui().set_focus(other);
    EXPECT_FALSE(panel->is_visible());
    ui().set_active_popup(nullptr);
    delete pop_up;
}

TEST_F(interface_test, deleting_the_active_pop_up_clears_it) {
    auto* pop_up = new pop_up_widget(nullptr);
    ui().set_active_popup(pop_up);
    // Deleted while still active and focused: its destruction has to clear both references, or the
    // getters would return a dangling pointer.
    delete pop_up;
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_EQ(ui().get_focused_item(), nullptr);
}

// The ids in the order of delivery, so that one comparison checks both the order and which events
// arrived.
std::vector<int> ids_of(const std::vector<event>& events) {
    std::vector<int> ids;
    for (const event& e : events) ids.push_back(e.id);
    return ids;
}

TEST_F(interface_test, an_event_queued_while_dispatching_follows_at_once) {
    std::vector<event> seen;
    ui().set_event_callback([this, &seen](event& e) {
        seen.push_back(e);
        if (e.id == 1) ui().queue_event(event(0, 10));  // queued while A is dispatched
        if (e.id == 10) ui().queue_event(event(0, 11));  // and while that one is
    });
    ui().queue_event(event(0, 1));
    ui().queue_event(event(0, 2));
    ui().queue_event(event(0, invalid_id));
    ui().process_events();
    // The queue starts as 1, 2, invalid. Event 1 adds 10 and event 10 adds 11, and each addition
    // runs before the waiting 2. The event with the invalid id does not reach the callback.
    EXPECT_EQ(ids_of(seen), (std::vector<int>{1, 10, 11, 2}));
}

TEST_F(interface_test, callback_events_go_to_their_callback_only) {
    std::vector<int> order;
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    ui().queue_event(event(0, 5));
    ui().queue_event_with_callback(event(0, 1), [this, &order](event& e) {
        order.push_back(e.id);
        ui().queue_event_with_callback(event(0, 3), [&order](event& inner) { order.push_back(inner.id); }, nullptr);
    }, nullptr);
    ui().queue_event_with_callback(event(0, 2), [&order](event& e) { order.push_back(e.id); }, nullptr);
    ui().process_events();
    // Event 3 is queued while 1 is being handled and runs ahead of 2, the same nesting as for
    // plain events.
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
    // An event with its own callback is not passed on to the application as well.
    EXPECT_EQ(ids_of(seen), std::vector<int>{5});
}

TEST_F(interface_test, send_event_completes_the_event_and_honours_the_item_callback) {
    widget* window = add_window(1);
    test_item* sender = add_item(window, 10);
    sender->set_str_id("sender");
    // The key state comes from the metrics, so it is set before the events are sent.
    metrics_->set_modifier_keys({true, false, true});
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });

    event named(type_id::button, 10);
    named.event_name = "explicit";
    sender->send_event(named);
    sender->send_event(event(type_id::button, 10));
    ui().process_events();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].event_name, "explicit");
    // An event sent without a name takes the label of its sender, while the name set by hand above
    // is left as it was.
    EXPECT_EQ(seen[1].event_name, "item");
    EXPECT_EQ(seen[1].string_id, "sender");
    EXPECT_EQ(seen[1].key_modifiers_state, (key_modifier_state{true, false, true}));

    int private_calls = 0;
    // From here the item's own callback takes its events, and the application's list stays at two.
    sender->set_callback([&private_calls](event&) { ++private_calls; });
    sender->send_text_event();
    ui().process_events();
    EXPECT_EQ(private_calls, 1);
    EXPECT_EQ(seen.size(), 2u);
}

// Builds a rename that can be undone. The undo copy carries the old text with the kind that
// changes a label; the redo copy carries the new text and no kind set here. With cue_trigger set,
// dispatching records no action.
event with_history(bool cue_trigger) {
    event e(type_id::widget, 1);
    e.event_type = event_kind::text_changed;
    e.event_name = "rename";
    e.cue_trigger = cue_trigger;
    e.undo_event = std::make_unique<event>(type_id::widget, 1);
    e.undo_event->event_type = event_kind::text_changed;
    e.undo_event->s_value = "before";
    e.redo_event = std::make_unique<event>(type_id::widget, 1);
    e.redo_event->s_value = "after";
    return e;
}

TEST_F(interface_test, events_with_undo_and_redo_copies_become_one_undo_action) {
    ui().dispatch_event(with_history(false));
    ASSERT_EQ(undo_manager::instance().get_undo_count(), 1u);
    const undo_action* action = undo_manager::instance().get_oldest_action();
    EXPECT_EQ(action->get_action_type(), "velg_action");
    EXPECT_EQ(action->get_description(), "rename");
    // The owner ties the action to this interface, so the manager can tell whose actions to drop
    // when it is destroyed.
    EXPECT_EQ(action->get_owner(), &ui());
    std::ostringstream undo_text;
    write_event_xml(undo_text, *with_history(false).undo_event);
    // The state is stored as the XML text of the undo copy. An event built the same way therefore
    // gives the same string.
    EXPECT_EQ(action->get_undo_state(), undo_text.str());

    // Three events that must not be recorded: one with cue_trigger set, one lacking its redo copy
    // and one with the invalid id. The count stays at one.
    ui().dispatch_event(with_history(true));
    event only_undo = with_history(false);
    only_undo.redo_event.reset();
    ui().dispatch_event(only_undo);
    event no_id = with_history(false);
    no_id.id = invalid_id;
    ui().dispatch_event(no_id);
    EXPECT_EQ(undo_manager::instance().get_undo_count(), 1u);
}

TEST_F(interface_test, undo_actions_invert_and_replay) {
    // Placed behind a second window, so that the restore below can be seen to bring it forward.
    widget* back = add_window(1, "after");
    add_window(2);
    ui().dispatch_event(with_history(false));
    const undo_action& action = *undo_manager::instance().get_oldest_action();
    // The inverse swaps the two states and keeps the description, so undoing it gives the redo of
    // the first action.
    const std::unique_ptr<undo_action> inverse = ui().make_undo_action(action);
    EXPECT_EQ(inverse->get_undo_state(), action.get_redo_state());
    EXPECT_EQ(inverse->get_redo_state(), action.get_undo_state());
    EXPECT_EQ(inverse->get_description(), "rename");
    EXPECT_EQ(ui().get_undo_client_name(), "UI");

    // Reads the undo state back into an event and applies it: the label returns to "before" and
    // the window that changed comes to the front.
    ui().restore_state(action);
    EXPECT_EQ(back->get_label(), "before");
    EXPECT_EQ(ui().get_top_containers().back(), back);
}

TEST_F(interface_test, process_event_reaches_items_with_the_same_string_id_only) {
    widget* window = add_window(1, "old");
    event rename(type_id::widget, 1);
    rename.event_type = event_kind::text_changed;
    rename.s_value = "new";
    rename.string_id = "other";
    // The number matches but the window has no string id, so "other" rules it out. The empty
    // string below matches it.
    ui().process_event(rename);
    EXPECT_EQ(window->get_label(), "old");
    rename.string_id = "";
    ui().process_event(rename);
    EXPECT_EQ(window->get_label(), "new");
}

TEST_F(interface_test, scale_and_zoom_limits) {
    ui().set_workspace_size(1000, 500);
    struct scale_case {
        float scale;
        float stored;
        vec2i offset;
    };
    // A scale below 1 is raised to 1. The offset is half of what the scale leaves out of view: at
    // 4 the visible part is 250 x 125, so (1000 - 250) / 2 = 375 and (500 - 125) / 2 = 187 after
    // truncation.
    for (const scale_case& c : {scale_case{0.5f, 1.0f, {0, 0}}, scale_case{1.0f, 1.0f, {0, 0}},
                                scale_case{2.0f, 2.0f, {250, 125}}, scale_case{4.0f, 4.0f, {375, 187}}}) {
        ui().set_scale(c.scale);
        EXPECT_EQ(ui().get_scale(), c.stored) << c.scale;
        EXPECT_EQ(ui().get_centre_offset(), c.offset) << c.scale;
    }
    struct zoom_case {
        float zoom;
        float stored;
    };
    ui().set_zoom(2.0f);
    // Both limits are allowed values. Beyond them the old zoom stays instead of being moved to the
    // limit: 0.49 leaves the 4 of the case before, not 0.5. The order of the cases therefore
    // matters.
    for (const zoom_case& c : {zoom_case{0.5f, 0.5f}, zoom_case{4.0f, 4.0f}, zoom_case{4.01f, 4.0f},
                               zoom_case{0.49f, 4.0f}, zoom_case{1.0f, 1.0f}}) {
        ui().set_zoom(c.zoom);
        EXPECT_EQ(ui().get_zoom(), c.stored) << c.zoom;
    }
    // Opacity, unlike zoom, is moved to the nearer limit.
    ui().set_opacity(1.5f);
    EXPECT_EQ(ui().get_opacity(), 1.0f);
    ui().set_opacity(-0.5f);
    EXPECT_EQ(ui().get_opacity(), 0.0f);
}

TEST_F(interface_test, workspace_to_window_mapping) {
    // At scale 2, x = 500 shows at 500 x 2 + 1 = 1001; at scale and zoom 1 no one is added. Zoom
    // works about the centre (500, 250): at 0.5 the origin lies 250 and 125 from it, which gives
    // 500 - 250 + 1 = 251 and 250 - 125 + 1 = 126.
    const view_case cases[] = {
        {1.0f, 1.0f, {0, 0}, {37, 91}, {37, 91}},
        {2.0f, 1.0f, {0, 0}, {0, 0}, {1, 1}},
        {2.0f, 1.0f, {0, 0}, {500, 250}, {1001, 501}},
        {1.0f, 1.0f, {10, -5}, {0, 0}, {10, -5}},
        {1.0f, 0.5f, {0, 0}, {0, 0}, {251, 126}},
        {1.0f, 2.0f, {0, 0}, {500, 250}, {501, 251}},
    };
    for (const view_case& c : cases) {
        set_view(c);
        EXPECT_EQ(ui().workspace_to_window(c.point), c.window)
            << "scale " << c.scale << " zoom " << c.zoom << " point " << c.point.x << "," << c.point.y;
    }
}

// The way back truncates before the shift by pan and centring offset, as the pointer is read: a
// point just left of the workspace origin is at -1, not 0.
TEST_F(interface_test, window_to_workspace_mapping_reads_points_as_the_pointer_does) {
    // The last case in numbers: 1 / 3 truncates to 0, the visible width at zoom 3 is 333, its
    // offset (1000 - 333) / 2 = 333, and 0 + 333 - 334 = -1. Truncating at the end would turn
    // -0.67 into 0.
    const view_case cases[] = {
        {1.0f, 1.0f, {0, 0}, {37, 91}, {37, 91}},
        {2.0f, 1.0f, {0, 0}, {500, 250}, {1001, 501}},
        {1.0f, 3.0f, {334, 0}, {-1, 250}, {1, 250}},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom << " window " << c.window.x);
        set_view(c);
        EXPECT_EQ(ui().window_to_workspace(c.window), c.point);
        // The same window point sent as a hover has to give the same workspace point, so the two
        // ways cannot drift apart.
        ui().on_mouse_hover(c.window.x, c.window.y);
        EXPECT_EQ(ui().get_mouse_info().position, c.point);
    }
}

TEST_F(interface_test, a_centred_box_sits_in_the_middle_of_the_workspace) {
    ui().set_workspace_size(1000, 500);
    auto* box = new message_box("box", 20, {0, 0}, false);
    box->set_size(100, 50);
    ui().push_message_box(box, true);
    // Half of the space left over on each axis: (1000 - 100) / 2 = 450 and (500 - 50) / 2 = 225.
    EXPECT_EQ(box->get_position(), (vec2i{450, 225}));

    ui().set_workspace_size(3200, 900);  // 32:9: the left display
    auto* wide = new message_box("wide", 21, {0, 0}, false);
    wide->set_size(100, 50);
    ui().push_message_box(wide, true);
    // Centred in the left half, which is 1600 wide: (1600 - 100) / 2 = 750, and (900 - 50) / 2 =
    // 425.
    EXPECT_EQ(wide->get_position(), (vec2i{750, 425}));
}

TEST_F(interface_test, queued_events_carry_the_pointer_action_of_the_moment) {
    std::vector<event> seen;
    std::vector<event> private_seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    // The action is copied into an event when it is queued. The press set further down comes
    // before the dispatch and must not show in either event.
    ui().get_mouse_info().action = mouse_drag_move;
    ui().queue_event(event(0, 1));
    ui().queue_event_with_callback(event(0, 2), [&private_seen](event& e) { private_seen.push_back(e); }, nullptr);
    ui().get_mouse_info().action = mouse_press;
    ui().process_events();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(private_seen.size(), 1u);
    EXPECT_EQ(seen[0].mouse_state, mouse_drag_move);
    EXPECT_EQ(private_seen[0].mouse_state, mouse_drag_move);
}

TEST_F(interface_test, kinds_37_and_46_maximise_and_restore_the_named_top_container) {
    ui().set_workspace_size(1000, 500);
    // The window will stand in the first area, yet it is maximised to the second: 600 x 500 is
    // larger than 400 x 300.
    ui().set_display_areas({{0, 0, 400, 300}, {400, 0, 600, 500}});
    widget* window = add_window(1);
    window->set_maximise_button(true);
    window->set_size(200, 100);
    window->set_position(30, 40);
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });

    event maximise(type_id::widget, 1);
    maximise.event_type = event_kind::maximise;
    ui().dispatch_event(maximise);
    EXPECT_TRUE(window->is_maximized());
    EXPECT_EQ(window->get_position(), (vec2i{400, 0}));  // the largest area
    EXPECT_EQ(window->get_size(), (vec2i{600, 500}));
    ASSERT_EQ(seen.size(), 2u);  // the resize, dispatched at once, then the event itself
    EXPECT_EQ(seen[0].event_type, event_kind::resized);
    // The resize event carries the new width in a_data.
    EXPECT_EQ(seen[0].a_data, 600);

    event restore(type_id::widget, 1);
    restore.event_type = event_kind::restore_maximised;
    ui().dispatch_event(restore);
    EXPECT_FALSE(window->is_maximized());
    // Position and size from before the maximising are kept with it and come back unchanged.
    EXPECT_EQ(window->get_position(), (vec2i{30, 40}));
    EXPECT_EQ(window->get_size(), (vec2i{200, 100}));

    widget* plain = add_window(2);  // without a maximise button nothing happens
    // The same event aimed at the second window, which was given no maximise button.
    maximise.id = 2;
    ui().dispatch_event(maximise);
    EXPECT_FALSE(plain->is_maximized());
}

TEST_F(interface_test, a_window_the_application_deletes_on_its_resize_event_is_left_alone) {
    ui().set_workspace_size(1000, 500);
    ui().set_display_areas({{0, 0, 1000, 500}});
    for (const int kind : {event_kind::maximise, event_kind::restore_maximised}) {
        SCOPED_TRACE(kind);
        widget* window = add_window(1);
        window->set_maximise_button(true);
        // Restoring needs a maximised window. This happens before the callback is installed, so
        // its resize is not in the list.
        if (kind == event_kind::restore_maximised) ui().maximize(window, 0);
        std::vector<int> seen;
        ui().set_event_callback([this, &seen, window](event& e) {
            seen.push_back(e.event_type);
            // Deletes the window in the middle of its own resizing. Whatever runs after the
            // callback returns must not touch the window again.
            if (e.event_type == event_kind::resized) ui().remove_top_container(window, true);
        });
        event e(type_id::widget, 1);
        e.event_type = kind;
        ui().dispatch_event(e);
        // The event that started it is still delivered, although the window it names is gone by
        // then.
        EXPECT_EQ(seen, (std::vector<int>{event_kind::resized, kind}));
        EXPECT_TRUE(ui().get_top_containers().empty());
        // The callback refers to the list of this round, which ends here, so it is taken out
        // before the next round.
        ui().set_event_callback(nullptr);
    }
}

TEST_F(interface_test, nearest_display_area_and_its_neighbours) {
    ui().set_workspace_size(1000, 500);
    widget* window = add_window(1);
    EXPECT_FALSE(ui().get_widget_display_rect(window, 0));  // no areas
    ui().set_display_areas({{0, 0, 500, 500}, {500, 0, 500, 500}});
    window->set_size(100, 100);
    window->set_position(600, 100);
    // The window at x = 600 lies in the second area, so -1 means the first one.
    EXPECT_EQ(ui().get_widget_display_rect(window, -1), (display_area{0, 0, 500, 500}));
    // There is no wrapping round: a step past the last area gives nothing.
    EXPECT_FALSE(ui().get_widget_display_rect(window, 1));  // nearest is the last one
}

TEST_F(interface_test, pushing_a_box_leaves_menu_mode_and_shows_the_open_menu_bar) {
    auto bar = std::make_shared<menu>("bar", 5);
    bar->hide();
    ui().set_menu_mode(true);
    // The interface gets a plain pointer and no share in the ownership, so the test alone decides
    // when the bar dies.
    ui().set_open_menu(bar.get());
    ui().push_message_box(new message_box("box", 20, {0, 0}, false), false);
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_open_menu(), nullptr);
    // The bar was hidden beforehand, so leaving menu mode is what made it visible again.
    EXPECT_TRUE(bar->is_visible());

    ui().set_open_menu(bar.get());
    bar.reset();  // a dying menu bar is forgotten
    EXPECT_EQ(ui().get_open_menu(), nullptr);
}

class named_loader : public velg_loader {
public:
    // An unknown tag gives null instead of an error; the caller has to check for it.
    std::unique_ptr<item> create_item(const std::string& tag) override {
        return tag == "mine" ? std::make_unique<test_item>("made", 7) : nullptr;
    }
};

TEST_F(interface_test, the_loader_knows_no_tag_until_the_application_installs_one) {
    EXPECT_EQ(ui().get_loader().create_item("mine"), nullptr);
    ui().set_loader(std::make_unique<named_loader>());
    EXPECT_EQ(ui().get_loader().create_item("mine")->get_id(), 7);
    // Installing null does not leave the interface without a loader: get_loader can still be used
    // and again knows no tag.
    ui().set_loader(nullptr);
    EXPECT_EQ(ui().get_loader().create_item("mine"), nullptr);
    // Nothing in this test changes these two, so they show the values a new interface starts with.
    EXPECT_TRUE(ui().is_shown());
    EXPECT_TRUE(ui().wheel_zoom_enabled_);
}

TEST_F(interface_test, a_pop_up_losing_the_focus_takes_it_from_its_owner_too) {
    widget* window = add_window(1);
    test_item* opener = add_item(window, 10);
    ui().set_focus(opener);
    auto* pop_up = new pop_up_widget(opener);
    ui().set_active_popup(pop_up);
    EXPECT_FALSE(opener->is_focused());
    opener->focus_in(opener);  // the owner marked focused, as an editor's owner stays
    // The focus leaves the pop-up, not the opener, so the opener loses its mark only because the
    // pop-up passes the loss on to its owner.
    ui().set_focus(window);
    EXPECT_FALSE(opener->is_focused());
    // Deleting the owner also clears the pointer the pop-up holds to it. The two focus changes
    // below would otherwise reach a deleted item.
    delete opener;  // the pop-up outlives its owner
    EXPECT_EQ(pop_up->get_owner_item(), nullptr);
    ui().set_focus(pop_up);
    ui().set_focus(window);  // no owner to tell any more
    ui().set_active_popup(nullptr);
    delete pop_up;
}

TEST_F(interface_test, a_container_hidden_by_focus_loss_tells_with_kind_23) {
    widget* panel = add_window(1);
    widget* other = add_window(2);
    panel->set_hide_on_focus_loss(true);
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    ui().set_focus(panel);
    // Losing the focus hides the panel and queues the event. As the panel has an id, the event
    // reaches the application, unlike that of a pop-up without one.
    ui().set_focus(other);
    ui().process_events();
    EXPECT_FALSE(panel->is_visible());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event_type, event_kind::pop_up_closed);
    EXPECT_EQ(seen[0].id, 1);
}

TEST_F(interface_test, the_title_editor_takes_the_text_of_kind_7_and_drops_it_on_kind_23) {
    widget* window = add_window(1, "title");
    std::vector<event> seen;
    ui().set_event_callback([&seen](event& e) { seen.push_back(e); });
    window->open_label_editor();  // not editable: nothing
    EXPECT_EQ(window->get_label_editor(), nullptr);
    window->set_title_editable(true);
    window->open_label_editor();
    pop_up_widget* editor = window->get_label_editor();
    // The checks below read through the pointer, so the test stops here if no editor was opened.
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(window->is_title_editor_open());
    EXPECT_EQ(ui().get_active_popup(), editor);
    EXPECT_EQ(editor->get_owner_item(), window);
    const kelm::test::log_capture log;
    window->open_label_editor();  // one at a time
    EXPECT_TRUE(log.contains("label_editor_w_ == 0", kelm::log_level_error));

    // Stands in for the editor's text field. The invalid id keeps this event itself from the
    // application; the window receives it through the editor.
    event typed(type_id::label, invalid_id);
    typed.event_type = event_kind::text_changed;
    typed.s_value = "renamed";
    editor->send_event(typed);
    ui().process_events();
    EXPECT_EQ(window->get_label(), "renamed");
    EXPECT_EQ(window->get_label_editor(), nullptr);
    EXPECT_FALSE(window->is_title_editor_open());
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    // One event in all: the rename. Neither the editor's own event nor its closing reaches the
    // application.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].event_type, event_kind::text_changed);
    EXPECT_EQ(seen[0].s_value, "renamed");

    window->open_label_editor();
    ui().set_active_popup(nullptr);  // closed from outside: kind 23 from the editor
    ui().process_events();
    // The window lets go of the editor when it hears of the closing, which happens as the queue is
    // processed. No text arrived, so the label stays and the focus returns to the window.
    EXPECT_EQ(window->get_label_editor(), nullptr);
    EXPECT_EQ(window->get_label(), "renamed");
    EXPECT_EQ(ui().get_focused_item(), window);
}

TEST_F(interface_test, destroying_the_interface_deletes_what_it_owns) {
    widget* window = add_window(1);
    add_item(window, 10);
    // A window, an item inside it and a modal box: one object for each way the interface comes to
    // own something here.
    ui().push_message_box(new message_box("box", 20, {0, 0}, true), false);
    velg_interface::destroy_instance();
    EXPECT_EQ(velg_interface::existing(), nullptr);
    // Asking for the instance again makes a new one, which knows nothing of the old items.
    EXPECT_EQ(velg_interface::instance().get_item(10, 0), nullptr);
}

TEST_F(interface_test, undo_actions_of_a_destroyed_interface_are_dropped) {
    add_window(1, "after");
    ui().dispatch_event(with_history(false));
    ui().dispatch_event(with_history(false));
    // One of the two actions is undone, so that both the undo and the redo list hold something
    // when the interface goes.
    ASSERT_TRUE(undo_manager::instance().undo());
    ASSERT_EQ(undo_manager::instance().get_redo_count(), 1u);
    velg_interface::destroy_instance();
    EXPECT_EQ(undo_manager::instance().get_undo_count(), 0u);
    EXPECT_EQ(undo_manager::instance().get_redo_count(), 0u);
    EXPECT_EQ(undo_manager::instance().get_estimated_bytes(), 0);
    // Actions left behind would call a deleted interface; with both lists empty there is nothing
    // to run and the result is false.
    EXPECT_FALSE(undo_manager::instance().undo());
    EXPECT_FALSE(undo_manager::instance().redo());
}

#ifndef NDEBUG
TEST_F(interface_test, calls_from_another_thread_are_reported) {
    // Touches the interface on this thread first, so that the worker below is not the one to
    // create it.
    ui();
    const kelm::test::log_capture log;
    // Joined at once, so the message has been written before the log is searched.
    std::thread([this] { ui().queue_event(event(0, 1)); }).join();
    EXPECT_TRUE(log.contains("outside the GUI thread", kelm::log_level_error));
}

TEST_F(interface_test, every_entry_that_changes_the_registries_or_dispatches_checks_the_thread) {
    widget* window = add_window(1);
    // The arguments give each call little or nothing to do: null pointers, a window that is
    // already in front, an invalid id. The thread check therefore has to come before any early
    // return.
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"remove_top_container", [this] { ui().remove_top_container(nullptr, false); }},
        {"set_foreground_container", [this, window] { ui().set_foreground_container(window); }},
        {"remove_pop_up", [this] { ui().remove_pop_up(nullptr, false); }},
        {"dispatch_event", [this] { ui().dispatch_event(event(0, invalid_id)); }},
    };
    for (const auto& [name, call] : entries) {
        SCOPED_TRACE(name);
        // A new capture for each entry, so that the message of one call cannot pass for that of
        // the next.
        const kelm::test::log_capture log;
        std::thread(call).join();
        EXPECT_TRUE(log.contains("outside the GUI thread", kelm::log_level_error));
    }
}
#endif

}  // namespace
}  // namespace kelm::velg::test
