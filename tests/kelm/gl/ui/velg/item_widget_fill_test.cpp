// The vertices and draw ranges each item widget class fills for its drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/skin.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Opens the interaction state of a widget class to the test.
template <typename widget_class>
class poked : public widget_class {
public:
    using widget_class::widget_class;
    using widget_class::automatic_colors_;
    using widget_class::drag_over_;
    using widget_class::focused_;
    using widget_class::hovered_;
    using widget_class::pressed_;
};

// Adds editing_ on top of poked because that member belongs to label: naming it in the shared
// template would stop the template from compiling for widget classes without it.
class poked_label : public poked<label> {
public:
    using poked<label>::poked;
    using label::editing_;
};

// x, y of `count` vertices from `first`.
template <typename vertex>
std::vector<float> positions(const vertex_list<vertex>& list, int first, int count) {
    // The pairs go into one flat list so that a whole shape compares in a single EXPECT_EQ. From
    // vertex 4 with count 2 the result is {x4, y4, x5, y5}. The comparison is exact, with no
    // tolerance, so expected values have to be ones a float holds exactly, such as 23.5.
    std::vector<float> xy;
    for (int i = first; i < first + count; ++i) xy.insert(xy.end(), {list[i].x, list[i].y});
    return xy;
}

// The four corners of a strip over (x1, y1)-(x2, y2).
std::vector<float> strip(float x1, float y1, float x2, float y2) {
    // Corners run column by column, top before bottom, which is the order a triangle strip needs
    // to cover the rectangle. With y growing downwards, strip(5, 6, 105, 26) is top left (5, 6),
    // bottom left (5, 26), top right (105, 6), bottom right (105, 26). Shapes filled in another
    // corner order can't use this helper and are written out in their tests.
    return {x1, y1, x1, y2, x2, y1, x2, y2};
}

// Eight vertices: the outer quad at 0 to 3, then the same quad moved in by one pixel on each side
// at 4 to 7. For frame(5, 6, 100, 20) the outer quad ends at (105, 26) and the inner one spans (6,
// 7) to (104, 25).
std::vector<float> frame(float x, float y, float w, float h) {
    std::vector<float> both = strip(x, y, x + w, y + h);
    const std::vector<float> inset = strip(x + 1, y + 1, x + w - 1, y + h - 1);
    both.insert(both.end(), inset.begin(), inset.end());
    return both;
}

vertex_color color_of(const vertex_c4f_v2f& v) {
    return {v.r, v.g, v.b, v.a};
}

// Colours get a small tolerance, unlike positions, because their alpha is a product of several
// factors and may round differently in float and double.
void expect_color(const vertex_list<vertex_c4f_v2f>& list, int first, int count, const vertex_color& color) {
    for (int i = first; i < first + count; ++i)
        for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(color_of(list[i])[c], color[c], 1e-6) << "vertex " << i;
}

using ranges = std::vector<draw_range>;
// A draw range reads as first vertex, vertex count, primitive. {4, 4, strip_mode} therefore draws
// the inner quad of a frame and leaves the outer one out.
constexpr int strip_mode = primitive_triangle_strip;

class item_widget_fill_test : public velg_test {};

TEST_F(item_widget_fill_test, button_looks_by_skin_type) {
    ui().get_skin().set_texture(std::make_unique<fixed_image>(vec2i{40, 20}), 1, 1, 0);
    poked<button> b("b", 1);
    b.set_size(100, 20);
    b.draw({5, 6}, 1);
    // Three slices: 10-pixel caps, the texture's 10 pixels over its width of 40.
    const std::vector<float> expected{0,    0, 5,  6, 0,    1, 5,  26, 0.25f, 0, 15,  6, 0.25f, 1, 15,  26,
                                      .75f, 0, 95, 6, .75f, 1, 95, 26, 1,     0, 105, 6, 1,     1, 105, 26};
    // Gathered as u, v, x, y for each vertex to match the layout of the expected table.
    std::vector<float> filled;
    for (int i = 0; i < 8; ++i) filled.insert(filled.end(), {b.get_vertices()[i].u, b.get_vertices()[i].v,
                                                             b.get_vertices()[i].x, b.get_vertices()[i].y});
    EXPECT_EQ(filled, expected);
    // Flipping swaps only the v coordinates: vertex 0 is still the top left corner but now samples
    // v = 1, and vertex 1 below it samples v = 0.
    b.pressed_ = true;  // flipped vertically
    b.draw({5, 6}, 1);
    EXPECT_EQ(b.get_vertices()[0].v, 1);
    EXPECT_EQ(b.get_vertices()[1].v, 0);

    // This type needs no slices, so a single quad spans the button. The button is still pressed
    // here and below, which has no effect on the positions.
    b.set_skin_type(46);
    b.draw({5, 6}, 1);
    EXPECT_EQ(positions(b.get_vertices(), 0, 4), strip(5, 6, 105, 26));

    // A frame look fills two quads, but the button publishes no ranges for them. Code that draws a
    // button can't rely on list 0 to find its vertices.
    b.set_skin_type(15);
    b.draw({5, 6}, 1);
    EXPECT_EQ(positions(b.get_vertices(), 0, 8), frame(5, 6, 100, 20));
    EXPECT_TRUE(b.get_draw_ranges(0).empty());
}

TEST_F(item_widget_fill_test, a_button_without_its_skin_image_gets_positions_and_no_texture_coordinates) {
    button b("b", 1);
    b.set_size(50, 10);
    b.draw({0, 0}, 1);
    // The slicing does not depend on the image: the caps stay 10 pixels wide, so the columns stand
    // at x = 0, 10, 40 and 50 for a width of 50.
    EXPECT_EQ(positions(b.get_vertices(), 0, 8),
              (std::vector<float>{0, 0, 0, 10, 10, 0, 10, 10, 40, 0, 40, 10, 50, 0, 50, 10}));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.get_vertices()[i].u + b.get_vertices()[i].v, 0) << i;
}

TEST_F(item_widget_fill_test, a_list_without_storage_is_unmapped_again) {
    // A sub-list button has no vertices; the draw must leave no list mapped behind.
    sub_list_button fold;
    fold.draw({0, 0}, 1);
    EXPECT_EQ(fold.get_vertices().count(), 0u);
    EXPECT_FALSE(fold.get_vertices().is_mapped());
}

// List 0 carries the outer quad or the edit background, list 1 the inset quad of a frame. An empty
// expectation means that the label must publish nothing for that list.
struct label_case {
    int skin_type;
    bool editable;
    bool editing;
    ranges list0;
    ranges list1;
};

TEST_F(item_widget_fill_test, label_frames_and_the_edit_background) {
    const ranges outer{{0, 4, strip_mode}}, inner{{4, 4, strip_mode}};
    const label_case cases[] = {
        {17, false, false, {}, {}},         // no frame, not editing: nothing
        {17, true, true, outer, {}},        // the edit background
        {17, false, true, {}, {}},          // editing alone is not enough
        {15, false, false, outer, inner},   // framed types
        {16, false, false, outer, inner},
        {18, true, true, outer, {}},        // editing comes before the frame
        {185, true, true, outer, inner},    // the search field keeps its frame
        {46, false, false, {}, {}},
    };
    // A new label for each case keeps ranges and vertices of the case before from passing as
    // results of this one.
    for (const label_case& c : cases) {
        poked_label l("text", 1);
        l.set_size(20, 10);
        l.set_skin_type(c.skin_type);
        l.set_editable(c.editable);
        l.editing_ = c.editing;
        l.draw({2, 3}, 1);
        EXPECT_EQ(l.get_draw_ranges(0), c.list0) << c.skin_type;
        EXPECT_EQ(l.get_draw_ranges(1), c.list1) << c.skin_type;
        // The flag was set directly, without an edit being started, so it is cleared before the
        // label is destroyed at the end of the iteration. Otherwise the destructor would meet a
        // label that claims to be in an edit that never began.
        l.editing_ = false;
    }
}

TEST_F(item_widget_fill_test, the_edit_background_covers_at_least_the_text_plus_eight_pixels) {
    poked_label l("some text", 1);  // 63 x 17 with the fixture's metrics
    l.set_skin_type(17);
    l.set_editable(true);
    l.editing_ = true;
    l.set_size(20, 10);
    l.draw({2, 3}, 1);
    // The label is 20 x 10, smaller than its text, so the text decides: the width is 63 + 8 = 71
    // and the height 13 + 4 = 17. From (2, 3) the background reaches (73, 20).
    EXPECT_EQ(positions(l.get_vertices(), 0, 4), strip(2, 3, 2 + 63 + 8, 3 + 13 + 4));
    // Now the label is larger than the padded text in both directions, so its own size is used and
    // the background ends at (102, 33).
    l.set_size(100, 30);
    l.draw({2, 3}, 1);
    EXPECT_EQ(positions(l.get_vertices(), 0, 4), strip(2, 3, 102, 33));
    l.editing_ = false;
}

TEST_F(item_widget_fill_test, an_icon_frames_its_place_until_its_image_is_valid) {
    icon i("i", 1);
    i.set_size(30, 20);
    i.draw({1, 2}, 1);
    // An icon starts its strips at the bottom left and goes up before moving right, so the corners
    // are listed by hand instead of through frame(). The second quad is the first one moved in by
    // one pixel: 1 to 31 becomes 2 to 30.
    EXPECT_EQ(positions(i.get_vertices(), 0, 8),
              (std::vector<float>{1, 22, 1, 2, 31, 22, 31, 2, 2, 21, 2, 3, 30, 21, 30, 3}));
}

TEST_F(item_widget_fill_test, line_quads_and_grip) {
    line horizontal("h", 1);  // 120 x 8, one pixel
    horizontal.draw({10, 20}, 1);
    // The stroke is centred in the widget's height: 20 + 8 / 2 = 24, with half a pixel to each
    // side, gives 23.5 and 24.5. Three grip vertices follow the quad, four pixels apart around the
    // middle of the width, 10 + 120 / 2 = 70.
    EXPECT_EQ(positions(horizontal.get_vertices(), 0, 7),
              (std::vector<float>{10, 23.5f, 10, 24.5f, 130, 23.5f, 130, 24.5f, 66, 26.5f, 70, 26.5f, 74, 26.5f}));

    // The same centring across the width: a stroke of 3 in a widget 9 wide leaves 3 pixels on each
    // side, so it runs from x = 13 to 16 over the full height of 50.
    line vertical(9, 50, 3.0f, true, 2);
    vertical.draw({10, 20}, 1);
    EXPECT_EQ(positions(vertical.get_vertices(), 0, 4), strip(13, 20, 16, 70));
    EXPECT_FALSE(vertical.shows_indicator());
}

enum class toggle_look { none, frame, box, flat, rounded };

// Which look a toggle filled, read from its first vertices: only the rounded look has ranges, and
// the others differ in the colour of their first quad (automatic colours, off, no overlay).
toggle_look look_of(const toggle& t) {
    if (!t.get_draw_ranges(0).empty()) return toggle_look::rounded;
    const vertex_c4f_v2f& first = t.get_vertices()[0];
    // Vertices that were never filled are zero. The caller draws at x = 3, so a filled quad can't
    // have x = 0 in both its first and last corner.
    if (first.x == 0 && t.get_vertices()[3].x == 0) return toggle_look::none;
    // The constant is cast to float because the vertex holds a float; compared as a double, the
    // same grey could come out unequal.
    if (first.r == float(dark_frame_grey[0])) return toggle_look::frame;
    if (first.r == 0) return toggle_look::box;
    if (first.r == 0.2f) return toggle_look::flat;
    return toggle_look::none;
}

TEST_F(item_widget_fill_test, toggle_looks_are_chosen_by_skin_type_before_style) {
    struct look_case {
        int skin_type;
        int style;
        toggle_look expected;
    };
    // Type 200 has no look of its own, so the style decides: 1 gives the frame, 2 and 3 the
    // rounded look, 0 nothing. Type 46 stays flat even with style 3. Type 78 is the one in this
    // table that also listens to the style: a box with 0, a frame with 1.
    const look_case cases[] = {
        {15, 0, toggle_look::frame},   {171, 0, toggle_look::frame},  {78, 0, toggle_look::box},
        {78, 1, toggle_look::frame},   {46, 0, toggle_look::flat},    {57, 2, toggle_look::flat},
        {46, 3, toggle_look::flat},    {181, 0, toggle_look::rounded}, {182, 0, toggle_look::rounded},
        {200, 2, toggle_look::rounded}, {200, 3, toggle_look::rounded}, {200, 1, toggle_look::frame},
        {200, 0, toggle_look::none},
    };
    for (const look_case& c : cases) {
        toggle t("t", 1, false);
        t.set_size(40, 20);
        t.set_skin_type(c.skin_type);
        t.set_style(c.style);
        // The position must not be zero, since look_of takes zero x coordinates as a sign that
        // nothing was filled. The toggle is also off and not hovered, so the first quad shows the
        // plain colour of its look.
        t.draw({3, 4}, 1);
        EXPECT_EQ(look_of(t), c.expected) << c.skin_type << " style " << c.style;
    }
}

TEST_F(item_widget_fill_test, frame_look_colours_by_first_rule_that_applies) {
    // Two distinct colours are set so that the two ends of the gradient can be told apart; with
    // equal ones a swapped gradient would still pass.
    ui().set_highlight_color({0.1, 0.2, 0.3, 1});
    ui().set_accent_color({0.7, 0.8, 0.9, 1});
    struct frame_case {
        int skin_type;
        bool value;
        bool drag_over;
        bool inset;
        vertex_color left;
        vertex_color right;
    };
    // The second argument is the alpha that draw gets below, so the expected colours are already
    // faded.
    const auto c = [](const rgba& color) { return rgb_of(color, 0.5); };
    // Read from the top, the rows show which rule wins. Type 16 is on and under a drag but stays
    // red; type 15 with the same flags takes the base colour; without the drag it shows the
    // gradient. When it is off, the inset setting picks between the two greys. Type 123 is on as
    // well, yet has one grey at both ends.
    const frame_case cases[] = {
        {16, true, true, true, c(state_red), c(state_red)},  // state colours beat everything
        {18, false, false, true, c(state_amber), c(state_amber)},
        {108, false, false, true, c(state_green), c(state_green)},
        {15, true, true, true, c(ui().get_base_color()), c(ui().get_base_color())},  // then a drag
        {15, true, false, true, c({0.1, 0.2, 0.3, 1}), c({0.7, 0.8, 0.9, 1})},       // on: a gradient
        {15, false, false, true, c(dark_frame_grey), c(dark_frame_grey)},
        {15, false, false, false, c(frame_grey), c(frame_grey)},
        {123, true, false, true, c({0.55, 0.55, 0.55, 1}), c({0.55, 0.55, 0.55, 1})},
    };
    for (const frame_case& fc : cases) {
        poked<toggle> t("t", 1, fc.value);
        t.set_size(40, 20);
        t.set_skin_type(fc.skin_type);
        t.set_frame_inset(fc.inset);
        t.drag_over_ = fc.drag_over;
        t.draw({3, 4}, 0.5f);
        SCOPED_TRACE(fc.skin_type);
        // Vertices 0 and 1 are the left edge and 2 and 3 the right edge, because the strip is
        // filled column by column. Giving the two pairs different colours is what makes the
        // gradient run from left to right.
        expect_color(t.get_vertices(), 0, 2, fc.left);
        expect_color(t.get_vertices(), 2, 2, fc.right);
    }
}

TEST_F(item_widget_fill_test, frame_look_geometry_inner_fill_and_underline) {
    poked<toggle> t("t", 1, true);
    t.set_size(40, 20);
    t.draw({3, 4}, 1);
    EXPECT_EQ(positions(t.get_vertices(), 0, 8), frame(3, 4, 40, 20));
    // The inner quad is checked separately since it takes its own colour: the base colour with an
    // extra factor of 0.4.
    expect_color(t.get_vertices(), 4, 4, rgb_of(ui().get_base_color(), 1, 0.4));
    // The toggle is on, so its inner quad takes the second of the two colours. Its own alpha of
    // 0.5 times the 0.5 given to draw leaves 0.25.
    t.set_colors({1, 0, 0, 0.5}, {0, 1, 0, 0.5});
    t.draw({3, 4}, 0.5f);
    expect_color(t.get_vertices(), 4, 4, {0, 1, 0, 0.25f});  // the second colour, faded twice

    t.set_skin_type(123);  // a one-pixel underline
    t.draw({3, 4}, 1);
    // The line lies in the last pixel row, from 4 + 20 - 1 = 23 to 24, and is one pixel shorter
    // than the toggle at each end: 3 + 1 = 4 to 3 + 40 - 1 = 42.
    EXPECT_EQ(positions(t.get_vertices(), 0, 4), strip(4, 23, 42, 24));
}

TEST_F(item_widget_fill_test, overlay_alpha_adds_hover_and_a_focused_press) {
    struct overlay_case {
        bool hovered;
        bool pressed;
        bool focused;
        float alpha;  // 0: no overlay
    };
    // Hover adds 0.25, and a press adds another 0.25 only together with focus. Both at once give
    // 0.5, a press without focus adds nothing to a hover, and focus alone shows nothing.
    const overlay_case cases[] = {
        {true, false, false, 0.25f}, {true, true, true, 0.5f}, {false, true, true, 0.25f},
        {false, true, false, 0},     {true, true, false, 0.25f}, {false, false, true, 0},
    };
    for (const overlay_case& c : cases) {
        for (int skin_type : {15, 78}) {
            // The toggle must be new for each case: a fill leaves vertices it doesn't need as they
            // were, so an overlay from an earlier draw would still be found at 8 to 11.
            poked<toggle> t("t", 1, false);
            t.set_size(40, 20);
            t.set_skin_type(skin_type);
            t.hovered_ = c.hovered;
            t.pressed_ = c.pressed;
            t.focused_ = c.focused;
            t.draw({3, 4}, 0.5f);
            SCOPED_TRACE(::testing::Message() << skin_type << " " << c.hovered << c.pressed << c.focused);
            if (c.alpha == 0) {
                EXPECT_EQ(positions(t.get_vertices(), 8, 4), std::vector<float>(8, 0));  // not written
            } else {
                // Both looks fill two quads first, so the overlay starts at vertex 8. It lies on
                // the inset area, one pixel inside the 40 x 20 frame at (3, 4).
                EXPECT_EQ(positions(t.get_vertices(), 8, 4), strip(4, 5, 42, 23));
                expect_color(t.get_vertices(), 8, 4, {1, 1, 1, c.alpha * 0.5f});
            }
        }
    }
}

TEST_F(item_widget_fill_test, an_overlay_without_inset_covers_the_whole_frame) {
    poked<toggle> t("t", 1, false);
    t.set_size(40, 20);
    t.set_frame_inset(false);
    t.hovered_ = true;
    t.draw({3, 4}, 1);
    // With the default inset the same overlay would run from (4, 5) to (42, 23); without it, it
    // takes the outer edges.
    EXPECT_EQ(positions(t.get_vertices(), 8, 4), strip(3, 4, 43, 24));
}

TEST_F(item_widget_fill_test, flat_look_highlights_a_drag_at_sixty_percent) {
    poked<toggle> t("t", 1, false);
    t.set_size(40, 20);
    t.set_skin_type(46);
    t.hovered_ = true;
    t.drag_over_ = true;
    t.draw({0, 0}, 0.5f);
    expect_color(t.get_vertices(), 0, 4, {0.2f, 0.2f, 0.2f, 0.5f});
    // The flat look has one quad and not two, so its overlay starts at vertex 4.
    EXPECT_EQ(positions(t.get_vertices(), 4, 4), strip(0, 0, 40, 20));
    // Hover is set too, but the drag takes its place and is not added to it: 0.6 times the draw
    // alpha of 0.5 is 0.3, with nothing of the 0.25 for hover.
    expect_color(t.get_vertices(), 4, 4, {1, 1, 1, 0.3f});
}

TEST_F(item_widget_fill_test, rounded_look_arcs_ranges_and_unfaded_inner_fill) {
    poked<toggle> t("t", 1, false);
    t.set_size(60, 20);
    t.set_skin_type(1);  // the toggle's own type 15 would choose the frame look first
    t.set_style(toggle_style_rounded);
    t.draw({100, 50}, 0.5f);
    // A reference to the toggle's own list, so the checks after the second draw below read the
    // refilled vertices.
    const vertex_list<vertex_c4f_v2f>& v = t.get_vertices();
    // Radius 10 around (110, 60), from the top through the left to the bottom.
    EXPECT_NEAR(v[0].x, 110, 1e-4);
    EXPECT_NEAR(v[0].y, 50, 1e-4);
    EXPECT_NEAR(v[15].x, 100, 1e-4);
    EXPECT_NEAR(v[15].y, 60, 1e-4);
    EXPECT_NEAR(v[30].x, 110, 1e-4);
    EXPECT_NEAR(v[30].y, 70, 1e-4);
    // The radius is half the height, and 31 points divide the half circle into 30 steps of 6
    // degrees, which puts the leftmost point at index 15. A tolerance is needed because the points
    // come from sines and cosines.
    for (int j = 0; j <= 30; ++j) EXPECT_NEAR(std::hypot(v[j].x - 110, v[j].y - 60), 10, 1e-4) << j;
    // Only the left end is round. A quad continues from the arc's centre line at x = 110 to the
    // right edge at 160.
    EXPECT_EQ(positions(v, 31, 4), strip(110, 50, 160, 70));
    EXPECT_NEAR(v[35].y, 51, 1e-4);  // the second pass has radius 9
    EXPECT_EQ(positions(v, 66, 4), strip(110, 51, 159, 69));
    // One pass takes 35 vertices, 31 for the arc and 4 for the quad, and needs two ranges because
    // the primitives differ. The fan has no centre vertex: it spreads from the top point, which
    // covers the half disc since that shape is convex. The second pass repeats the layout from
    // vertex 35.
    EXPECT_EQ(t.get_draw_ranges(0), (ranges{{0, 31, primitive_triangle_fan}, {31, 4, strip_mode}}));
    EXPECT_EQ(t.get_draw_ranges(1), (ranges{{35, 31, primitive_triangle_fan}, {66, 4, strip_mode}}));
    EXPECT_TRUE(t.get_draw_ranges(2).empty());
    // Only the outer pass follows the alpha given to draw; the inner fill keeps full alpha
    // although the toggle is drawn at 0.5.
    expect_color(v, 0, 35, rgb_of(dark_frame_grey, 0.5));
    expect_color(v, 35, 35, rgb_of(frame_grey, 1.0));

    t.hovered_ = true;
    t.set_frame_inset(false);  // the overlay takes the outer geometry
    t.draw({100, 50}, 0.5f);
    // The third pass begins at 2 * 35 = 70, so its quad starts at 70 + 31 = 101. List 2 was empty
    // before the hover, which is how the overlay is switched on and off.
    EXPECT_EQ(t.get_draw_ranges(2), (ranges{{70, 31, primitive_triangle_fan}, {101, 4, strip_mode}}));
    EXPECT_EQ(positions(v, 101, 4), strip(110, 50, 160, 70));
    expect_color(v, 70, 35, {1, 1, 1, 0.125f});
}

TEST_F(item_widget_fill_test, bar_fill_lengths_with_full_and_empty_ranges) {
    struct length_case {
        double value, min_value, max_value;
        int expected;
    };
    // The frame takes one pixel on each side, so a width of 10 leaves 8 to fill, and 5 of 0..10
    // fills 4. Values outside are clamped. A range that is empty or has its maximum below its
    // minimum counts as full. With -1e300 the clamping has to come before any conversion to an
    // integer, which could not hold the result.
    const length_case cases[] = {
        {5, 0, 10, 4}, {10, 0, 10, 8}, {12, 0, 10, 8}, {3, 3, 3, 8}, {1, 5, 2, 8}, {-1, 0, 10, 0}, {-1e300, 0, 10, 0},
    };
    for (const length_case& c : cases) {
        slider bar("s", 1, c.value, c.min_value, c.max_value);
        bar.set_skin_type(skin_value_bar);
        bar.set_size(10, 6);
        bar.draw({20, 30}, 1);
        EXPECT_EQ(positions(bar.get_vertices(), 8, 4), strip(21, 31, 21 + float(c.expected), 35)) << c.value;

        slider_ltc time("t", 1, c.value, c.min_value, c.max_value);
        time.set_size(10, 6);
        time.draw({20, 30}, 1);
        // Its minimum is at least 0 and its maximum at least its minimum.
        const double lo = std::max(c.min_value, 0.0), hi = std::max(c.max_value, lo);
        EXPECT_EQ(positions(time.get_vertices(), 8, 4),
                  strip(21, 31, 21 + float(bar_fill_length(c.value, lo, hi, 10)), 35))
            << c.value;
        EXPECT_EQ(positions(time.get_vertices(), 0, 8), frame(20, 30, 10, 6));
    }
}

TEST_F(item_widget_fill_test, slider_bar_and_track_ranges) {
    slider bar("s", 1, 5, 0, 10);
    bar.set_skin_type(skin_value_bar);
    bar.set_size(10, 6);
    bar.draw({20, 30}, 1);
    EXPECT_EQ(positions(bar.get_vertices(), 0, 8), frame(20, 30, 10, 6));
    // Vertices 20 to 23 are a quad over the last two pixels of the width, 28 to 30, at full
    // height. It is the one part of this look that is drawn through a range, in list 5.
    EXPECT_EQ(positions(bar.get_vertices(), 20, 4), strip(28, 30, 30, 36));
    EXPECT_EQ(bar.get_draw_ranges(5), (ranges{{20, 4, strip_mode}}));
    EXPECT_TRUE(bar.get_draw_ranges(0).empty());

    bar.set_skin_type(skin_slider);
    // The same slider is reused on purpose: list 5 was filled by the draw before, and the change
    // of look has to empty it again.
    bar.draw({20, 30}, 1);
    EXPECT_EQ(positions(bar.get_vertices(), 0, 12),
              (std::vector<float>{20, 30, 30, 30, 20, 36, 30, 36,     // outer, corners row by row
                                  21, 31, 29, 31, 21, 35, 29, 35,     // inset
                                  21, 31, 25, 31, 21, 35, 25, 35}));  // the fill of 4 pixels
    // Each of the three quads has a list of its own, starting at vertices 0, 4 and 8, so they can
    // be drawn one by one in different colours.
    for (int list = 0; list < 3; ++list) EXPECT_EQ(bar.get_draw_ranges(list), (ranges{{4 * list, 4, strip_mode}}));
    EXPECT_TRUE(bar.get_draw_ranges(5).empty());

    bar.set_skin_type(17);  // no look of its own: nothing written, no ranges
    bar.draw({90, 90}, 1);
    // The vertices of the previous draw at x = 20 remain, but their ranges are gone. The ranges,
    // and not the contents of the vertex list, tell whether there is something to draw.
    EXPECT_EQ(bar.get_vertices()[0].x, 20);
    EXPECT_TRUE(bar.get_draw_ranges(0).empty());
}

TEST_F(item_widget_fill_test, scroll_bar_parts_and_knob_from_the_visible_share) {
    slider bar("", 1, 0.5, 0, 1);
    bar.set_skin_type(skin_scroll_bar);
    bar.set_size(200, 10);
    bar.draw({0, 0}, 1);
    // A = 15, G = 170; without a container r = 0.2: n = 34, o = trunc(0.8 * 0.5 * 170) + 15 = 83.
    EXPECT_EQ(bar.get_draw_ranges(0), (ranges{{0, 4, strip_mode}}));
    EXPECT_EQ(bar.get_draw_ranges(1), (ranges{{4, 4, strip_mode}}));
    // The two separator lines share one list although their vertices lie apart, at 8 and 14 with
    // the knob's quad between them, so the list needs two ranges.
    EXPECT_EQ(bar.get_draw_ranges(2), (ranges{{8, 2, primitive_lines}, {14, 2, primitive_lines}}));
    EXPECT_EQ(bar.get_draw_ranges(3), (ranges{{10, 4, strip_mode}}));
    EXPECT_EQ(bar.get_draw_ranges(4), (ranges{{16, 4, strip_mode}}));
    EXPECT_EQ(bar.get_draw_ranges(5), (ranges{{20, 4, strip_mode}}));
    // The left end piece is 15 pixels wide, and its separator line stands on its right edge at x =
    // 15. The right end mirrors this: a line at 200 - 15 = 185 and a quad from there to 200.
    EXPECT_EQ(positions(bar.get_vertices(), 4, 6), (std::vector<float>{0, 0, 0, 10, 15, 0, 15, 10, 15, 0, 15, 10}));
    // The knob starts at 83 and is 34 wide, so it ends at 117. At the value 0.5 it lies in the
    // middle: 83 pixels are left on either side of it.
    EXPECT_EQ(positions(bar.get_vertices(), 10, 4), strip(83, 0, 117, 10));
    EXPECT_EQ(positions(bar.get_vertices(), 14, 6),
              (std::vector<float>{185, 0, 185, 10, 185, 0, 185, 10, 200, 0, 200, 10}));
}

TEST_F(item_widget_fill_test, a_scroll_bar_knob_shows_the_share_of_the_content_in_view) {
    auto* box = new container("c", 1, true, false, true, {0, 0});
    ui().add_top_container(box);
    box->set_size(100, 50);
    auto* wide = new test_item("wide", 2);
    wide->set_size(300, 10);
    box->insert_item(wide);
    box->create_horizontal_scroll_slider();
    slider& bar = *box->get_horizontal_scroll_slider();
    const int content = box->get_content_size().x;
    // The content has to be wider than the box, or the ratio would be 1 from the start and the
    // check below would not show a share at all. The width is read back from the container and not
    // assumed to equal the item's 300.
    ASSERT_GT(content, 100);
    EXPECT_DOUBLE_EQ(bar.get_visible_ratio(), 100.0 / content);

    // Nothing is drawn or laid out explicitly between the two checks, so the ratio has to follow
    // the present size of the content. It stops at 1 when the content is narrower than the view.
    wide->set_size(20, 10);
    EXPECT_DOUBLE_EQ(bar.get_visible_ratio(), 1.0);  // everything in view
}

TEST_F(item_widget_fill_test, slider_2d_cross_follows_the_value_clamped_into_its_range) {
    struct cross_case {
        value_pair value;
        float kx, ky;
    };
    // At (10, 20), 40 x 30, range 0..10 on x and 0..100 on y.
    const cross_case cases[] = {
        {{0, 0}, 11, 48},     // minimum: bottom left
        {{10, 100}, 48, 21},  // maximum: top right
        {{-5, 300}, 11, 21},  // outside: the nearest edges
        {{5, 50}, 29.5f, 34.5f},
    };
    for (const cross_case& c : cases) {
        slider_2d s("s", 1, c.value, {0, 0}, {10, 100});
        s.set_size(40, 30);
        s.draw({10, 20}, 1);
        const vertex_list<vertex_v2f>& v = s.get_vertices();
        SCOPED_TRACE(c.kx);
        EXPECT_EQ(positions(v, 0, 8), frame(10, 20, 40, 30));
        // Top, bottom, left, right arms, each 4 pixels short of the centre.
        EXPECT_EQ(positions(v, 8, 4), strip(c.kx, 21, c.kx + 1, c.ky - 4));
        EXPECT_EQ(positions(v, 12, 4), strip(c.kx, c.ky + 4, c.kx + 1, 49));
        EXPECT_EQ(positions(v, 16, 4), strip(11, c.ky, c.kx - 4, c.ky + 1));
        EXPECT_EQ(positions(v, 20, 4), strip(c.kx + 4, c.ky, 49, c.ky + 1));
    }
}

TEST_F(item_widget_fill_test, a_slider_2d_without_range_puts_its_cross_at_the_minimum) {
    slider_2d s("s", 1, {5, 5}, {5, 5}, {5, 5});
    s.set_size(40, 30);
    s.draw({10, 20}, 1);
    // With equal limits the value's share would be a division by zero, so the minimum position is
    // used: kx = 11 and ky = 48. The top arm then ends at 48 - 4 = 44.
    EXPECT_EQ(positions(s.get_vertices(), 8, 4), strip(11, 21, 12, 44));
}

TEST_F(item_widget_fill_test, list_rows_alternate_by_index_and_show_selection) {
    struct row_case {
        int row_index;
        bool selected;
        rgba expected;
    };
    // Index -1 has to count as odd. In C++ -1 % 2 is -1, so a check for a remainder of 1 would
    // miss it. Selection replaces the row colour for odd and even rows alike.
    const row_case cases[] = {
        {0, false, row_grey_even}, {1, false, row_grey_odd}, {2, false, row_grey_even},
        {-1, false, row_grey_odd}, {1, true, selected_row_red}, {2, true, selected_row_red},
    };
    for (const row_case& c : cases) {
        list_item row("row", 7);
        row.set_size(50, 12);
        row.set_row_index(c.row_index);
        row.set_value(c.selected);
        row.draw({0, 100}, 0.5f);
        SCOPED_TRACE(c.row_index);
        EXPECT_EQ(positions(row.get_vertices(), 0, 4), strip(1, 101, 49, 111));  // skin type 123: inset 1
        expect_color(row.get_vertices(), 0, 4, faded(c.expected, 0.5));
    }
}

TEST_F(item_widget_fill_test, list_row_insets_own_colours_and_other_types) {
    poked<list_item> row("row", 7);
    row.set_size(50, 12);
    row.set_skin_type(57);
    row.set_colors({0.1, 0.2, 0.3, 0.5}, {0.4, 0.5, 0.6, 1});
    row.hovered_ = true;
    row.draw({0, 100}, 1);
    // Type 57 fills the row to its edges, while the default type keeps one pixel free on each
    // side.
    EXPECT_EQ(positions(row.get_vertices(), 0, 4), strip(0, 100, 50, 112));
    // The row is not selected, so it takes the first of its two colours in place of the
    // alternating grey. The hover overlay follows at vertex 4, because a row has only one quad
    // beneath it.
    expect_color(row.get_vertices(), 0, 4, {0.1f, 0.2f, 0.3f, 0.5f});
    expect_color(row.get_vertices(), 4, 4, {1, 1, 1, 0.25f});

    row.hovered_ = false;
    row.set_skin_type(78);  // not a row type: the toggle's box look
    row.draw({0, 100}, 1);
    // The outer quad of the box look is black and opaque even though the row still has colours of
    // its own.
    expect_color(row.get_vertices(), 0, 4, {0, 0, 0, 1});
}

TEST_F(item_widget_fill_test, menu_toggle_colours_and_highlight_by_mouse_action) {
    ui().set_highlight_color({0.2, 0.4, 0.6, 1});
    // The toggles need a parent because the inner colour depends on the place among the siblings:
    // the second entry gets the odd row's grey.
    auto* menu_box = new container("m", 1, true, false, true, {0, 0});
    ui().add_top_container(menu_box);
    auto* first = new menu_toggle("first", 2, false);
    auto* second = new menu_toggle("second", 3, false);
    menu_box->insert_item(first);
    menu_box->insert_item(second);
    second->set_size(60, 14);
    second->draw({5, 5}, 0.5f);
    const vertex_list<vertex_c4f_v2f>& v = second->get_vertices();
    EXPECT_EQ(positions(v, 0, 8), frame(5, 5, 60, 14));
    expect_color(v, 0, 4, {0.1f, 0.1f, 0.1f, 0.5f});
    expect_color(v, 4, 4, rgb_of(row_grey_odd, 0.5));  // its second row
    EXPECT_EQ(positions(v, 8, 4), std::vector<float>(8, 0));

    second->set_value(true);
    second->set_highlighted(true);
    struct action_case {
        int action;
        float alpha;
    };
    for (const action_case c : {action_case{mouse_press, 0.5f}, {mouse_drag_move, 0.5f}, {mouse_double_click, 0.5f},
                                {mouse_release, 0.25f}, {mouse_hover_move, 0.25f}}) {
        // The mouse action is read again at each draw, so the same highlighted entry changes from
        // 0.5 while a button is down to 0.25 otherwise.
        ui().get_mouse_info().action = c.action;
        second->draw({5, 5}, 0.5f);
        expect_color(v, 8, 4, {1, 1, 1, c.alpha});  // not faded by the menu's alpha
    }
    // These read the last draw of the loop. The action affects only the overlay, so it doesn't
    // matter which case came last; being on is what brings the highlight colour to the frame and
    // the base colour to the inner fill.
    expect_color(v, 0, 4, rgb_of({0.2, 0.4, 0.6, 1}, 0.5));
    expect_color(v, 4, 4, rgb_of(ui().get_base_color(), 0.5, 0.4));
    EXPECT_EQ(positions(v, 8, 4), strip(6, 6, 64, 18));
}

TEST_F(item_widget_fill_test, sub_menu_toggle_quads_only_while_open_or_highlighted) {
    sub_menu_toggle entry("more", 4);
    entry.set_size(60, 14);
    entry.draw({5, 5}, 0.5f);
    // The open state is filled into a vertex list of its own. Zeros here mean that neither of its
    // quads was written while the entry is closed and not highlighted.
    EXPECT_EQ(positions(entry.get_open_vertices(), 0, 8), std::vector<float>(16, 0));

    entry.set_value(true);
    entry.set_highlighted(true);
    entry.draw({5, 5}, 0.5f);
    // These strips run from right to left, starting at x = 65, so the corners are listed by hand.
    // The highlight is the second quad, one pixel inside the first.
    EXPECT_EQ(positions(entry.get_open_vertices(), 0, 8),
              (std::vector<float>{65, 5, 65, 19, 5, 5, 5, 19, 64, 6, 64, 18, 6, 6, 6, 18}));
    expect_color(entry.get_open_vertices(), 0, 4, faded(ui().get_base_color(), 1));
    // The two quads treat the draw alpha differently: the base colour above stays opaque, while
    // the highlight is 0.25 times 0.5. A menu toggle's highlight is not faded in this way.
    expect_color(entry.get_open_vertices(), 4, 4, {1, 1, 1, 0.125f});
    EXPECT_TRUE(entry.get_draw_ranges(0).empty());
}

TEST_F(item_widget_fill_test, item_background_colour_counts_visible_entries_that_are_not_lines) {
    auto* box = new container("c", 1, true, false, true, {0, 0});
    ui().add_top_container(box);
    auto* hidden = new test_item("hidden", 2);
    auto* rule = new line("rule", 3);
    auto* a = new test_item("a", 4);
    auto* b = new test_item("b", 5);
    auto* c = new test_item("c", 6);
    // The colour follows from the number of counted entries in front of an item. For b that is
    // only a, which makes it odd; for c it is a and b, which makes it even again.
    box->insert_items({a, hidden, rule, b, c});
    hidden->set_visible(false);
    EXPECT_EQ(ui().get_item_background_color(a), row_grey_even);
    EXPECT_EQ(ui().get_item_background_color(b), row_grey_odd);
    EXPECT_EQ(ui().get_item_background_color(c), row_grey_even);
    // One counted entry stands before it, which would make it odd by position. An item that is not
    // counted gets the even grey instead, as do an item without a container and a null pointer.
    EXPECT_EQ(ui().get_item_background_color(hidden), row_grey_even);  // not counted itself
    EXPECT_EQ(ui().get_item_background_color(rule), row_grey_even);
    test_item loose("loose", 7);
    EXPECT_EQ(ui().get_item_background_color(&loose), row_grey_even);
    EXPECT_EQ(ui().get_item_background_color(nullptr), row_grey_even);
}

TEST_F(item_widget_fill_test, menu_button_fills_one_quad) {
    menu_button entry("entry", 4);
    entry.set_size(60, 14);
    entry.draw({5, 5}, 1);
    EXPECT_EQ(positions(entry.get_vertices(), 0, 4), strip(5, 5, 65, 19));
    EXPECT_TRUE(entry.get_draw_ranges(0).empty());
}

}  // namespace
}  // namespace kelm::velg::test
