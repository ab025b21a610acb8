/*
 * Checks how a tree of containers keeps track of its items and reacts to changes. Inserting an
 * item registers it, with what it holds, in the indexes of the containers above it; removing,
 * deleting, moving or renumbering it has to update those same indexes, so the tests change one
 * place and then look the item up from the root. Other tests count layout runs, replay recorded
 * events, and pass labels, string ids and flags down the tree. Most start from the same
 * three-level tree, which the root owns and which is built from the leaf upwards.
 */
#include "kelm/gl/ui/velg/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/test_support.h"

namespace kelm::velg::test {
namespace {

// Counts layout runs through the virtual update_size(), so a test can tell a call that did nothing
// from one that laid out the same size again. Runs made inside the widget constructor do not reach
// this override.
class counting_widget : public widget {
public:
    counting_widget() : widget("counting", 100, true, false, true, {0, 0}) {}
    void update_size() override {
        ++updates;
        widget::update_size();
    }
    int updates = 0;
};

class container_test : public velg_test {
protected:
    // top (1) > middle (2) > leaf (3); top also holds a sibling (4).
    void SetUp() override {
        velg_test::SetUp();
        top_ = std::make_unique<widget>("top", 1, true, true, false, vec2i{0, 0});
        middle_ = new widget("middle", 2, true, false, true, {0, 0});
        leaf_ = new test_item("leaf", 3);
        // The leaf joins the middle before the middle joins the top, so the top has to register a
        // whole subtree, not just the item passed in.
        middle_->insert_item(leaf_);
        top_->insert_item(middle_);
        sibling_ = new test_item("sibling", 4, type_id::label);
        top_->insert_item(sibling_);
    }

    std::unique_ptr<widget> top_;
    // These pointers do not own anything: they point into the tree under top_, and a test that
    // takes an item out becomes responsible for it.
    widget* middle_ = nullptr;
    test_item* leaf_ = nullptr;
    test_item* sibling_ = nullptr;
};

// A type of 0 matches items of whatever type; another value must match as well as the id, so
// asking for the leaf as a label gives null.
TEST_F(container_test, descendants_are_found_on_every_ancestor_until_they_leave) {
    EXPECT_EQ(top_->get_item(3, 0), leaf_);
    EXPECT_EQ(middle_->get_item(3, type_id::button), leaf_);
    EXPECT_EQ(top_->get_item(3, type_id::label), nullptr);
    EXPECT_EQ(top_->get_item(invalid_id, 0), nullptr);
    middle_->remove_item(leaf_, false);
    EXPECT_EQ(top_->get_item(3, 0), nullptr);
    EXPECT_EQ(leaf_->get_parent(), nullptr);
    top_->insert_item(leaf_);
    EXPECT_EQ(top_->get_item(3, 0), leaf_);
    // The item is deleted while still a child, so its destructor has to take it out of its parent
    // and the indexes; otherwise the next lookup would return a dangling pointer.
    delete leaf_;
    EXPECT_EQ(top_->get_item(3, 0), nullptr);
}

// Insertion order does not count, and the allocator may put either item first, so the expected
// order is worked out at run time. std::less gives a total order even for unrelated pointers,
// which the built-in < does not promise.
TEST_F(container_test, equal_ids_answer_in_address_order) {
    auto* second = new test_item("second", 3);
    top_->insert_item(second);
    const std::vector<item*> by_address =
        std::less<item*>()(leaf_, second) ? std::vector<item*>{leaf_, second} : std::vector<item*>{second, leaf_};
    EXPECT_EQ(top_->get_item(3, 0), by_address[0]);
    EXPECT_EQ(top_->get_items_by_id(3, 0), by_address);
    EXPECT_EQ(top_->get_items_by_id(invalid_id, 0), std::vector<item*>{});
}

// For the container itself the type filter is skipped: id 1 asked for as a table still returns the
// widget. The string id is not skipped, so a wrong one gives null.
TEST_F(container_test, a_container_answers_for_its_own_id_whatever_the_type) {
    EXPECT_EQ(top_->get_item(1, type_id::table), top_.get());
    EXPECT_EQ(top_->get_items_by_id(1, type_id::table), std::vector<item*>{top_.get()});
    top_->set_str_id("main", false, true);
    EXPECT_EQ(top_->get_item_by_str_id(1, "main", type_id::table), top_.get());
    EXPECT_EQ(top_->get_item_by_str_id(1, "other", 0), nullptr);
}

TEST_F(container_test, items_with_only_a_string_id_are_found_by_it) {
    auto* named = new test_item("named", invalid_id);
    named->set_str_id("by_name");
    middle_->insert_item(named);
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "by_name", 0), named);
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "", 0), nullptr);
    EXPECT_EQ(top_->get_item(invalid_id, 0), nullptr);
}

TEST_F(container_test, changed_ids_move_the_item_in_every_index_above) {
    leaf_->set_id(30);
    EXPECT_EQ(top_->get_item(3, 0), nullptr);
    EXPECT_EQ(top_->get_item(30, 0), leaf_);
    leaf_->set_str_id("leaf");
    // When an id is given, the string id is a further condition on the item with that id, not a
    // second way to find it.
    EXPECT_EQ(middle_->get_item_by_str_id(30, "leaf", 0), leaf_);
    auto* named = new test_item("named", invalid_id);
    middle_->insert_item(named);
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "late", 0), nullptr);
    named->set_str_id("late");  // found once it has a string id
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "late", 0), named);
    named->set_str_id("later");  // found by the new text alone
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "late", 0), nullptr);
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "later", 0), named);
    named->set_str_id("");
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "later", 0), nullptr);
    middle_->set_id(20);  // a container moves alone; its children keep their entries
    EXPECT_EQ(top_->get_item(20, 0), middle_);
    EXPECT_EQ(top_->get_item(30, 0), leaf_);
}

TEST_F(container_test, string_id_only_items_answer_in_address_order_within_their_branch) {
    // Three items named alike, two below the middle: the first by address whose type matches
    // answers, and a branch taken out takes its items with it.
    std::vector<test_item*> twins{new test_item("a", invalid_id, type_id::label), new test_item("b", invalid_id),
                                  new test_item("c", invalid_id, type_id::label)};
    middle_->insert_item(twins[0]);
    middle_->insert_item(twins[1]);
    top_->insert_item(twins[2]);
    for (test_item* twin : twins) twin->set_str_id("twin");
    const auto first_of = [](std::vector<test_item*> candidates) {
        return *std::ranges::min_element(candidates, std::less<test_item*>());
    };
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "twin", 0), first_of(twins));
    // The second twin has the default type, button, so only the first and third compete here.
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "twin", type_id::label), first_of({twins[0], twins[2]}));
    EXPECT_EQ(middle_->get_item_by_str_id(invalid_id, "twin", 0), first_of({twins[0], twins[1]}));
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "twin", type_id::table), nullptr);

    // Passing false to remove_item() leaves the widget alive and without an owner, so the
    // unique_ptr takes it over and deletes it with its two twins at the end of the test.
    std::unique_ptr<widget> taken(middle_);
    top_->remove_item(middle_, false);
    EXPECT_EQ(top_->get_item_by_str_id(invalid_id, "twin", 0), twins[2]);
    EXPECT_EQ(taken->get_item_by_str_id(invalid_id, "twin", type_id::label), twins[0]);
    twins[0]->set_id(7);  // with an id it answers to the id alone
    EXPECT_EQ(taken->get_item_by_str_id(invalid_id, "twin", 0), twins[1]);
    EXPECT_EQ(taken->get_item_by_str_id(7, "twin", 0), twins[0]);
}

// insert_item() takes the item out of its old parent by itself. Without that, both containers
// would hold the leaf and both would delete it.
TEST_F(container_test, moving_an_item_leaves_it_registered_only_in_its_new_branch) {
    widget other("other", 9, true, false, true, {0, 0});
    other.insert_item(leaf_);
    EXPECT_EQ(leaf_->get_parent(), &other);
    EXPECT_EQ(middle_->get_item_count(), 0);
    EXPECT_EQ(top_->get_item(3, 0), nullptr);
    EXPECT_EQ(other.get_item(3, 0), leaf_);
}

// Starting from middle and sibling, index 0 puts first in front, -1 appends last, and the index 4,
// equal to the count by then, appends end.
TEST_F(container_test, insertion_index_out_of_range_appends) {
    auto* first = new test_item("first", 10);
    auto* last = new test_item("last", 11);
    auto* end = new test_item("end", 12);
    top_->insert_item_at(0, first);
    top_->insert_item_at(-1, last);
    top_->insert_item_at(top_->get_item_count(), end);
    EXPECT_EQ(top_->get_items(), (std::vector<item*>{first, middle_, sibling_, last, end}));
}

TEST_F(container_test, a_null_item_is_refused) {
    const kelm::test::log_capture log;
    top_->insert_item_at(0, nullptr);
    EXPECT_EQ(top_->get_item_count(), 2);
    EXPECT_TRUE(log.contains("item != 0", kelm::log_level_error));
    top_->insert_item(nullptr);  // a widget ignores it quietly
    EXPECT_EQ(top_->get_item_count(), 2);
}

// Accepting either insertion would close a ring of parents, and a walk up or down the tree would
// not end. The refusal must come before anything changes: parents, children and the index of the
// middle stay as they were, also through insert_items().
TEST_F(container_test, a_container_inserted_into_its_own_subtree_is_refused) {
    const kelm::test::log_capture log;
    middle_->insert_item(top_.get());
    middle_->insert_item(middle_);
    EXPECT_TRUE(log.contains("insert_item_at", kelm::log_level_error));
    EXPECT_EQ(top_->get_parent(), nullptr);
    EXPECT_EQ(middle_->get_parent(), top_.get());
    EXPECT_EQ(middle_->get_items(), std::vector<item*>{leaf_});
    EXPECT_EQ(middle_->get_item(1, 0), nullptr);
    middle_->insert_items({top_.get()});
    EXPECT_EQ(middle_->get_items(), std::vector<item*>{leaf_});
}

// Neither delete_items() nor the insertion may release the lock taken here. If one did, the box
// would be laid out at once and the size would change before unlock_size(true), which runs the
// layout that was held back.
TEST_F(container_test, delete_items_keeps_the_callers_size_lock) {
    counting_widget box;
    box.insert_item(new test_item("", 10));
    const std::vector<item*> children = box.get_items();
    const int updates = box.updates;
    box.lock_size();
    const vec2i size = box.get_size();
    box.delete_items(children, true);
    box.insert_item(new test_item("a much longer label than before", 11));
    EXPECT_EQ(box.get_size(), size);  // still locked: nothing laid out yet
    box.unlock_size(true);
    EXPECT_NE(box.get_size(), size);
    EXPECT_GT(box.updates, updates);
}

// Ids 3 and 5 lie below the cleared container and must vanish from the top's index as well, while
// the middle itself stays registered.
TEST_F(container_test, clear_deletes_the_subtree_and_empties_every_index_above) {
    middle_->insert_item(new widget("deep", 5, true, false, true, {0, 0}));
    middle_->clear(true);
    EXPECT_EQ(middle_->get_item_count(), 0);
    EXPECT_EQ(top_->get_item(3, 0), nullptr);
    EXPECT_EQ(top_->get_item(5, 0), nullptr);
    EXPECT_EQ(top_->get_item(2, 0), middle_);
}

TEST_F(container_test, removal_by_indexes_skips_those_out_of_range) {
    counting_widget box;
    for (int id = 10; id < 13; ++id) box.insert_item(new test_item("", id));
    const std::vector<item*> children = box.get_items();
    // Positions 2 and 0 go and 9 is ignored, which leaves the child with id 11. In the copied list
    // only children[1] is still valid after this.
    box.remove_items({2, 0, 9}, true);
    EXPECT_EQ(box.get_items(), std::vector<item*>{children[1]});

    box.insert_item(new test_item("", 13));
    box.insert_item(new test_item("", 14));
    // The second argument is a count, cut at the end of the list: the two items after index 1's
    // predecessor go. A start past the end removes nothing and runs no layout.
    box.remove_items_at(1, 100);
    EXPECT_EQ(box.get_items(), std::vector<item*>{children[1]});
    const int updates = box.updates;
    box.remove_items_at(5, 1);
    box.remove_item_at(7, true);
    EXPECT_EQ(box.updates, updates);
    EXPECT_EQ(box.get_item_count(), 1);

    // The stranger lives on the stack, so it must be passed with false. Clearing one or more
    // children costs a single layout run, clearing none costs nothing.
    test_item stranger("", 20);
    box.remove_item(&stranger, false);  // not a child: only the size update
    EXPECT_EQ(box.updates, updates + 1);
    box.clear(true);
    EXPECT_EQ(box.updates, updates + 2);
    box.clear(true);  // empty: nothing
    EXPECT_EQ(box.updates, updates + 2);
}

// A plain container has no type of its own: the base get_type() logs an error and returns 0, so
// the log capture has to exist before the call.
TEST_F(container_test, types_and_kinds) {
    const kelm::test::log_capture log;
    const container plain("plain", 7, true, false, true, {0, 0});
    EXPECT_EQ(plain.get_type(), 0);
    EXPECT_TRUE(log.contains("Call to unimplemented function", kelm::log_level_error));
    EXPECT_EQ(plain.get_kind(), kind_container);
    EXPECT_EQ(top_->get_type(), type_id::widget);
    EXPECT_EQ(pop_up_widget(nullptr).get_type(), type_id::pop_up_widget);
    EXPECT_EQ(leaf_->get_kind(), kind_item);
    EXPECT_EQ(top_->get_items_by_type(type_id::button), std::vector<item*>{leaf_});
    EXPECT_EQ(top_->get_first_item_of_type(type_id::widget), top_.get());
    // Position 1 under the top holds the sibling, a label. Asking there for a button gives null;
    // the leaf further down is not considered.
    EXPECT_EQ(top_->get_item_at_index_of_type(1, type_id::label), sibling_);
    EXPECT_EQ(top_->get_item_at_index_of_type(1, type_id::button), nullptr);
}

TEST_F(container_test, fixed_containers_have_no_close_or_minimise_button) {
    EXPECT_TRUE(top_->has_close_button());
    EXPECT_TRUE(top_->is_minimize_allowed());
    EXPECT_FALSE(middle_->has_close_button());
    EXPECT_FALSE(middle_->is_minimize_allowed());
}

// The real size is kept while the title bar's is reported, so restore() brings back 300 x 200.
TEST_F(container_test, a_minimised_container_reports_its_title_bar_size) {
    top_->set_size(300, 200);
    top_->minimize();
    EXPECT_EQ(top_->get_size(), top_->get_title_bar_size());
    EXPECT_EQ(top_->get_size().y, default_item_height);
    top_->restore();
    EXPECT_EQ(top_->get_size(), (vec2i{300, 200}));
}

// Sizes arrive as doubles and are cut, not rounded: 300.9 becomes 300. Resizing the middle also
// ends the maximised state of the top.
TEST_F(container_test, events_addressed_to_a_container_are_applied) {
    top_->set_maximized(true);
    event resize(type_id::widget, 2);
    resize.event_type = event_kind::resized;
    resize.a_data = 300.9;
    resize.b_data = 120.2;
    middle_->process_event(resize);
    EXPECT_EQ(middle_->get_size(), (vec2i{300, 120}));
    EXPECT_FALSE(top_->is_maximized());  // the outermost container's state

    event rename(type_id::widget, 2);
    rename.event_type = event_kind::text_changed;
    rename.s_value = "renamed";
    middle_->process_event(rename);
    EXPECT_EQ(middle_->get_label(), "renamed");

    event other(type_id::widget, 1);
    other.event_type = event_kind::closed;
    middle_->process_event(other);  // not its id
    EXPECT_TRUE(middle_->is_visible());
    // The order matters: restored has to undo minimised, and closed comes last and hides the
    // widget without deleting it.
    for (const int kind : {event_kind::minimised, event_kind::restored, event_kind::closed}) {
        event e(type_id::widget, 2);
        e.event_type = kind;
        middle_->process_event(e);
    }
    EXPECT_FALSE(middle_->is_minimized());
    EXPECT_FALSE(middle_->is_visible());
}

// Converting a NaN or a value outside the range of int is undefined, so the check has to come
// before the conversion. 2147483648 is one past the largest int. One bad side refuses the whole
// event, so the good 50 is not applied either.
TEST_F(container_test, a_replayed_size_that_is_no_int_is_refused_with_a_warning) {
    middle_->set_size(200, 100);
    const double nan = std::numeric_limits<double>::quiet_NaN(), huge = 1e300;
    const double sizes[][2] = {{nan, 50}, {50, nan}, {huge, 50}, {50, -huge}, {-3e9, 50}, {50, 2147483648.0}};
    for (const auto& size : sizes) {
        // Made anew for each pair, so that a warning from an earlier one cannot satisfy the check
        // below.
        const kelm::test::log_capture log;
        event resize(type_id::widget, 2);
        resize.event_type = event_kind::resized;
        resize.a_data = size[0];
        resize.b_data = size[1];
        middle_->process_event(resize);
        EXPECT_EQ(middle_->get_size(), (vec2i{200, 100})) << size[0] << " x " << size[1];
        EXPECT_TRUE(log.contains("refused", kelm::log_level_warning)) << size[0] << " x " << size[1];
    }
    event largest(type_id::widget, 2);
    largest.event_type = event_kind::resized;
    // The largest int passes the check and is then cut to the maximum width like an ordinary size.
    largest.a_data = 2147483647.0;
    largest.b_data = 50;
    middle_->process_event(largest);
    EXPECT_EQ(middle_->get_size(), (vec2i{middle_->get_max_size().x, 50}));
}

// With false the whole subtree is searched and both items with id 3 get the label; with true only
// direct children count. The result tells whether an item was found.
TEST_F(container_test, labels_set_by_id) {
    auto* twin = new test_item("twin", 3);
    top_->insert_item(twin);
    EXPECT_TRUE(top_->set_item_label(3, "both", false));
    EXPECT_EQ(leaf_->get_label(), "both");
    EXPECT_EQ(twin->get_label(), "both");
    EXPECT_FALSE(top_->set_item_label(99, "none", false));
    EXPECT_TRUE(top_->set_item_label(4, "direct", true));
    EXPECT_EQ(sibling_->get_label(), "direct");
    EXPECT_FALSE(middle_->set_item_label(4, "not a child", true));
}

// The second argument passes the string id down the tree, the third allows replacing one that is
// already set. Without it the sibling keeps its own, and so does the top on the second call.
TEST_F(container_test, string_ids_pass_down_without_overwriting_unless_asked) {
    sibling_->set_str_id("own");
    top_->set_str_id("group", true, false);
    EXPECT_EQ(top_->get_str_id(), "group");
    EXPECT_EQ(middle_->get_str_id(), "group");
    EXPECT_EQ(leaf_->get_str_id(), "group");
    EXPECT_EQ(sibling_->get_str_id(), "own");
    top_->set_str_id("again", true, false);  // kept: it has one
    EXPECT_EQ(top_->get_str_id(), "group");
    top_->set_str_id("forced", true, true);
    EXPECT_EQ(sibling_->get_str_id(), "forced");
}

// The scroll slider was never inserted as a child, yet it counts as part of its container.
TEST_F(container_test, contains_item_covers_the_subtree_and_the_scroll_sliders) {
    EXPECT_TRUE(top_->contains_item(top_.get()));
    EXPECT_TRUE(top_->contains_item(leaf_));
    EXPECT_FALSE(middle_->contains_item(sibling_));
    top_->set_scroll_policy(scroll_always, scroll_never);
    EXPECT_TRUE(top_->contains_item(top_->get_horizontal_scroll_slider()));
    EXPECT_FALSE(top_->contains_item(nullptr));
}

TEST_F(container_test, children_enabled_visible_and_in_workspace) {
    top_->set_children_visible(false);
    EXPECT_FALSE(middle_->is_visible());
    EXPECT_FALSE(sibling_->is_visible());
    top_->set_children_enabled(false);
    EXPECT_FALSE(sibling_->is_enabled());
    // This flag reaches the leaf two levels down, not just the direct children.
    top_->set_in_workspace(false);
    EXPECT_FALSE(leaf_->is_in_workspace());
}

}  // namespace
}  // namespace kelm::velg::test
