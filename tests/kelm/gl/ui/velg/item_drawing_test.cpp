// The draw sequence every item runs and the drawing of its ranges.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_painter.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// Logs its steps and draws list 0 of a four-vertex plain list.
class stepping_item : public item {
public:
    stepping_item() : item("stepping", 1) {}
    int get_type() const override { return type_id::label; }
    // While this is set, a draw refills the lists only if they are marked dirty.
    void keep(bool keep) { keep_vertices_ = keep; }
    void mark_dirty() { vertices_dirty_ = true; }

    std::vector<std::string> steps;
    std::vector<draw_range> ranges;

protected:
    // Four vertices is the limit that the draw ranges are measured against.
    void init_vertex_arrays() override {
        steps.push_back("init");
        vertices_.resize(4);
    }
    void fill_vertex_arrays(vec2i position, float alpha) override {
        item::fill_vertex_arrays(position, alpha);
        steps.push_back("fill");
        vertex_v2f* v = vertices_.map();
        // Mapping can yield null, so the write is guarded. Only the first vertex is set, to carry
        // the draw position where a test can read it.
        if (v) v[0] = {float(position.x), float(position.y)};
        vertices_.unmap();
        for (const draw_range& range : ranges) add_draw_range(0, range);
    }
    void on_draw(vec2i, float) override {
        steps.push_back("draw");
        // Draws the ranges that the fill step added under the same index, 0.
        draw_vertex_ranges(0, vertices_);
    }

private:
    vertex_list<vertex_v2f> vertices_;
};

using item_drawing_test = velg_painter_test;

TEST_F(item_drawing_test, the_first_draw_makes_the_lists_and_every_draw_refills_them_until_kept) {
    stepping_item item;
    item.draw({3, 4}, 1);
    item.draw({3, 4}, 1);
    // The second draw has no init step: the lists are made once, while filling repeats because
    // nothing is kept yet.
    EXPECT_EQ(item.steps, (std::vector<std::string>{"init", "fill", "draw", "fill", "draw"}));

    item.keep(true);
    item.steps.clear();
    item.draw({3, 4}, 1);  // still dirty: filled once more, then kept
    item.draw({3, 4}, 1);
    EXPECT_EQ(item.steps, (std::vector<std::string>{"fill", "draw", "draw"}));
    item.mark_dirty();
    item.draw({3, 4}, 1);
    // The steps were not cleared since the kept draws, so only the last two count: the dirty mark
    // must have put one more fill before the draw.
    EXPECT_EQ(item.steps.back(), "draw");
    EXPECT_EQ(item.steps[item.steps.size() - 2], "fill");
}

TEST_F(item_drawing_test, the_draw_stamps_the_interface_frame) {
    stepping_item item;
    item.draw({0, 0}, 1);
    // No frame passes between the draw and this check, so the stamp must equal the current count.
    EXPECT_EQ(item.get_drawn_frame(), velg_interface::instance().get_frame_count());
}

TEST_F(item_drawing_test, ranges_that_are_empty_unset_or_past_the_end_are_skipped) {
    stepping_item item;
    // A range is its first vertex, its count and its primitive. With four vertices, 2 + 3 = 5 runs
    // past the end and is dropped, while 1 + 3 = 4 just fits. A first vertex of -1 means unset,
    // and a count of 0 is empty.
    item.ranges = {{0, 4, primitive_triangle_strip}, {-1, 4, primitive_triangle_strip}, {0, 0, primitive_lines},
                   {2, 3, primitive_lines},          {1, 3, primitive_lines}};
    item.draw({7, 9}, 1);
    std::vector<painter_call> drawn = painter_->named("draw_vertices_v2f");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].numbers, (std::vector<float>{0, 4, primitive_triangle_strip}));
    // The position given to draw arrives in the first vertex, which shows that the fill ran before
    // the ranges were drawn.
    EXPECT_EQ(drawn[0].vertices[0], 7);
    EXPECT_EQ(drawn[0].vertices[1], 9);
    EXPECT_EQ(drawn[1].numbers, (std::vector<float>{1, 3, primitive_lines}));
}

}  // namespace
}  // namespace kelm::velg::test
