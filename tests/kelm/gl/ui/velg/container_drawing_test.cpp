// A container's drawing, read through the recording painter: the clip rectangle of its content
// (nested, unclipped, scrolled), which children are drawn and with which alpha, the fading, a
// minimised container, and the title bar's buttons with their intensities.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "kelm/platform/clock.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {


// Remembers the scissor, the position and the alpha of each of its draws.
class probe : public item {
public:
    probe() : item("", invalid_id) {}
    int get_type() const override { return type_id::label; }
    struct seen {
        scissor_state scissor;
        vec2i position;
        float alpha;
    };
    std::vector<seen> draws;

protected:
    void on_draw(vec2i position, float alpha) override {
        draws.push_back({get_painter().get_scissor(), position, alpha});
    }
};

// A widget whose pointer and press states a test sets.
class box : public widget {
public:
    box(const std::string& label, bool title_bar, bool fixed = true)
        : widget(label, 1, true, title_bar, fixed, {0, 0}) {}
    void set_hovered(bool hovered) { hovered_ = hovered; }
    void set_help_button(bool shown) { help_button_ = shown; }
    void draw_as_child(vec2i at) { draw(at, 1.0f); }
};

class container_drawing_test : public velg_painter_test {
protected:
    void SetUp() override {
        velg_painter_test::SetUp();
        ui().set_workspace_size(workspace_width, workspace_height);
    }

    // A box without title bar, fixed size and position, absolute in its parent.
    static box* panel(vec2i at, vec2i size) {
        auto* made = new box("", false);
        made->set_size(size.x, size.y);
        made->set_position(at.x, at.y);
        return made;
    }
    static probe* add_probe(container& parent, vec2i at, vec2i size) {
        auto* child = new probe();
        child->set_size(size.x, size.y);
        child->set_position(at.x, at.y);
        parent.insert_item(child);
        return child;
    }
    void add_image(int skin_type, int state, vec2i size) {
        ui().get_skin().set_texture(std::make_unique<fixed_image>(size), skin_type, state, 0);
    }
    // The x of every image drawn, with the colour set just before it.
    struct image_draw {
        float x;
        float intensity;
    };
    std::vector<image_draw> image_draws() const {
        std::vector<image_draw> found;
        float intensity = 0;
        for (const painter_call& call : painter_->calls) {
            if (call.name == "set_color") intensity = call.numbers[0];
            if (call.name == "draw_image") found.push_back({call.numbers[0], intensity});
        }
        return found;
    }
};

TEST_F(container_drawing_test, children_are_clipped_to_the_content_inside_the_clip_around_them) {
    // Window pixels count from the bottom: a row y is at 800 - y.
    const struct {
        const char* name;
        bool unclipped;
        bool scrolled;
        scissor_state expected;
    } cases[] = {
        // The inner content is x 111 to 409, y 71 to 469; the outer one x 101 to 299, y 51 to 149.
        {"nested", false, false, {111, 800 - 149, 299 - 111, (800 - 71) - (800 - 149)}},
        {"unclipped", true, false, {111, 800 - 469, 409 - 111, (800 - 71) - (800 - 469)}},
        // Its slider narrows it to 391, still beyond the outer clip.
        {"scrolled", false, true, {111, 800 - 149, 299 - 111, (800 - 71) - (800 - 149)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<box> outer(panel({100, 50}, {200, 100}));
        outer->set_scroll_policy(scroll_never, scroll_never);
        box* inner = panel({10, 20}, {300, 400});
        inner->set_unclipped(c.unclipped);
        outer->insert_item(inner);
        probe* seen = add_probe(*inner, {0, 0}, {10, 10});
        if (c.scrolled) inner->set_scroll_policy(scroll_never, scroll_always);
        outer->draw_as_child({100, 50});

        ASSERT_EQ(seen->draws.size(), 1u);
        scissor_state expected = c.expected;
        expected.enabled = true;
        EXPECT_EQ(seen->draws[0].scissor, expected);
        EXPECT_FALSE(painter_->get_scissor().enabled);  // put back after the draw
    }

    // Scrolled inside the whole workspace: the vertical slider takes its width and 2 pixels.
    std::unique_ptr<box> alone(panel({100, 50}, {200, 100}));
    probe* seen = add_probe(*alone, {0, 0}, {10, 10});
    alone->set_scroll_policy(scroll_never, scroll_always);
    alone->draw_as_child({100, 50});
    const int slider = alone->get_vertical_scroll_slider()->get_width();
    EXPECT_EQ(seen->draws.back().scissor, (scissor_state{101, 800 - 149, 299 - 2 - slider - 101, 98, true}));
}

TEST_F(container_drawing_test, only_children_that_meet_the_clip_are_drawn_and_disabled_ones_at_half_alpha) {
    std::unique_ptr<box> outer(panel({100, 50}, {200, 100}));
    // The clip is x 101 to 299: local 1 to 199.
    probe* touching = add_probe(*outer, {-9, 10}, {10, 10});
    probe* left_out = add_probe(*outer, {-10, 10}, {10, 10});
    probe* far_edge = add_probe(*outer, {199, 10}, {10, 10});
    probe* beyond = add_probe(*outer, {200, 10}, {10, 10});
    probe* disabled = add_probe(*outer, {20, 20}, {10, 10});
    probe* hidden = add_probe(*outer, {40, 20}, {10, 10});
    disabled->set_enabled(false);
    hidden->set_visible(false);
    outer->draw_as_child({100, 50});

    EXPECT_EQ(touching->draws.size(), 1u);
    EXPECT_TRUE(left_out->draws.empty());
    EXPECT_EQ(far_edge->draws.size(), 1u);
    EXPECT_TRUE(beyond->draws.empty());
    EXPECT_TRUE(hidden->draws.empty());
    ASSERT_EQ(disabled->draws.size(), 1u);
    EXPECT_EQ(disabled->draws[0].position, (vec2i{120, 70}));
    EXPECT_FLOAT_EQ(disabled->draws[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(touching->draws[0].alpha, 1.0f);
}

TEST_F(container_drawing_test, a_content_outside_the_clip_around_it_draws_no_child) {
    std::unique_ptr<box> outer(panel({100, 50}, {200, 100}));
    box* inner = panel({250, 0}, {50, 50});
    outer->insert_item(inner);
    probe* seen = add_probe(*inner, {0, 0}, {10, 10});
    // Drawn by hand at its place: its parent would skip it.
    painter_->set_scissor({101, 651, 198, 98, true});
    inner->draw_as_child({350, 50});
    EXPECT_TRUE(seen->draws.empty());
    EXPECT_EQ(painter_->get_scissor(), (scissor_state{101, 651, 198, 98, true}));
}

TEST_F(container_drawing_test, containers_fade_in_over_300_ms_from_being_shown) {
    platform::fake_clock clock(10000, 0);
    std::unique_ptr<box> faded(panel({0, 0}, {100, 100}));
    faded->set_visible(false);
    EXPECT_FLOAT_EQ(faded->get_alpha(), 0.0f);
    faded->set_visible(true);
    clock.advance_ms(150);
    faded->draw_as_child({0, 0});
    EXPECT_FLOAT_EQ(faded->get_alpha(), 0.5f);
    clock.advance_ms(60000);
    faded->draw_as_child({0, 0});
    EXPECT_FLOAT_EQ(faded->get_alpha(), 1.0f);
    faded->minimize();
    faded->draw_as_child({0, 0});
    EXPECT_FLOAT_EQ(faded->get_alpha(), 0.0f);

    // Hidden and faded out: nothing but the debug group.
    faded->set_visible(false);
    painter_->calls.clear();
    faded->draw_as_child({0, 0});
    ASSERT_EQ(painter_->calls.size(), 2u);
    EXPECT_EQ(painter_->calls[1].name, "pop_debug_group");
}

TEST_F(container_drawing_test, a_minimised_container_draws_only_its_title_bar) {
    add_image(7, 1, {64, 16});
    add_image(10, 3, {16, 16});
    add_image(12, 1, {16, 16});
    auto* window = new box("window", true, false);
    ui().add_top_container(window);
    ui().add_top_container(new box("front", true, false));
    probe* child = add_probe(*window, {0, 0}, {10, 10});
    window->set_scroll_policy(scroll_always, scroll_always);
    window->minimize();
    painter_->calls.clear();
    window->draw_as_child({0, 0});

    EXPECT_TRUE(child->draws.empty());
    EXPECT_TRUE(painter_->named("draw_vertices_c4f_v2f").empty());  // no background
    EXPECT_TRUE(painter_->named("draw_vertices_t2f_v2f").empty());  // no scroll slider
    const int tw = window->get_title_bar_size().x;
    const std::vector<painter_call> images = painter_->named("draw_image");
    ASSERT_EQ(images.size(), 3u);  // the bar, the close and the minimise button (in state 3)
    EXPECT_EQ(images[0].numbers, (std::vector<float>{0, 0, float(tw), 16}));
    EXPECT_EQ(images[1].numbers, (std::vector<float>{float(tw - 16), 0, 16, 16}));
    EXPECT_EQ(images[2].numbers, (std::vector<float>{float(tw - 32), 0, 16, 16}));
    EXPECT_EQ(painter_->named("draw_text window").size(), 1u);
}

TEST_F(container_drawing_test, title_buttons_sit_from_the_right_and_darken_when_pressed_and_hovered) {
    add_image(12, 1, {16, 16});
    add_image(229, 1, {16, 16});
    std::unique_ptr<box> window(new box("window", true));  // fixed: no close or minimise button
    window->set_close_button(true, 12);
    window->set_help_button(true);
    window->set_size(200, 100);
    const int tw = window->get_title_bar_size().x;
    ASSERT_EQ(tw, 200);

    const struct {
        const char* name;
        bool pressed;
        vec2i pointer;
        float close_intensity;
    } cases[] = {
        {"free", false, {0, 0}, 1.0f},
        {"pressed", true, {0, 0}, 0.8f},
        {"hovered", false, {190, 16}, 0.8f},
        {"pressed and hovered", true, {200, 0}, 0.6f},
        {"below the buttons", false, {190, 17}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->get_title_button_flags().close = c.pressed;
        window->set_hovered(true);
        ui().get_mouse_info().position = c.pointer;
        painter_->calls.clear();
        window->draw_as_child({0, 0});
        const std::vector<image_draw> images = image_draws();
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].x, float(tw - 16));  // close
        EXPECT_FLOAT_EQ(images[0].intensity, c.close_intensity);
        EXPECT_EQ(images[1].x, float(tw - 32));  // help
        EXPECT_FLOAT_EQ(images[1].intensity, 1.0f);
    }
}

TEST_F(container_drawing_test, a_container_without_area_draws_nothing) {
    std::unique_ptr<box> empty(panel({0, 0}, {100, 100}));
    empty->set_min_size(0, 0);
    empty->set_size(0, 100);
    probe* child = add_probe(*empty, {0, 0}, {10, 10});
    painter_->calls.clear();
    empty->draw_as_child({0, 0});
    EXPECT_TRUE(child->draws.empty());
    EXPECT_TRUE(painter_->named("fill_rect").empty());
    EXPECT_TRUE(painter_->named("set_scissor").empty());
}

TEST_F(container_drawing_test, skin_type_207_rounds_the_backgrounds_corners_below_the_title_bars_middle) {
    std::unique_ptr<box> rounded(new box("rounded", true));
    rounded->set_skin_type(207);
    rounded->set_title_bar_height(20);
    rounded->set_size(100, 60);
    rounded->set_alpha(1);
    painter_->calls.clear();
    rounded->draw_as_child({100, 50});

    // Corner radius 15 (0.15 of the width); from y 60 (the title bar's middle) to the bottom at
    // 110, every pixel of the cross once.
    const std::vector<painter_call> rects = painter_->named("fill_rect");
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[0].numbers, (std::vector<float>{115, 60, 70, 50}));
    EXPECT_EQ(rects[1].numbers, (std::vector<float>{100, 75, 15, 20}));
    EXPECT_EQ(rects[2].numbers, (std::vector<float>{185, 75, 15, 20}));
    const std::vector<painter_call> arcs = painter_->named("fill_arc");
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(arcs[0].numbers, (std::vector<float>{185, 75, 15, 10, 0, 90}));
    EXPECT_EQ(arcs[1].numbers, (std::vector<float>{115, 75, 15, 10, 90, 180}));
    EXPECT_EQ(arcs[2].numbers, (std::vector<float>{115, 95, 15, 10, 180, 270}));
    EXPECT_EQ(arcs[3].numbers, (std::vector<float>{185, 95, 15, 10, 270, 360}));
    // In place of the plain quad, in its colour: a tenth of grey 0.1, the container's alpha.
    EXPECT_TRUE(painter_->named("draw_vertices_c4f_v2f").empty());
    std::vector<float> colour;
    for (const painter_call& call : painter_->calls) {
        if (call.name == "fill_rect") break;
        if (call.name == "set_color") colour = call.numbers;
    }
    EXPECT_EQ(colour, (std::vector<float>{0.1f, 0.1f, 0.1f, 1.0f}));
}

TEST_F(container_drawing_test, a_menu_bar_is_a_flat_strip_inside_its_container_and_draws_no_frame) {
    ui().set_opacity(0.5f);
    std::unique_ptr<box> window(new box("window", true));
    window->set_size(200, 100);
    auto bar = std::make_shared<menu>("", 3);
    window->set_menu(bar);
    const vec2i at = bar->get_position();
    painter_->calls.clear();
    window->draw_as_child({10, 20});

    // The window's background, then the bar's strip one pixel in from the sides.
    const std::vector<painter_call> strips = painter_->named("draw_vertices_c4f_v2f");
    ASSERT_EQ(strips.size(), 2u);
    const float x = 10, y = float(20 + at.y), w = 200, h = float(bar->get_height());
    const float grey = 0.55f, alpha = 0.5f;  // the base colour is white
    EXPECT_EQ(strips[1].vertices, (std::vector<float>{grey, grey, grey, alpha, x + 1, y,         //
                                                      grey, grey, grey, alpha, x + 1, y + h,     //
                                                      grey, grey, grey, alpha, x + w - 1, y,     //
                                                      grey, grey, grey, alpha, x + w - 1, y + h}));
    // The window is neither front nor in a container: no frame; and the bar draws none.
    EXPECT_TRUE(painter_->named("fill_rect").empty());
    EXPECT_EQ(painter_->named("push_debug_group menu::container_draw()").size(), 1u);
}

// A table with rows being moved over it.
class dragged_table : public table {
public:
    dragged_table() : table("table", 9) {
        set_dimensions(3, 1);
        set_column_header_height(20);
        get_column_header(0)->set_width(120);
        for (int row = 0; row < 3; ++row) get_row_header(row)->set_height(20);
        set_size(300, 300);
        rebuild_cells();
        drag_over_ = true;
        rows_movable_ = true;
        selection_.set_mode(1);
    }
    void set_drop_row(int row) { drop_row_ = row; }
};

TEST_F(container_drawing_test, rows_dragged_over_a_table_show_where_they_would_land) {
    ui().set_zoom(2.0f);
    painter_->set_line_width(1.5f);
    std::unique_ptr<dragged_table> subject(new dragged_table());
    // The line stands where the row is drawn: in the body, below the headers.
    const auto row_y = [&](int row) { return subject->get_body()->get_item_at_index(row)->get_absolute_position().y; };
    ASSERT_GT(row_y(0), 0);
    const struct {
        int drop_row;
        bool drawn;
        int y;
    } cases[] = {
        {0, true, row_y(0) + 1},
        {2, true, row_y(2) + 1},
        {3, true, row_y(2) + 20 - 2},  // after the last row
        {4, false, 0},
        {-1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drop_row);
        subject->set_drop_row(c.drop_row);
        painter_->calls.clear();
        subject->draw({10, 0}, 1.0f);
        const std::vector<painter_call> lines = painter_->named("draw_line");
        ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        EXPECT_EQ(lines[0].numbers, (std::vector<float>{10, float(c.y), 10 + 120, float(c.y)}));
        EXPECT_EQ(painter_->named("set_line_width")[0].numbers[0], 4.0f);  // 2 x zoom x scale
        EXPECT_EQ(painter_->get_line_width(), 1.5f);
    }
}

TEST_F(container_drawing_test, a_gl_widget_shows_its_image_in_place_of_its_children) {
    widget_gl window("view", 3, true, true, true, {0, 0});
    window.set_size(300, 200);
    probe* child = add_probe(window, {0, 0}, {10, 10});
    window.draw({10, 20}, 1.0f);
    EXPECT_TRUE(painter_->named("draw_texture").empty());  // no image yet: nothing
    EXPECT_TRUE(child->draws.empty());

    // The GL layer's textures are out of reach here: an address stands for one.
    static const int image_storage = 0;
    window.set_image(std::shared_ptr<gl::texture>(
        static_cast<gl::texture*>(const_cast<void*>(static_cast<const void*>(&image_storage))), [](gl::texture*) {}));
    painter_->calls.clear();
    window.draw({10, 20}, 1.0f);
    const std::vector<painter_call> images = painter_->named("draw_texture");
    ASSERT_EQ(images.size(), 1u);
    // Inside the window: below the title bar and no further than its bottom edge.
    const int title = window.get_title_bar_size().y;
    EXPECT_EQ(images[0].numbers, (std::vector<float>{10, float(20 + title), 300, float(200 - title)}));
    EXPECT_TRUE(child->draws.empty());
}

}  // namespace
}  // namespace kelm::velg::test
