/*
 * Checks the request that tells each display where it lies on the desktop and in a mosaic, and the
 * colors computed from an index and a count. The helpers build displays at given left edges and a
 * grid of 1920 x 1080 cells, and make_displays_ident_data() joins the two through the grid's
 * display order. Malformed orders must shorten the result, not break it.
 */
#include "kelm/system/display/display_identification.h"

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::system {
namespace {

std::vector<basic_display_data> displays_at(std::initializer_list<int32_t> left_edges) {
    std::vector<basic_display_data> displays;
    for (const int32_t x : left_edges) {
        basic_display_data display;
        // The size before the push is the position in the list, so display_idx and list index
        // agree, as the grid's order expects.
        display.display_idx = static_cast<uint32_t>(displays.size());
        display.x = x;
        displays.push_back(display);
    }
    return displays;
}

basic_mosaic_data grid(uint32_t cols, uint32_t rows, std::vector<uint32_t> order) {
    basic_mosaic_data layout;
    layout.topo_cols = cols;
    layout.topo_rows = rows;
    layout.display_w = 1920;
    layout.display_h = 1080;
    layout.display_order = std::move(order);
    return layout;
}

TEST(display_identification, entries_follow_the_grid_and_come_sorted_by_display) {
    // Cell 0 shows display 1 and cell 1 shows display 0. Display 0 therefore gets mosaic x 1920
    // and display 1 gets 0, while the entries are sorted by display and not by cell.
    const auto request = make_displays_ident_data(true, grid(2, 1, {1, 0}), displays_at({0, 1920}));
    EXPECT_EQ(request.max_displays, 2u);
    EXPECT_EQ(request.displays, (std::vector<basic_display_ident_data>{{0, 0, 0, 1920, 0}, {1, 1920, 0, 0, 0}}));

    // A second row is placed one display height down.
    const auto rows = make_displays_ident_data(true, grid(1, 2, {0, 1}), displays_at({0, 1920}));
    EXPECT_EQ(rows.displays, (std::vector<basic_display_ident_data>{{0, 0, 0, 0, 0}, {1, 1920, 0, 0, 1080}}));
}

TEST(display_identification, hiding_gives_an_empty_request) {
    EXPECT_EQ(make_displays_ident_data(false, grid(2, 1, {1, 0}), displays_at({0, 1920})),
              basic_displays_ident_data{});
}

TEST(display_identification, a_short_order_or_a_bad_index_is_passed_over) {
    test::log_capture log;
    // Three cells asked, two given, and index 5 names no display.
    const auto request = make_displays_ident_data(true, grid(3, 1, {5, 1}), displays_at({0, 1920}));
    // The cell with index 5 is dropped but still takes up its column, so display 1 in the next
    // cell stays at mosaic x 1920. The third cell has no order entry and adds nothing.
    EXPECT_EQ(request.displays, (std::vector<basic_display_ident_data>{{1, 1920, 0, 1920, 0}}));
    EXPECT_TRUE(log.contains("Invalid display info index", log_level_error));

    // A peer's absurd grid ends where its order ends.
    const auto huge = make_displays_ident_data(true, grid(1, 0xFFFFFFFF, {0}), displays_at({0}));
    // The loop has to be bounded by the order's single entry, since walking 0xFFFFFFFF rows would
    // take billions of steps.
    EXPECT_EQ(huge.displays.size(), 1u);
}

TEST(display_identification, hue_colors) {
    struct hue_case {
        uint32_t index, count;
        double alpha;
        rgba_color expected;
    };
    // The hue is index / count of a full turn. 1 of 8 is 45 degrees, which lies 45 / 60 = 0.75 of
    // the way from red to yellow, hence green 0.75. A count of 0 must give red without dividing by
    // it.
    const hue_case cases[] = {
        {0, 6, 0.8, {1, 0, 0, 0.8}},
        {1, 6, 0.8, {1, 1, 0, 0.8}},
        {3, 6, 1, {0, 1, 1, 1}},
        {2, 3, 1, {0, 0, 1, 1}},
        {6, 6, 1, {1, 0, 0, 1}},   // a full turn is red again
        {1, 8, 1, {1, 0.75, 0, 1}},  // 45 degrees
        {0, 0, 0.5, {1, 0, 0, 0.5}},
    };
    for (const hue_case& c : cases) {
        const rgba_color color = hue_color(c.index, c.count, c.alpha);
        SCOPED_TRACE(testing::Message() << c.index << "/" << c.count);
        EXPECT_DOUBLE_EQ(color.red, c.expected.red);
        EXPECT_DOUBLE_EQ(color.green, c.expected.green);
        EXPECT_DOUBLE_EQ(color.blue, c.expected.blue);
        EXPECT_DOUBLE_EQ(color.alpha, c.expected.alpha);
    }
}

}  // namespace
}  // namespace kelm::system
