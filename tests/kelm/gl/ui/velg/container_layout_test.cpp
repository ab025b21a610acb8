// The container's size and layout pass: content sizes per layout mode, automatic size, scroll
// sliders, anchored children, the title text and the drawing area of a GL widget.

#include <gtest/gtest.h>

#include <limits>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

// The expected numbers rest on defaults that panel() leaves alone: a margin of 2, a spacing of 2
// and horizontal centring. Inserting, hiding or realigning a child lays the box out at once, so
// positions are read straight afterwards.
class layout_test : public velg_test {
protected:
    // No title bar, fixed: no buttons, no minimum beyond one scroll bar.
    static std::unique_ptr<widget> panel() {
        return std::make_unique<widget>("panel", 1, true, false, true, vec2i{0, 0});
    }
    // Size and placement are set before the insertion, so the layout run that it starts already
    // sees the final values.
    static test_item* sized(container& parent, int w, int h, int placement = placement_layout) {
        auto* child = new test_item("", invalid_id);
        child->set_size(w, h);
        child->set_placement(placement);
        parent.insert_item(child);
        return child;
    }
};

// The widest child sets the width, 30 plus two margins of 2. The narrow one is centred on the full
// width: (34 - 10) / 2 = 12.
TEST_F(layout_test, vertical_stack) {
    auto box = panel();
    test_item* a = sized(*box, 30, 20);
    test_item* b = sized(*box, 10, 20);
    test_item* c = sized(*box, 30, 20);
    EXPECT_EQ(box->get_content_size(), (vec2i{34, 2 + 60 + 4 + 2}));
    EXPECT_EQ(box->get_size(), (vec2i{34, 68}));
    EXPECT_EQ(a->get_position(), (vec2i{2, 2}));
    EXPECT_EQ(b->get_position(), (vec2i{12, 24}));  // centred
    EXPECT_EQ(c->get_position(), (vec2i{2, 46}));

    // The first argument aligns horizontally: 2 pushes the child to the right margin, 34 - 2 - 10
    // = 22, and 1 to the left one.
    box->set_child_alignment(2, 1);
    EXPECT_EQ(b->get_position(), (vec2i{22, 24}));
    box->set_child_alignment(1, 1);
    EXPECT_EQ(b->get_position(), (vec2i{2, 24}));

    b->set_visible(false);  // hidden children take no room
    EXPECT_EQ(box->get_content_size().y, 2 + 40 + 2 + 2);
}

// Centring alone would give (50 - 200) / 2 = -75. Scroll offsets only move children further left,
// so the cut-off left part could not be reached.
TEST_F(layout_test, a_wide_child_is_never_placed_left_of_the_margin) {
    auto box = panel();
    box->set_size(50, 100);
    test_item* wide = sized(*box, 200, 20);
    EXPECT_EQ(wide->get_position().x, 2);
}

// Widths add up here while the tallest child sets the height; the shorter one starts at the top
// margin instead of being centred.
TEST_F(layout_test, horizontal_row) {
    auto box = panel();
    box->set_layout_mode(layout_horizontal);
    test_item* a = sized(*box, 30, 20);
    test_item* b = sized(*box, 40, 10);
    EXPECT_EQ(box->get_content_size(), (vec2i{2 + 30 + 2 + 40 + 2, 2 + 20 + 2}));
    EXPECT_EQ(a->get_position(), (vec2i{2, 2}));
    EXPECT_EQ(b->get_position(), (vec2i{34, 2}));
}

// The cell pitch is the cell size plus the spacing, 32 by 12: cell 2 closes the first row at x = 2
// + 2 * 32, cell 3 opens the next at y = 2 + 12, and cell 6 stands alone in the third.
TEST_F(layout_test, grid_fills_rows_of_equal_cells) {
    auto box = panel();
    box->set_layout_mode(layout_grid);
    box->set_size(100, 200);
    std::vector<test_item*> cells;
    for (int n = 0; n < 7; ++n) cells.push_back(sized(*box, 30, 10));
    // W = 100 - 4 = 96: three cells of 30 and two gaps of 2 fit.
    EXPECT_EQ(cells[2]->get_position(), (vec2i{66, 2}));
    EXPECT_EQ(cells[3]->get_position(), (vec2i{2, 14}));
    EXPECT_EQ(cells[6]->get_position(), (vec2i{2, 26}));
    EXPECT_EQ(cells[6]->get_placement(), placement_layout);
    EXPECT_EQ(box->get_content_size(), (vec2i{100, 200}));  // fixed size: at least the size

    // Without a fixed size the maximum width decides the columns: three cells need 98 with the
    // margins, a fourth would need 130. The height is the 38 of margins, rows and gaps plus a
    // further 2.
    auto automatic = panel();
    automatic->set_layout_mode(layout_grid);
    automatic->set_max_width(100);
    for (int n = 0; n < 7; ++n) sized(*automatic, 30, 10);
    const int needed_height = 2 * 2 + 3 * 10 + 2 * 2;
    EXPECT_EQ(automatic->get_content_size(), (vec2i{3 * 30 + 2 * 2 + 2 + 2, needed_height + 2}));
}

// A negative spacing is left out of the column count but still used for the positions. The column
// pitch is 30 - 10 = 20; the row pitch is 10 - 10 = 0, which puts the second row on top of the
// first. With the overlap counted, four cells would take only 90.
TEST_F(layout_test, grid_columns_never_grow_for_a_negative_spacing) {
    auto box = panel();
    box->set_layout_mode(layout_grid);
    box->set_spacing(-10);
    box->set_size(100, 200);
    std::vector<test_item*> cells;
    for (int n = 0; n < 7; ++n) cells.push_back(sized(*box, 30, 10));
    // W = 96 holds 96 / 30 = 3 cells; the overlap of the gaps would make room for a fourth.
    EXPECT_EQ(cells[2]->get_position(), (vec2i{2 + 2 * 20, 2}));
    EXPECT_EQ(cells[3]->get_position(), (vec2i{2, 2}));
}

TEST_F(layout_test, a_grid_without_children_in_its_layout_places_nothing) {
    auto box = panel();
    box->set_layout_mode(layout_grid);
    EXPECT_EQ(box->get_content_size(), (vec2i{2, 2}));  // and no division by an empty row
    test_item* anchored = sized(*box, 30, 10, placement_absolute);
    anchored->set_position(40, 5);
    box->update_size();
    // Inserted visible and then hidden, so the grid has a layout child but no cell to count
    // columns from.
    sized(*box, 20, 10)->set_visible(false);
    // Only the absolute child's extent: an empty grid changes nothing, as an unknown mode.
    EXPECT_EQ(box->get_content_size(), (vec2i{70, 15}));
    EXPECT_EQ(anchored->get_position(), (vec2i{40, 5}));
}

// A bar is as thick as its skin image is high, 12 of 40 x 12; for the vertical bar that becomes
// the width. With no image size set it is 16.
TEST_F(layout_test, scroll_bars_take_their_thickness_from_the_skin) {
    auto unskinned = panel();
    unskinned->set_size(100, 100);
    unskinned->set_scroll_policy(scroll_always, scroll_always);
    EXPECT_EQ(unskinned->get_horizontal_scroll_slider()->get_height(), 16);
    EXPECT_EQ(unskinned->get_vertical_scroll_slider()->get_width(), 16);

    metrics_->set_skin_image_size(skin_scroll_bar, 1, {40, 12});
    auto skinned = panel();
    skinned->set_size(100, 100);
    skinned->set_scroll_policy(scroll_always, scroll_always);
    EXPECT_EQ(skinned->get_horizontal_scroll_slider()->get_height(), 12);
    EXPECT_EQ(skinned->get_vertical_scroll_slider()->get_width(), 12);
    EXPECT_EQ(skinned->get_vertical_scroll_slider()->get_position().x, 100 - 12);

    metrics_->set_skin_image_size(skin_slider, 1, {40, 10});
    slider plain("", invalid_id, 0.0, 0.0, 1.0);
    plain.set_size(80, 30);
    // Choosing the skin replaces the height of 30 set before; the image height of 10 is then
    // raised to the minimum.
    plain.set_skin_type(skin_slider);
    EXPECT_EQ(plain.get_size(), (vec2i{80, 14}));  // at least 14 for the plain slider
}

// Anchors work on the area inside the margins, here 180 by 80 from (10, 10). The centred child
// gets x = 180 / 2 - 25 + 10 = 75. The placement value 11 matches no anchor and falls back to the
// area's top left corner.
TEST_F(layout_test, anchored_children) {
    auto box = panel();
    box->set_margin(10);
    box->set_size(200, 100);
    test_item* centre = sized(*box, 50, 20, placement_centre);
    test_item* corner = sized(*box, 50, 20, placement_bottom_right);
    test_item* beyond = sized(*box, 50, 20, 11);
    EXPECT_EQ(centre->get_position(), (vec2i{75, 40}));
    EXPECT_EQ(corner->get_position(), (vec2i{200 - 10 - 50, 100 - 10 - 20}));
    EXPECT_EQ(beyond->get_position(), (vec2i{10, 10}));

    // The vertical bar narrows that area by its 12 pixels plus 2, so the centred child moves to
    // 166 / 2 - 25 + 10 = 68.
    box->set_scroll_bar_size(12);
    box->set_scroll_policy(scroll_never, scroll_always);
    EXPECT_EQ(centre->get_position().x, (200 - 10 - 10 - 14) / 2 - 25 + 10);
}

// The child's far corner plus a margin of 2 sets the content size; the position set by hand is
// kept.
TEST_F(layout_test, absolute_children_extend_the_content) {
    auto box = panel();
    auto* placed = new test_item("", invalid_id);
    placed->set_size(20, 10);
    placed->set_position(100, 50);
    box->insert_item(placed);
    EXPECT_EQ(box->get_content_size(), (vec2i{120 + 2, 60 + 2}));
    EXPECT_EQ(placed->get_position(), (vec2i{100, 50}));
}

TEST_F(layout_test, scroll_sliders_by_policy) {
    auto fits = panel();
    fits->set_size(200, 200);
    sized(*fits, 50, 50);
    EXPECT_FALSE(fits->is_h_scrolling());
    EXPECT_FALSE(fits->is_v_scrolling());
    fits->set_scroll_policy(scroll_always, scroll_when_needed);
    ASSERT_TRUE(fits->is_h_scrolling());
    const slider* bar = fits->get_horizontal_scroll_slider();
    EXPECT_EQ(bar->get_position(), (vec2i{2, 200 - bar->get_height()}));
    EXPECT_EQ(bar->get_width(), 200 - 4);
    EXPECT_EQ(bar->get_max_value(), 1.0);

    auto overflows = panel();
    overflows->set_size(100, 100);
    // The resize grip takes a 16 pixel corner, which leaves the bar 80 high. The bar's width
    // brings up no horizontal bar, since the child's 50 and the margins still fit beside it.
    overflows->set_resizable(true);
    sized(*overflows, 50, 300);
    ASSERT_TRUE(overflows->is_v_scrolling());
    EXPECT_FALSE(overflows->is_h_scrolling());
    const slider* v_bar = overflows->get_vertical_scroll_slider();
    EXPECT_TRUE(v_bar->is_vertical());
    EXPECT_EQ(v_bar->get_height(), 100 - 16 - 4);  // the grip's corner stays free
    EXPECT_EQ(v_bar->get_position(), (vec2i{100 - 16, 2}));

    auto never = panel();
    never->set_size(100, 100);
    never->set_scroll_policy(scroll_never, scroll_never);
    sized(*never, 500, 500);
    EXPECT_FALSE(never->is_h_scrolling() || never->is_v_scrolling());
}

// The content is 300 plus two margins, so 204 pixels are hidden and half of them move the child to
// -102. compute_scroll_offsets() turns the slider's value into child offsets and therefore comes
// after set_value().
TEST_F(layout_test, scrolling_offsets_every_child) {
    auto box = panel();
    box->set_size(100, 100);
    test_item* child = sized(*box, 50, 300);
    const int overflow = box->get_content_size().y - 100;
    box->get_vertical_scroll_slider()->set_value(0.5);
    box->compute_scroll_offsets();
    EXPECT_EQ(child->get_scroll_offset(), (vec2i{0, -overflow / 2}));
}

// Adding margins, spacing and sizes near the int limit would overflow, which is undefined for
// signed integers, so the sums must stop at the largest int.
TEST_F(layout_test, children_as_large_as_an_int_holds_saturate_the_content_size) {
    constexpr int most = std::numeric_limits<int>::max();
    for (const int mode : {layout_vertical, layout_horizontal, layout_grid}) {
        SCOPED_TRACE(mode);
        auto box = panel();
        box->set_layout_mode(mode);
        box->set_spacing(most);
        sized(*box, most, most);
        sized(*box, most, most);
        sized(*box, 10, 10, placement_absolute)->set_position(most, most);
        EXPECT_EQ(box->get_content_size(), (vec2i{most, most}));
    }
}

// The child and the margins make 404, so the ratio is 304 / 404. It depends on the bar: the
// clipped box hides as much but has no bar and reports 0.
TEST_F(layout_test, the_horizontal_scroll_ratio_is_the_hidden_share_of_the_content_width) {
    auto wide = panel();
    wide->set_size(100, 100);
    wide->set_scroll_policy(scroll_when_needed, scroll_never);
    sized(*wide, 400, 20);
    ASSERT_TRUE(wide->is_h_scrolling());
    const int content = wide->get_content_size().x;
    EXPECT_DOUBLE_EQ(wide->get_h_scroll_ratio(), static_cast<double>(content - 100) / content);

    auto fits = panel();
    fits->set_size(500, 100);
    fits->set_scroll_policy(scroll_always, scroll_never);  // a bar, but nothing hidden
    sized(*fits, 400, 20);
    ASSERT_TRUE(fits->is_h_scrolling());
    EXPECT_EQ(fits->get_h_scroll_ratio(), 0.0);

    auto clipped = panel();
    clipped->set_size(100, 100);
    clipped->set_scroll_policy(scroll_never, scroll_never);
    sized(*clipped, 400, 20);
    EXPECT_EQ(clipped->get_h_scroll_ratio(), 0.0);
}

// Unlike a value set on the slider itself, set_scroll_position() is followed by no
// compute_scroll_offsets() call: it moves the children too.
TEST_F(layout_test, scroll_position_is_limited_to_the_slider_range) {
    auto box = panel();
    box->set_size(100, 100);
    test_item* child = sized(*box, 50, 300);
    const int overflow = box->get_content_size().y - 100;
    box->set_scroll_position(2.0);
    EXPECT_EQ(box->get_vertical_scroll_slider()->get_value(), 1.0);
    EXPECT_EQ(child->get_scroll_offset().y, -overflow);
    EXPECT_EQ(box->get_vertical_scroll_offset(), -overflow);
    box->set_scroll_position(-1.0);
    EXPECT_EQ(box->get_vertical_scroll_offset(), 0);

    auto flat = panel();
    flat->set_scroll_position(0.5);  // no slider in use: nothing
    EXPECT_EQ(flat->get_vertical_scroll_offset(), 0);
    EXPECT_EQ(flat->get_scrollable_parent(), nullptr);
    box->insert_item(flat.release());
    EXPECT_EQ(static_cast<container*>(box->get_items().back())->get_scrollable_parent(), box.get());
}

// With margin and spacing at 0, row n starts at n * 20. Row 15 lies far below the view, yet one
// call moves only 20 pixels, so reaching it takes repeated calls. The view then spans 20 to 120:
// row 2 is inside, row 0 ends at its upper edge and pulls it back. A null container is accepted.
TEST_F(layout_test, ensure_row_visible_moves_one_row_pitch_at_a_time) {
    auto list = panel();
    list->set_size(100, 100);
    list->set_margin(0);
    list->set_spacing(0);
    for (int n = 0; n < 20; ++n) sized(*list, 50, 20);  // content 400, view 100
    container::ensure_row_visible(list.get(), 15, 20, 0);
    EXPECT_EQ(list->get_vertical_scroll_offset(), -20);
    container::ensure_row_visible(list.get(), 2, 20, 0);  // in view: nothing
    EXPECT_EQ(list->get_vertical_scroll_offset(), -20);
    container::ensure_row_visible(list.get(), 0, 20, 0);  // above the view
    EXPECT_EQ(list->get_vertical_scroll_offset(), 0);
    container::ensure_row_visible(nullptr, 0, 20, 0);
}

TEST_F(layout_test, folding_hides_and_shows_the_fold_items) {
    auto outer = panel();
    auto* inner = new widget("", 2, true, false, true, {0, 0});
    outer->insert_item(inner);
    test_item* fold_item = sized(*inner, 50, 200);
    inner->set_foldable(true);
    // Toggling with nothing to fold clears the foldable flag, so it has to be set again before the
    // items are given.
    inner->toggle_folded();  // no fold items: no longer foldable
    EXPECT_FALSE(inner->is_foldable());
    inner->set_foldable(true);
    inner->set_fold_items({fold_item});
    const int unfolded_height = outer->get_height();
    inner->toggle_folded();
    EXPECT_TRUE(inner->is_folded());
    EXPECT_FALSE(fold_item->is_visible());
    EXPECT_LT(outer->get_height(), unfolded_height);
    inner->toggle_folded();
    EXPECT_TRUE(fold_item->is_visible());
    EXPECT_EQ(outer->get_height(), unfolded_height);
}

// The walk skips the automatic widget, whose size follows from its children, but still goes
// through it to the nested fixed one. A size that was not saved tests as false.
TEST_F(layout_test, child_sizes_are_saved_for_fixed_size_containers_only) {
    auto outer = panel();
    auto* fixed = new widget("", 2, true, false, true, {0, 0});
    auto* automatic = new widget("", 3, true, false, true, {0, 0});
    auto* nested = new widget("", 4, true, false, true, {0, 0});
    fixed->set_size(70, 40);
    nested->set_size(30, 30);
    automatic->insert_item(nested);
    outer->insert_item(fixed);
    outer->insert_item(automatic);
    outer->store_child_sizes();
    EXPECT_EQ(fixed->get_saved_size(), (vec2i{70, 40}));
    EXPECT_EQ(fixed->get_saved_content_size(), fixed->get_content_size());
    EXPECT_FALSE(automatic->get_saved_size());
    EXPECT_EQ(nested->get_saved_size(), (vec2i{30, 30}));
}

// The content wants 204 in height, the maximum cuts that to 150, and the overflow brings up the
// vertical bar. The width then grows by the bar's 16 plus 2, giving 62.
TEST_F(layout_test, automatic_size_stops_at_the_maximum) {
    auto box = panel();
    box->set_max_size(100, 150);
    sized(*box, 40, 200);
    EXPECT_EQ(box->get_size().y, 150);
    EXPECT_TRUE(box->is_v_scrolling());
    EXPECT_EQ(box->get_size().x, 44 + 18);
}

TEST_F(layout_test, menu_bar_sits_under_the_title_bar) {
    auto box = std::make_unique<widget>("window", 1, true, true, true, vec2i{0, 0});
    auto bar = std::make_shared<menu>("menu", 2);
    sized(*bar, 60, 20);
    box->set_menu(bar);
    EXPECT_EQ(bar->get_height(), 2 + 20 + 2);
    test_item* child = sized(*box, 30, 10);
    EXPECT_EQ(bar->get_parent(), box.get());
    EXPECT_EQ(bar->get_position(), (vec2i{0, default_item_height}));
    EXPECT_EQ(bar->get_width(), box->get_width());
    EXPECT_EQ(child->get_position().y, default_item_height + bar->get_height() + 4 + 2);
    box->set_menu(nullptr);
    EXPECT_EQ(bar->get_parent(), nullptr);  // a replaced bar no longer points to its old container

    auto kept = std::make_shared<menu>("kept", 3);
    // The menu is shared and can outlive its container, so destroying the container has to clear
    // the parent pointer, which would dangle otherwise.
    box->set_menu(kept);
    box.reset();
    EXPECT_EQ(kept->get_parent(), nullptr);
}

// With characters 7 pixels wide the full text needs 70 and the dots 21. A room of 20 is too small
// even for the dots, 27 is one short of "a...", and 42 fits "abc..." exactly.
TEST_F(layout_test, title_text_is_fitted_between_the_buttons) {
    // Close and minimise buttons, 16 each, and 10 pixels: 42 pixels are not for the text.
    struct case_t {
        int room;
        const char* shown;
    };
    for (const case_t& c : {case_t{200, "abcdefghij"}, case_t{20, ""}, case_t{27, "..."}, case_t{42, "abc..."}}) {
        widget window("abcdefghij", 1, true, true, false, {0, 0});
        // The default minimum covers the whole title, at least 70 + 40 pixels, and would widen the
        // narrow windows past the size asked for.
        window.set_min_size(0, 0);
        window.set_size(c.room + 42, 100);
        EXPECT_EQ(window.get_display_label(), c.shown) << "room " << c.room;
    }
    widget untitled("abcdefghij", 1, true, false, false, {0, 0});
    EXPECT_EQ(untitled.get_display_label(), "");
    EXPECT_EQ(untitled.get_title_bar_size(), (vec2i{0, 0}));
}

TEST_F(layout_test, a_loaded_title_icon_widens_the_title_and_narrows_its_text) {
    widget window("abcdefghij", 1, true, true, false, {0, 0});
    window.set_min_size(0, 0);
    // This leaves exactly the 70 pixels that ten characters need. Once the icon takes 18 of them,
    // seven characters, 49 pixels, still fit.
    window.set_size(42 + 70, 100);
    EXPECT_EQ(window.get_display_label(), "abcdefghij");
    // The fake back end counts any texture as loaded; the address stands for one.
    int icon_storage = 0;
    // The deleter does nothing because the address belongs to a local int, which must not be
    // deleted.
    window.set_title_icon(std::shared_ptr<gl::texture>(static_cast<gl::texture*>(static_cast<void*>(&icon_storage)),
                                                       [](gl::texture*) {}));
    EXPECT_EQ(window.get_display_label(), "abcd...");  // 70 - (13 + 5) = 52 pixels for the text
    widget titled("abcdefghij", 2, true, true, false, {0, 0});
    titled.set_title_icon(window.get_title_icon());
    titled.compute_title_width();
    EXPECT_EQ(titled.get_title_bar_size().x, titled.get_label_size().x + 40 + 13 + 5);
}

// With title bar and margins the height is 200 - 16 - 2 * 3 = 178. In a plain widget the 500 x 400
// child would bring up scroll bars; here it changes nothing.
TEST_F(layout_test, a_gl_widgets_content_is_its_drawing_area_inside_the_margins_below_the_title_bar) {
    const struct {
        bool titled;
        int margin;
        vec2i content;
    } cases[] = {{false, 2, {296, 196}}, {true, 0, {300, 200 - default_item_height}}, {true, 3, {294, 178}}};
    for (const auto& c : cases) {
        widget_gl view("view", 1, true, c.titled, true, {0, 0});
        view.set_size(300, 200);
        sized(view, 500, 400);  // children are never placed, nor scrolled to
        view.set_margin(c.margin);
        EXPECT_EQ(view.get_content_size(), c.content) << c.titled << " " << c.margin;
        EXPECT_EQ(view.get_size(), (vec2i{300, 200}));
        EXPECT_FALSE(view.is_h_scrolling() || view.is_v_scrolling());
    }
}

// The constructor alone sets this minimum: the title bar plus room for one scroll bar of 16 below
// it. The width is checked as a lower bound only.
TEST_F(layout_test, widget_minimum_is_its_title_bar) {
    const widget window("abcd", 1, true, true, false, {0, 0});
    EXPECT_EQ(window.get_title_bar_size().y, default_item_height);
    EXPECT_GE(window.get_min_size().x, 4 * char_width + 40);
    EXPECT_EQ(window.get_min_size().y, default_item_height + 16);
}

}  // namespace
}  // namespace kelm::velg::test
