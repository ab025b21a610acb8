// Which item lies under a point: nesting, scrolling, edges, title bars and the options.

#include <gtest/gtest.h>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Builds small trees of widgets and plain items and asks the outermost container which item lies
// at a point. The helpers size and place a child, hand it to its parent with insert_item and
// return a raw pointer, which the tests compare with the answer and never delete. Insertion order
// matters, since a later sibling lies on top. Child positions are relative to the parent, while
// the queried points count from the top container's corner.
class hit_test : public velg_test {
protected:
    static test_item* at(container& parent, vec2i position, vec2i size, int id) {
        auto* child = new test_item("", id);
        child->set_size(size.x, size.y);
        child->set_position(position.x, position.y);
        parent.insert_item(child);
        return child;
    }
    // The panel has no title bar, so its whole area can answer for itself or its children.
    static widget* panel_at(container& parent, vec2i position, vec2i size, int id) {
        auto* inner = new widget("", id, true, false, true, {0, 0});
        inner->set_size(size.x, size.y);
        inner->set_position(position.x, position.y);
        parent.insert_item(inner);
        return inner;
    }
};

TEST_F(hit_test, nested_containers_answer_with_the_deepest_item) {
    widget top("top", 1, true, true, false, {0, 0});
    top.set_size(300, 300);
    widget* inner = panel_at(top, {50, 50}, {100, 100}, 2);
    test_item* leaf = at(*inner, {10, 10}, {20, 20}, 3);

    // The leaf covers 60 to 79 both ways, so 65 is inside it; the options stop the search at the
    // panel instead.
    EXPECT_EQ(top.get_item_at({65, 65}, {}), leaf);
    EXPECT_EQ(top.get_item_at({65, 65}, {.descend = false}), inner);
    EXPECT_EQ(top.get_item_at({65, 65}, {.containers_only = true}), inner);
    // Inside the panel (50 to 149) but past the leaf, so the panel itself answers.
    EXPECT_EQ(top.get_item_at({100, 100}, {}), inner);
    EXPECT_EQ(top.get_item_at({200, 200}, {}), &top);
    EXPECT_EQ(top.get_item_at({5, 5}, {}), &top);  // the title bar
    EXPECT_EQ(top.get_item_at({301, 5}, {}), nullptr);
    EXPECT_EQ(top.get_item_at({300, 300}, {}), nullptr);  // in the bounds, not inside the item
    EXPECT_EQ(leaf->get_absolute_position(), (vec2i{60, 60}));
    EXPECT_EQ(leaf->get_top_container(), &top);
}

// The bounds test counts the right and bottom edges in, the item's own test does not: a point on
// a child's far edge falls through to what lies under it.
TEST_F(hit_test, a_point_on_a_childs_right_or_bottom_edge_does_not_hit_it) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    test_item* child = at(top, {10, 10}, {20, 20}, 2);
    // At 10 with size 20 the child owns pixels 10 to 29; 30 is already its far edge.
    EXPECT_EQ(top.get_item_at({10, 10}, {}), child);
    EXPECT_EQ(top.get_item_at({29, 29}, {}), child);
    EXPECT_EQ(top.get_item_at({30, 15}, {}), &top);
    EXPECT_EQ(top.get_item_at({15, 30}, {}), &top);
}

TEST_F(hit_test, later_children_win_and_hidden_ones_are_passed_over) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    // The two overlap from 30 to 49, so 35 and 49 are inside both and order alone decides.
    test_item* under = at(top, {10, 10}, {40, 40}, 2);
    test_item* over = at(top, {30, 30}, {40, 40}, 3);
    EXPECT_EQ(top.get_item_at({35, 35}, {}), over);
    EXPECT_EQ(top.get_item_at({49, 49}, {}), over);
    over->set_visible(false);
    EXPECT_EQ(top.get_item_at({35, 35}, {}), under);
    over->set_accept_all_buttons(false);
    // Shown again first, so that only the button option can rule it out below.
    over->set_visible(true);
    EXPECT_EQ(top.get_item_at({35, 35}, {.accept_all_buttons_only = true}), under);
}

TEST_F(hit_test, a_scrolled_container_maps_points_to_what_is_drawn_there) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    top.set_layout_mode(layout_vertical);
    std::vector<test_item*> rows;
    for (int n = 0; n < 10; ++n) {
        auto* row = new test_item("", 10 + n);
        row->set_size(60, 30);
        top.insert_item(row);
        rows.push_back(row);
    }
    // Ten rows of 30 need at least 300 pixels of the 100 there are.
    ASSERT_TRUE(top.is_v_scrolling());
    EXPECT_EQ(top.get_item_at({30, 10}, {}), rows[0]);
    top.get_vertical_scroll_slider()->set_value(1.0);  // the end of the content
    top.compute_scroll_offsets();
    // At the end, the content moves up by what does not fit: 300 high would give 200, drawing a
    // row at 270 at 70. get_position stays unscrolled.
    const int shift = top.get_content_size().y - 100;
    const vec2i drawn = rows[9]->get_absolute_position();
    EXPECT_EQ(drawn.y, rows[9]->get_position().y - shift);
    EXPECT_EQ(top.get_item_at({drawn.x + 1, drawn.y + 1}, {}), rows[9]);
    const slider* bar = top.get_vertical_scroll_slider();
    EXPECT_EQ(top.get_item_at({bar->get_position().x + 1, 50}, {}), bar);
    // The slider is no container, so the search falls back to its owner.
    EXPECT_EQ(top.get_item_at({bar->get_position().x + 1, 50}, {.containers_only = true}), &top);
}

TEST_F(hit_test, a_container_nested_in_a_scrolled_one_is_hit_where_it_is_drawn) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    widget* inner = panel_at(top, {10, 200}, {60, 60}, 2);
    test_item* leaf = at(*inner, {5, 5}, {20, 20}, 3);
    ASSERT_TRUE(top.is_v_scrolling());
    // The panel starts at 200, below the visible 100, until the scroll.
    EXPECT_EQ(top.get_item_at({20, 20}, {}), &top);
    top.set_scroll_position(1.0);
    const vec2i drawn = leaf->get_absolute_position();
    // The points below derive from this position, so the leaf must have scrolled into view.
    ASSERT_GE(drawn.y, 0);
    ASSERT_LT(drawn.y, 100);
    EXPECT_EQ(top.get_item_at({drawn.x + 2, drawn.y + 2}, {}), leaf);
    // 30 is past the leaf's 20 pixels, yet only 35 into the 60 wide panel.
    EXPECT_EQ(top.get_item_at({drawn.x + 30, drawn.y + 30}, {}), inner);
}

TEST_F(hit_test, a_minimised_container_is_hit_only_in_its_title_bar) {
    widget top("title", 1, true, true, false, {0, 0});
    top.set_size(200, 200);
    top.minimize();
    EXPECT_EQ(top.get_item_at({10, 5}, {}), &top);
    // Within the full height of 200, but the minimised body no longer answers.
    EXPECT_EQ(top.get_item_at({10, 50}, {}), nullptr);
}

TEST_F(hit_test, the_resize_grip_belongs_to_the_container) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    // Covers 80 to 99, reaching the corner where the grip appears, so both compete for 95.
    test_item* corner = at(top, {80, 80}, {20, 20}, 2);
    EXPECT_EQ(top.get_item_at({95, 95}, {}), corner);
    top.set_resizable(true);
    EXPECT_EQ(top.get_item_at({95, 95}, {}), &top);
}

TEST_F(hit_test, hidden_or_disabled_containers_answer_nothing) {
    widget top("", 1, true, false, true, {0, 0});
    top.set_size(100, 100);
    top.set_enabled(false);
    EXPECT_EQ(top.get_item_at({5, 5}, {}), nullptr);
    // Enabled again, so that hiding alone explains the second null.
    top.set_enabled(true);
    top.hide();
    EXPECT_EQ(top.get_item_at({5, 5}, {}), nullptr);
}

}  // namespace
}  // namespace kelm::velg::test
