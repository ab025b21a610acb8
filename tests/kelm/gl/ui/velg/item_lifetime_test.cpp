// Items that die while the toolkit still knows them: index entries, fold lists, queued callback
// events, dispatch walks and the pop-up stack must all forget a dying item before it is reached
// again. Run under AddressSanitizer, a mistake here is a use after free.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// An item whose handlers run what a test gives them.
class hooked_item : public test_item {
public:
    hooked_item(const std::string& label, int id) : test_item(label, id) {}
    void process_event(const event& e) override {
        seen.push_back(e.event_type);
        if (on_event) on_event();
    }
    void set_visible(bool visible) override {
        test_item::set_visible(visible);
        if (on_visible) on_visible();
    }
    bool focus_out(item* gaining) override {
        ++focus_outs;
        if (on_focus_out) on_focus_out();
        return test_item::focus_out(gaining);
    }
    // What a widget state loader does when it reads an id into an item already inserted.
    void overwrite_id(int id) { id_ = id; }

    std::function<void()> on_event;
    std::function<void()> on_focus_out;
    std::function<void()> on_visible;
    std::vector<int> seen;
    int focus_outs = 0;
};

class lifetime_test : public velg_test {
protected:
    widget* add_window(int id) {
        auto* window = new widget("window", id, true, true, false, {0, 0});
        ui().add_top_container(window);
        return window;
    }
    static hooked_item* add_hooked(container& parent, int id) {
        auto* child = new hooked_item("hooked", id);
        parent.insert_item(child);
        return child;
    }
};

TEST_F(lifetime_test, a_widget_forgets_an_owner_that_has_died) {
    widget shown("editor", 1, true, false, true, {0, 0});
    auto owner = std::make_unique<test_item>("owner", 2);
    shown.set_owner(owner.get());
    EXPECT_EQ(shown.get_owner(), owner.get());
    owner.reset();
    EXPECT_EQ(shown.get_owner(), nullptr);
}

TEST_F(lifetime_test, a_string_id_cleared_after_insertion_leaves_no_stale_index_entry) {
    widget* window = add_window(1);
    auto* inner = new widget("inner", 2, true, false, true, {0, 0});
    window->insert_item(inner);
    auto* named = new test_item("named", invalid_id);
    named->set_str_id("row");
    inner->insert_item(named);
    named->set_str_id("");
    delete named;
    EXPECT_EQ(window->get_item_by_str_id(invalid_id, "row", 0), nullptr);
    EXPECT_EQ(inner->get_item_by_str_id(invalid_id, "row", 0), nullptr);
    EXPECT_EQ(ui().get_item_by_str_id(invalid_id, "row", 0), nullptr);
}

TEST_F(lifetime_test, an_int_id_changed_after_insertion_leaves_no_stale_index_entry) {
    widget* window = add_window(1);
    hooked_item* child = add_hooked(*window, 10);
    child->overwrite_id(11);
    delete child;
    EXPECT_EQ(window->get_item(10, 0), nullptr);
    EXPECT_EQ(window->get_items_by_id(10, 0), std::vector<item*>{});
    EXPECT_EQ(window->get_item(11, 0), nullptr);
}

TEST_F(lifetime_test, a_removed_or_deleted_fold_item_leaves_the_fold_list) {
    widget* window = add_window(1);
    auto* kept = new test_item("kept", 10);
    auto* removed = new test_item("removed", 11);
    auto* deleted = new test_item("deleted", 12);
    window->insert_items({kept, removed, deleted});
    window->set_foldable(true);
    window->set_fold_items({kept, removed, deleted});
    window->remove_item(removed, false);
    delete deleted;
    window->toggle_folded();
    EXPECT_FALSE(kept->is_visible());
    EXPECT_TRUE(removed->is_visible());  // no longer the window's to fold
    delete removed;
    window->toggle_folded();
    EXPECT_TRUE(kept->is_visible());
}

TEST_F(lifetime_test, a_fold_item_deleted_while_an_earlier_one_is_shown_or_hidden_is_skipped) {
    widget* window = add_window(1);
    hooked_item* first = add_hooked(*window, 10);
    hooked_item* doomed = add_hooked(*window, 11);
    window->set_foldable(true);
    window->set_fold_items({first, doomed});
    // What a tab widget's layout does to its tabs when a page is shown or hidden.
    first->on_visible = [&doomed] { delete std::exchange(doomed, nullptr); };
    window->toggle_folded();
    EXPECT_FALSE(first->is_visible());
    EXPECT_EQ(window->get_item_count(), 1);
    window->toggle_folded();
    EXPECT_TRUE(first->is_visible());
}

TEST_F(lifetime_test, a_deeper_fold_item_deleted_through_its_own_parent_leaves_the_fold_list) {
    widget* window = add_window(1);
    auto* middle = new widget("middle", 2, true, false, true, {0, 0});
    window->insert_item(middle);
    auto* inner = new widget("inner", 3, true, false, true, {0, 0});
    middle->insert_item(inner);
    auto* kept = new test_item("kept", 10);
    auto* grandchild = new test_item("grandchild", 11);
    auto* deepest = new test_item("deepest", 12);
    middle->insert_item(kept);
    middle->insert_item(grandchild);
    inner->insert_item(deepest);
    window->set_foldable(true);
    window->set_fold_items({kept, grandchild, deepest});
    middle->remove_item(grandchild, true);
    delete deepest;
    window->toggle_folded();
    EXPECT_FALSE(kept->is_visible());
    window->toggle_folded();
    EXPECT_TRUE(kept->is_visible());
}

TEST_F(lifetime_test, a_queued_scroll_callback_dies_with_its_container) {
    auto* window = new widget("window", 1, true, false, true, {0, 0});
    window->set_scroll_policy(scroll_never, scroll_always);
    slider* bar = window->get_vertical_scroll_slider();
    ASSERT_NE(bar, nullptr);
    bar->send_event(event(type_id::slider, invalid_id, 0.5));
    delete window;
    ui().process_events();  // the slider's callback would lay out the deleted window
}

TEST_F(lifetime_test, process_event_skips_targets_deleted_by_an_earlier_target) {
    widget* window = add_window(1);
    hooked_item* first = add_hooked(*window, 10);
    hooked_item* second = add_hooked(*window, 10);
    hooked_item* third = add_hooked(*window, 10);
    // Index order among equal ids is not the insertion order: whichever runs first deletes the others.
    std::vector<hooked_item*> all{first, second, third};
    int runs = 0;
    for (hooked_item* target : all) {
        target->on_event = [&all, &runs, target] {
            ++runs;
            for (hooked_item*& other : all)
                if (other && other != target) {
                    delete other;
                    other = nullptr;
                }
        };
    }
    event e(type_id::button, 10);
    e.event_type = event_kind::action;
    ui().process_event(e);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window->get_item_count(), 1);
}

// Every handler a dispatch walk calls may delete a later target: the walk skips it and goes on
// with the targets that still live.
TEST_F(lifetime_test, a_walk_goes_on_with_the_living_targets_when_a_handler_deletes_one) {
    widget* window = add_window(1);
    {
        SCOPED_TRACE("event handlers");
        for (int n = 0; n < 3; ++n) add_hooked(*window, 10);
        const std::vector<item*> order = ui().get_items(10, 0);
        auto* first = static_cast<hooked_item*>(order[0]);
        auto* last = static_cast<hooked_item*>(order[2]);
        first->on_event = [victim = order[1]] { delete victim; };
        event e(type_id::button, 10);
        e.event_type = event_kind::action;
        ui().process_event(e);
        EXPECT_EQ(first->seen.size(), 1u);
        EXPECT_EQ(last->seen.size(), 1u);
        EXPECT_EQ(ui().get_items(10, 0).size(), 2u);
    }
    {
        SCOPED_TRACE("private callbacks");
        hooked_item* a = add_hooked(*window, 20);
        hooked_item* b = add_hooked(*window, 21);
        hooked_item* c = add_hooked(*window, 22);
        hooked_item* late = add_hooked(*window, 23);
        std::vector<int> ran;
        late->set_callback([&ran](event& e) { ran.push_back(e.id); });
        b->set_callback([&ran](event& e) { ran.push_back(e.id); });
        c->set_callback([&ran](event& e) { ran.push_back(e.id); });
        a->set_callback([&ran, b, late](event& e) {
            ran.push_back(e.id);
            late->send_event(event(type_id::button, 23));  // queued during the delivery
            delete late;
            delete b;
        });
        a->send_event(event(type_id::button, 20));
        b->send_event(event(type_id::button, 21));
        c->send_event(event(type_id::button, 22));
        ui().process_events();
        EXPECT_EQ(ran, (std::vector<int>{20, 22}));
    }
    {
        SCOPED_TRACE("focus out");
        hooked_item* losing = add_hooked(*window, 30);
        hooked_item* gaining = add_hooked(*window, 31);
        ui().set_focus(losing);
        losing->on_focus_out = [&gaining] {
            delete gaining;
            gaining = nullptr;
        };
        ui().set_focus(gaining);
        EXPECT_EQ(gaining, nullptr);
        EXPECT_EQ(losing->focus_outs, 1);
        EXPECT_EQ(ui().get_focused_item(), window);  // a dying focused item hands it to its parent
    }
}

TEST_F(lifetime_test, an_event_callback_replaced_during_its_own_call_finishes_safely) {
    const std::string name(64, 'x');  // on the heap, inside the closure
    std::string seen;
    ui().set_event_callback([this, name, &seen](event&) {
        ui().set_event_callback([](event&) {});
        seen = name;  // the closure must still exist here
    });
    ui().queue_event(event(0, 1));
    ui().process_events();
    EXPECT_EQ(seen, name);
}

TEST_F(lifetime_test, a_box_pushed_again_moves_to_the_top_with_its_modal_flag) {
    auto* modal = new message_box("modal", 20, {0, 0}, true);
    auto* plain = new message_box("plain", 21, {0, 0}, false);
    ui().push_message_box(modal, false);
    ui().push_message_box(plain, false);
    EXPECT_FALSE(ui().is_modal());
    ui().push_message_box(modal, false);
    EXPECT_EQ(ui().get_pop_ups(), (std::vector<message_box*>{plain, modal}));
    EXPECT_TRUE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), modal);
}

TEST_F(lifetime_test, a_box_deleted_directly_hands_the_modal_flag_and_focus_down) {
    auto* lower = new message_box("lower", 20, {0, 0}, false);
    auto* upper = new message_box("upper", 21, {0, 0}, true);
    ui().push_message_box(lower, false);
    ui().push_message_box(upper, false);
    EXPECT_TRUE(ui().is_modal());
    delete upper;
    EXPECT_EQ(ui().get_pop_ups(), std::vector<message_box*>{lower});
    EXPECT_FALSE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), lower);
    EXPECT_TRUE(ui().set_focus(nullptr));  // no modal box is up any more
}

TEST_F(lifetime_test, removing_boxes_hands_over_only_from_the_top) {
    auto* bottom = new message_box("bottom", 20, {0, 0}, true);
    auto* middle = new message_box("middle", 21, {0, 0}, false);
    auto* top = new message_box("top", 22, {0, 0}, true);
    for (message_box* box : {bottom, middle, top}) ui().push_message_box(box, false);
    ui().remove_pop_up(middle, true);  // below the top: nothing changes hands
    EXPECT_TRUE(ui().is_modal());
    EXPECT_EQ(ui().get_focused_item(), top);
    ui().remove_pop_up(top, true);  // as the frame pass does once a box has faded out
    EXPECT_EQ(ui().get_pop_ups(), std::vector<message_box*>{bottom});
    EXPECT_TRUE(ui().is_modal());  // the box below is modal too
    EXPECT_EQ(ui().get_focused_item(), bottom);
    message_box stranger("stranger", 23, {0, 0}, false);
    ui().remove_pop_up(&stranger, true);  // not on the stack: not the interface's to delete
    EXPECT_EQ(ui().get_pop_ups().size(), 1u);
}

}  // namespace
}  // namespace kelm::velg::test
