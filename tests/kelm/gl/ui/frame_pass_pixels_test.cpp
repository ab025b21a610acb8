// The frame pass on real pixels, with the GL half and the generated skin: children clipped to
// their containers, the frame of the foreground window, a disabled child at half alpha, a
// minimised window, a label's text kept inside its container, the layers and the backdrop dimmed
// under a modal box, a frame held by the recorder and replayed looking as drawn straight, texts
// and skin images drawn together looking as drawn one by one, and the GL state the pass leaves
// behind; a slider's tooltip with all its lines and a check box sized to its whole caption.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/frame_recorder.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/gl_painter.h"
#include "kelm/platform/clock.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_paths.h"

namespace kelm::velg::test {
namespace {

using gl::test::draw_target;
using pixel = gl::test::rgba;

constexpr int target_width = 160;
constexpr int target_height = 100;
const std::string shots = "kelm_gl_ui_frame_pass";

const rgba red{10, 0, 0, 1};  // backgrounds are drawn at a tenth of their colour
const rgba green{0, 10, 0, 1};

// A window of the workspace, untitled unless asked, fully faded in.
widget* window(vec2i at, vec2i size, bool titled = false) {
    auto* made = new widget(titled ? "titled" : "", 1, true, titled, true, {0, 0});
    made->set_size(size.x, size.y);
    made->set_scroll_policy(scroll_never, scroll_never);
    made->set_alpha(1);
    velg_interface::instance().add_top_container(made);
    made->set_position(at.x, at.y);
    return made;
}

// A child panel filled with its colour, placed by hand.
widget* panel(container& parent, vec2i at, vec2i size, const rgba& colour) {
    auto* made = new widget("", 1, true, false, true, {0, 0});
    made->set_draw_frame(true);
    made->set_scroll_policy(scroll_never, scroll_never);
    made->set_colors(colour, colour);
    made->set_size(size.x, size.y);
    made->set_alpha(1);
    parent.insert_item(made);
    made->set_position(at.x, at.y);
    return made;
}

bool is_red(const pixel& p) { return p[0] > 200 && p[1] < 40; }
bool is_green(const pixel& p) { return p[1] > 200 && p[0] < 40; }

// Pixels of the target that pass the test, inside and outside a rectangle.
std::array<int, 2> count_inside_and_outside(const draw_target& target, std::array<int, 4> box,
                                            const std::function<bool(const pixel&)>& passes) {
    std::array<int, 2> found{};
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            if (passes(target.pixel(x, y)))
                ++found[x >= box[0] && x < box[2] && y >= box[1] && y < box[3] ? 0 : 1];
    return found;
}

// Pixels of the target with some alpha, inside and outside a rectangle.
std::array<int, 2> lit_inside_and_outside(const draw_target& target, std::array<int, 4> box) {
    return count_inside_and_outside(target, box, [](const pixel& p) { return p[3] > 128; });
}

// One GL window for the whole program: the font manager keeps its glyph atlases for the process,
// and they live in the context that made them. Each test starts a fresh interface with the GL
// half installed and the generated skin loaded.
class frame_pass_pixels_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window_ = new gl::gl_window("kestrix frame pass test", 50, 50, 64, 48, platform::ws_popup, true);
        window_->create_context(true, 0, true);
    }
    static void TearDownTestSuite() {
        gl::tex_manager::instance().clear_pool();
        gl::flush_gl_deletions();
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window_->context().native_context(), nullptr) << "an X display with GL is needed (DISPLAY)";
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_skin(kelm::test::skin_dir());
        ui().set_workspace_size(target_width, target_height);
    }
    void TearDown() override {
        uninstall_gl_half();
        velg_interface::destroy_instance();
    }

    static velg_interface& ui() { return velg_interface::instance(); }

    // One frame into the bound target, cleared first.
    static void frame() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        ui().draw();
    }

    static inline gl::gl_window* window_ = nullptr;
};

TEST_F(frame_pass_pixels_test, children_are_clipped_to_the_content_of_every_container_around_them) {
    draw_target target(target_width, target_height);
    widget* top = window({20, 20}, {60, 40});
    // Far larger than the window, and inside it a panel whose own child overflows it.
    panel(*top, {-10, -10}, {200, 200}, red);
    widget* inner = panel(*top, {5, 5}, {30, 20}, {0, 0, 0, 1});
    panel(*inner, {-20, -20}, {100, 100}, green);
    frame();
    target.save("clipping", shots);

    // Inside the window's one-pixel content inset, and inside the inner panel's.
    const std::array<int, 2> red_pixels = count_inside_and_outside(target, {21, 21, 79, 59}, is_red);
    const std::array<int, 2> green_pixels = count_inside_and_outside(target, {26, 26, 54, 44}, is_green);
    EXPECT_EQ(red_pixels[0], 58 * 38 - 30 * 20);
    EXPECT_EQ(red_pixels[1], 0);
    EXPECT_EQ(green_pixels[0], 28 * 18);
    EXPECT_EQ(green_pixels[1], 0);
    EXPECT_EQ(lit_inside_and_outside(target, {20, 20, 80, 60})[1], 0);
}

TEST_F(frame_pass_pixels_test, only_the_foreground_window_has_its_frame) {
    draw_target target(target_width, target_height);
    widget* left = window({10, 10}, {50, 40});
    window({80, 10}, {50, 40});
    // Edge and inside of each window, on the middle row.
    const auto edge_over_inside = [&](int x) { return target.pixel(x, 30)[0] - target.pixel(x + 10, 30)[0]; };

    frame();
    target.save("foreground_right", shots);
    EXPECT_GT(edge_over_inside(80), 60);  // half the white highlight over the background
    EXPECT_EQ(edge_over_inside(10), 0);

    ui().set_foreground_container(left);
    frame();
    target.save("foreground_left", shots);
    EXPECT_GT(edge_over_inside(10), 60);
    EXPECT_EQ(edge_over_inside(80), 0);
    EXPECT_EQ(ui().get_top_containers().back(), left);
}

TEST_F(frame_pass_pixels_test, a_disabled_child_is_drawn_at_half_alpha) {
    draw_target target(target_width, target_height);
    widget* top = window({10, 10}, {100, 50});
    panel(*top, {10, 10}, {30, 30}, red);
    panel(*top, {50, 10}, {30, 30}, red)->set_enabled(false);
    frame();
    target.save("disabled_child", shots);

    const pixel enabled = target.pixel(35, 35);
    const pixel disabled = target.pixel(75, 35);
    const pixel behind = target.pixel(100, 35);
    ASSERT_TRUE(is_red(enabled));
    for (size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(disabled[channel], (enabled[channel] + behind[channel]) / 2.0, 3) << "channel " << channel;
}

TEST_F(frame_pass_pixels_test, a_minimised_window_shows_its_title_bar_alone) {
    draw_target target(target_width, target_height);
    widget* top = window({10, 10}, {100, 70}, true);
    panel(*top, {5, 5}, {90, 60}, red);
    const int title_height = top->get_title_bar_size().y;
    ASSERT_GT(title_height, 0);
    frame();
    ASSERT_GT(count_inside_and_outside(target, {0, 0, target_width, target_height}, is_red)[0], 0);

    top->minimize();
    frame();
    target.save("minimised", shots);
    EXPECT_EQ(count_inside_and_outside(target, {0, 0, target_width, target_height}, is_red)[0], 0);
    const std::array<int, 2> lit = lit_inside_and_outside(target, {10, 10, 110, 10 + title_height});
    EXPECT_GT(lit[0], 100 * title_height / 2);
    EXPECT_EQ(lit[1], 0);
}

TEST_F(frame_pass_pixels_test, a_labels_text_stays_inside_its_label_and_its_containers_scissor) {
    draw_target target(target_width, target_height);
    // The window cuts the label's right part off; the label cuts its own text off below.
    widget* top = window({10, 10}, {70, 40});
    top->set_colors({0, 0, 0, 0}, {0, 0, 0, 0});
    auto* text = new label("A text far longer than the window that holds it", 0);
    text->set_size(140, 20);
    top->insert_item(text);
    text->set_position(4, 10);
    frame();
    target.save("label_in_window", shots);

    const auto bright = [](const pixel& pixel) { return pixel[0] > 150; };
    const std::array<int, 2> text_pixels = count_inside_and_outside(target, {14, 20, 79, 40}, bright);
    EXPECT_GT(text_pixels[0], 30);
    // The window's own frame is the one other bright thing, on its edge.
    const std::array<int, 2> frame_and_text = count_inside_and_outside(target, {10, 10, 80, 50}, bright);
    EXPECT_EQ(frame_and_text[1], 0);
}

TEST_F(frame_pass_pixels_test, a_sliders_tooltip_shows_all_four_of_its_lines) {
    constexpr int width = 240, height = 160;
    ui().set_workspace_size(width, height);
    draw_target target(width, height);
    platform::fake_clock clock(100000, 0);
    widget* top = window({0, 0}, {width, height});
    top->set_colors({0, 0, 0, 0}, {0, 0, 0, 0});
    auto* gain = new slider("Gain", 7, 0.5, 0, 1);
    top->insert_item(gain);
    gain->set_position(10, 10);
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    const vec2i on_gain = gain->get_absolute_position();
    pointer.position = {on_gain.x + 5, on_gain.y + 5};
    frame();  // builds the tooltip and starts the rest
    clock.advance_ms(501);
    frame();
    clock.advance_ms(1000);  // faded in
    frame();
    target.save("slider_tooltip", shots);

    const widget* tip = ui().get_tooltip_widget();
    ASSERT_TRUE(tip->is_visible());
    const vec2i at = tip->get_position(), size = tip->get_size();
    const int line = get_backend().text_height(tip->get_item_at_index(0)->get_font());
    ASSERT_GE(size.y, 4 * line) << "the box holds every line";
    // Text in each line's band, inside the box's frame.
    const auto bright = [](const pixel& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
    for (int n = 0; n < 4; ++n) {
        const std::array<int, 4> band{at.x + 2, at.y + 2 + n * line, at.x + size.x - 2, at.y + 2 + (n + 1) * line};
        EXPECT_GT(count_inside_and_outside(target, band, bright)[0], 10) << "line " << n + 1;
    }
}

TEST_F(frame_pass_pixels_test, a_check_box_sized_to_its_caption_shows_it_whole) {
    constexpr int width = 240;
    ui().set_workspace_size(width, target_height);
    draw_target target(width, target_height);
    widget* top = window({0, 0}, {width, target_height});
    top->set_colors({0, 0, 0, 0}, {0, 0, 0, 0});
    auto* tick = new check_box("Start it all", 3, true);
    top->insert_item(tick);
    tick->set_position(10, 20);
    tick->set_auto_size(true);
    ASSERT_EQ(tick->get_display_label(), "Start it all");
    frame();
    target.save("check_box_caption", shots);

    // The caption ends in the ascenders of "ll", not in the baseline dots of a shortened one:
    // lit pixels in the upper half of the text in the last columns of the box.
    const vec2i at = tick->get_absolute_position(), size = tick->get_size();
    const auto bright = [](const pixel& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
    const std::array<int, 4> end_of_caption{at.x + size.x - 6, at.y, at.x + size.x, at.y + size.y / 2};
    EXPECT_GT(count_inside_and_outside(target, end_of_caption, bright)[0], 2);
}

TEST_F(frame_pass_pixels_test, skin_type_207_rounds_the_corners_of_a_background_filled_once_everywhere) {
    draw_target target(target_width, target_height);
    ui().set_opacity(0.5f);  // an overlap filled twice would show brighter
    widget* rounded = window({20, 20}, {60, 40});
    rounded->set_draw_frame(true);
    rounded->set_colors(red, red);
    rounded->set_skin_type(207);
    rounded->set_size(60, 40);
    frame();
    target.save("rounded_background", shots);

    // Radius 9: the corner pixels stay clear, the edges' middles and the centre are filled alike.
    EXPECT_EQ(target.pixel(21, 21)[3], 0);
    EXPECT_EQ(target.pixel(78, 58)[3], 0);
    const pixel centre = target.pixel(50, 40);
    EXPECT_GT(centre[0], 60);
    for (const vec2i at : {vec2i{22, 40}, vec2i{77, 40}, vec2i{50, 22}, vec2i{50, 57}, vec2i{24, 24}})
        EXPECT_TRUE(gl::test::near_rgba(target.pixel(at.x, at.y), centre)) << at.x << ", " << at.y;
}

TEST_F(frame_pass_pixels_test, layers_stack_and_a_modal_box_dims_what_lies_behind_it) {
    draw_target target(target_width, target_height);
    // Added first, the window of the front layer is drawn over the one of layer 0.
    widget* front = window({10, 10}, {60, 60});
    front->set_layer(2);
    panel(*front, {0, 0}, {60, 60}, green);
    widget* back = window({40, 10}, {60, 60});
    back->set_layer(0);
    panel(*back, {0, 0}, {60, 60}, red);
    frame();
    target.save("layers", shots);
    EXPECT_TRUE(is_green(target.pixel(55, 40)));
    EXPECT_TRUE(is_red(target.pixel(90, 40)));
    const int lit_green = target.pixel(55, 40)[1];

    auto* box = new message_box("modal", 5, {0, 0}, true);
    box->set_size(40, 30);
    box->set_alpha(1);
    ui().push_message_box(box, false);
    box->set_position(110, 60);
    frame();
    const pixel box_first = target.pixel(130, 80);
    for (int n = 0; n < 8; ++n) frame();
    target.save("modal_dimmed", shots);
    // Down to 0.3 of its brightness behind the box; the box itself as it was.
    EXPECT_NEAR(target.pixel(55, 40)[1], lit_green * 0.3, 4);
    EXPECT_TRUE(gl::test::near_rgba(target.pixel(130, 80), box_first));
}

// The GL painter drawing every text on its own, as it does outside a frame.
class one_by_one_painter : public gl_painter {
public:
    void begin_batching() override {}
    void end_batching() override {}
};

// Every pixel of the target, row by row.
std::vector<pixel> all_pixels(const draw_target& target) {
    std::vector<pixel> pixels;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) pixels.push_back(target.pixel(x, y));
    return pixels;
}

// Draws a frame with the texts gathered, then one with the painter drawing each text on its own,
// saving both; answers how many pixels tell them apart. Glyph edges may round a level or two
// apart: the quads reach the rasteriser through other arithmetic.
int pixels_unlike_one_by_one(const draw_target& target, const std::string& name, const std::function<void()>& frame) {
    frame();
    target.save(name + "_together", shots);
    const std::vector<pixel> together = all_pixels(target);
    // Behind a recorder, as the GL half puts its painter: the labels' texts were prepared by one.
    set_painter(std::make_shared<frame_recorder>(std::make_shared<one_by_one_painter>()));
    velg_interface::instance().init_fragment_programs();
    frame();
    target.save(name + "_one_by_one", shots);
    const std::vector<pixel> one_by_one = all_pixels(target);
    int differing = 0;
    for (size_t n = 0; n < together.size(); ++n)
        if (!gl::test::near_rgba(together[n], one_by_one[n])) ++differing;
    return differing;
}

TEST_F(frame_pass_pixels_test, texts_drawn_together_look_as_drawn_one_by_one_in_their_order_and_clips) {
    draw_target target(target_width, target_height);
    // Texts cut by their labels and by the window, in two colours, and a front window over the
    // back window's texts with texts of its own.
    widget* back = window({5, 5}, {120, 60});
    const struct {
        const char* text;
        vec2i at;
        vec2i size;
    } labels[] = {{"Cut by its own label", {2, 2}, {50, 16}}, {"Cut by the window on the right", {60, 20}, {140, 16}},
                  {"Under the front window", {2, 40}, {110, 16}}};
    std::vector<label*> texts;
    for (const auto& made : labels) {
        texts.push_back(new label(made.text, 0));
        texts.back()->set_size(made.size.x, made.size.y);
        back->insert_item(texts.back());
        texts.back()->set_position(made.at.x, made.at.y);
    }
    texts[1]->set_text_color({1, 0.5, 0, 1});
    widget* front = window({40, 40}, {100, 50});
    panel(*front, {0, 0}, {100, 50}, green);
    auto* over = new label("Front text", 0);
    over->set_size(90, 16);
    front->insert_item(over);
    over->set_position(4, 4);

    EXPECT_EQ(pixels_unlike_one_by_one(target, "texts", frame), 0);
    // Text was drawn, and none of the back window's shows through the front window's panel.
    EXPECT_GT(count_inside_and_outside(target, {5, 5, 125, 65}, [](const pixel& p) { return p[0] > 150; })[0], 50);
    EXPECT_TRUE(is_green(target.pixel(60, 60)));
}

TEST_F(frame_pass_pixels_test, a_frame_held_and_replayed_shows_what_the_pass_draws_straight) {
    draw_target target(target_width, target_height);
    widget* back = window({5, 5}, {120, 60}, true);
    panel(*back, {0, 0}, {60, 20}, red);
    auto* text = new label("Held, then drawn", 0);
    text->set_size(110, 16);
    text->set_text_color({1, 0.5, 0, 1});
    back->insert_item(text);
    text->set_position(4, 24);
    auto* box = new message_box("modal", 5, {0, 0}, true);
    box->set_size(60, 40);
    ui().push_message_box(box, false);
    box->set_position(90, 50);
    // The box faded in and the backdrop dimmed: every later frame draws the same.
    for (int n = 0; n < 12; ++n) frame();
    frame();
    target.save("drawn_straight", shots);
    const std::vector<pixel> straight = all_pixels(target);

    ASSERT_TRUE(draw_frame(true, [] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }));
    target.save("held_and_replayed", shots);
    EXPECT_EQ(all_pixels(target), straight);
    EXPECT_GT(count_inside_and_outside(target, {5, 5, 125, 65}, [](const pixel& p) { return p[0] > 100; })[0], 50);
    // Unchanged: nothing reaches GL, the target keeps what it shows.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(draw_frame(false, [] { ADD_FAILURE() << "set up for an unchanged frame"; }));
    EXPECT_EQ(lit_inside_and_outside(target, {0, 0, target_width, target_height})[0], 0);
}

TEST_F(frame_pass_pixels_test, texts_held_past_the_draws_beside_them_look_as_drawn_one_by_one) {
    draw_target target(target_width, target_height);
    // Rows as a table draws them: a background, texts on it and toggles beside them, each row's
    // background drawn after the texts above it; a skin image in one row drawn over its first
    // text, and a panel drawn last over another text.
    widget* rows = window({0, 0}, {target_width, target_height});
    constexpr int row_count = 5;
    for (int row = 0; row < row_count; ++row) {
        widget* background = panel(*rows, {0, row * 15}, {150, 15}, row % 2 ? red : green);
        for (int column = 0; column < 2; ++column) {
            auto* text = new label("row " + std::to_string(row), 0);
            text->set_size(50, 15);
            background->insert_item(text);
            text->set_position(column * 55, 0);
        }
        auto* on = new toggle("", 0, row % 2 == 0);
        on->set_size(13, 13);
        background->insert_item(on);
        on->set_position(120, 1);
        if (row != 3) continue;
        auto* cover = new label("", 0);
        cover->set_skin_type(skin_search);
        cover->set_size(16, 13);
        background->insert_item(cover);
        cover->set_position(4, 1);
    }
    widget* over = window({60, 30}, {30, 10});
    panel(*over, {0, 0}, {30, 10}, red);

    EXPECT_EQ(pixels_unlike_one_by_one(target, "texts_held", frame), 0);
    // Every row shows its text over its background; the panel hides the text under it.
    for (int row = 0; row < row_count; ++row)
        EXPECT_GT(count_inside_and_outside(target, {0, row * 15, 50, row * 15 + 15},
                                           [](const pixel& p) { return p[0] > 150 && p[1] > 150; })[0],
                  10)
            << row;
    EXPECT_EQ(count_inside_and_outside(target, {62, 32, 88, 38}, [](const pixel& p) { return p[1] > 150; })[0], 0);
}

TEST_F(frame_pass_pixels_test, skin_images_held_together_keep_their_order_with_the_shapes_and_texts_they_overlap) {
    draw_target target(target_width, target_height);
    // Rows of one skin image four times over, each held with those of the rows above: one with
    // its own text over it, one over an image held in another batch, one over a text drawn
    // before it, one under a panel drawn after it, all on the row's background.
    const rgba blue{0, 0, 10, 1};
    constexpr int skin_not_valid = 70;
    widget* rows = window({0, 0}, {target_width, target_height});
    constexpr int row_count = 4;
    const auto icon = [](widget& row, const std::string& text, int x, int skin_type = skin_search) {
        auto* made = new label(text, 0);
        made->set_skin_type(skin_type);
        made->set_size(16, 16);
        row.insert_item(made);
        made->set_position(x, 2);
    };
    for (int row = 0; row < row_count; ++row) {
        widget* background = panel(*rows, {0, row * 20}, {150, 20}, row % 2 ? red : green);
        icon(*background, "Ab", 4);
        icon(*background, "", 114, skin_not_valid);
        icon(*background, "", 122);
        auto* under = new label("under", 0);
        under->set_size(40, 16);
        background->insert_item(under);
        under->set_position(30, 2);
        icon(*background, "", 40);
        icon(*background, "", 80);
        panel(*background, {88, 4}, {12, 10}, blue);
    }

    EXPECT_EQ(pixels_unlike_one_by_one(target, "images_held", frame), 0);
    const auto is_blue = [](const pixel& p) { return p[2] > 200 && p[0] < 40 && p[1] < 40; };
    for (int row = 0; row < row_count; ++row) {
        const int top = row * 20;
        // The panel hides the image under it; the image shows beside the panel.
        EXPECT_EQ(count_inside_and_outside(target, {88, top + 4, 100, top + 14}, is_blue)[0], 12 * 10) << row;
        const pixel behind = target.pixel(145, top + 10);
        const auto off_background = [&](const pixel& p) { return !static_cast<bool>(gl::test::near_rgba(p, behind)); };
        EXPECT_GT(count_inside_and_outside(target, {80, top + 2, 88, top + 18}, off_background)[0], 10) << row;
    }
}

// What a frame's caller has set before the pass, and finds after it.
struct gl_state {
    bool blend;
    bool depth_test;
    bool scissor_test;
    std::array<int, 2> blend_function;
    std::array<float, 4> colour;
};

gl_state read_gl_state() {
    gl_state state{};
    state.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    state.depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    state.scissor_test = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC_RGB, &state.blend_function[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &state.blend_function[1]);
    glGetFloatv(GL_CURRENT_COLOR, state.colour.data());
    return state;
}

TEST_F(frame_pass_pixels_test, the_pass_leaves_the_gl_state_as_it_found_it_straight_or_held_and_replayed) {
    draw_target target(target_width, target_height);
    widget* top = window({10, 10}, {100, 60}, true);
    panel(*top, {-5, 5}, {200, 20}, red);
    auto* text = new label("state", 0);
    top->insert_item(text);
    text->set_position(5, 30);
    const gl_state cases[] = {
        {false, true, false, {GL_ONE, GL_ZERO}, {0.25f, 0.5f, 0.75f, 1.0f}},
        {true, false, false, {GL_SRC_ALPHA, GL_ONE}, {1.0f, 1.0f, 1.0f, 0.5f}},
    };
    const std::function<void()> passes[] = {[] { ui().draw(); }, [] { draw_frame(true, [] {}); }};
    for (const auto& pass : passes) {
        for (const gl_state& before : cases) {
            before.blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            before.depth_test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glBlendFunc(static_cast<GLenum>(before.blend_function[0]), static_cast<GLenum>(before.blend_function[1]));
            glColor4fv(before.colour.data());
            GLint projection_depth = 0, modelview_depth = 0;
            glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
            while (glGetError() != GL_NO_ERROR) {
            }

            pass();

            const gl_state after = read_gl_state();
            EXPECT_EQ(after.blend, before.blend);
            EXPECT_EQ(after.depth_test, before.depth_test);
            EXPECT_EQ(after.scissor_test, before.scissor_test);
            EXPECT_EQ(after.blend_function, before.blend_function);
            EXPECT_EQ(after.colour, before.colour);
            GLint program = -1, depth = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            EXPECT_EQ(program, 0);
            glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, projection_depth);
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, modelview_depth);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ZERO);
    target.save("state_kept", shots);
}

}  // namespace
}  // namespace kelm::velg::test
