// What a label draws, read through a recording painter with fixed metrics (7 pixels a byte, 13 a
// line): where its lines go by alignment, its backgrounds by skin type, the clipping of its text,
// the placeholder, and the blinking caret and selection quads while it is edited.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/label.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

// A label whose layout and editing state the test sets directly.
class open_label : public label {
public:
    explicit open_label(const std::string& text) : label(text, 1) {}
    using label::automatic_colors_;
    using label::button_zone_;
    using label::cursor_;
    using label::editable_;
    using label::editing_;
    using label::h_alignment_;
    using label::label_text_lines_;
    using label::text_mode_;
    using label::v_alignment_;

    // Lines of fixed-metric widths; the label's text is the lines joined by new lines.
    void set_lines(const std::vector<std::string>& lines) {
        label_text_lines_.clear();
        label_.clear();
        for (const std::string& line : lines) {
            // The new line counts as one byte of the text, so offsets in cursor_ include it: the
            // lines "abcdef", "ghij" and "klm" start at 0, 7 and 12.
            if (!label_text_lines_.empty()) label_ += "\n";
            label_ += line;
            // The width is worked out here from the bytes instead of by the label's own layout, so
            // "ab" is 2 x 7 = 14 pixels wide.
            label_text_lines_.push_back({line, static_cast<int>(line.size()) * char_width});
        }
    }
};

// The labels are drawn from this corner, so the expected coordinates contain its 10 and 20.
const vec2i text_at{10, 20};

class label_drawing_test : public velg_painter_test {
protected:
    // The (x, y) of every text drawn, in order.
    std::vector<std::vector<float>> text_origins() const {
        std::vector<std::vector<float>> found;
        // The painter records the drawn string as part of the call's name, which is why the prefix
        // is compared and not the whole name.
        for (const painter_call& call : painter_->calls)
            if (call.name.rfind("draw_text ", 0) == 0) found.push_back({call.numbers[0], call.numbers[1]});
        return found;
    }
    // The GL colour in force at each call of the name.
    std::vector<std::vector<float>> colours_at(const std::string& name) const {
        // Replays the recording from its start and carries the last set_color along. White stands
        // until the first one, so after the calls are cleared a colour set earlier is not known
        // here.
        std::vector<std::vector<float>> found;
        std::vector<float> colour{1, 1, 1, 1};
        for (const painter_call& call : painter_->calls) {
            if (call.name == "set_color") colour = call.numbers;
            if (call.name.rfind(name, 0) == 0) found.push_back(colour);
        }
        return found;
    }
    void add_image(int skin_type, int state, vec2i size) {
        ui().get_skin().set_texture(std::make_unique<fixed_image>(size), skin_type, state, 0);
    }
};

TEST_F(label_drawing_test, lines_are_placed_by_alignment_margins_and_line_height) {
    // Across, in a label 100 wide with lines of 14: left is 10 + 4 = 14, right is 10 + 100 - 14 =
    // 96 without a margin, centred is 10 + 86 / 2 = 53. Centring 70 pixels in 20 would start at
    // -15, so that line falls back to the left margin. Down, the second line lies 13 below the
    // first; centred, the first is at 20 + (40 - 26) / 2 + 13 = 40.
    const struct {
        const char* name;
        int h_alignment, v_alignment;
        vec2i size;
        std::vector<std::string> lines;
        std::vector<std::vector<float>> origins;
    } cases[] = {
        {"left, top", 1, 1, {100, 40}, {"ab", "cd"}, {{14, 35}, {14, 48}}},
        {"right, bottom", 2, 2, {100, 40}, {"ab", "cd"}, {{96, 46}, {96, 59}}},
        {"centred", 0, 0, {100, 40}, {"ab", "cd"}, {{53, 40}, {53, 53}}},
        {"centred, wider than the label", 0, 1, {20, 40}, {"abcdefghij"}, {{14, 35}}},
    };
    for (const auto& c : cases) {
        // The recording grows with each draw, and text_origins reads it from the start, so the
        // calls of the case before have to go.
        painter_->calls.clear();
        open_label text("");
        text.set_lines(c.lines);
        text.h_alignment_ = c.h_alignment;
        text.v_alignment_ = c.v_alignment;
        text.set_size(c.size.x, c.size.y);
        text.draw(text_at, 1);
        EXPECT_EQ(text_origins(), c.origins) << c.name;
    }
}

TEST_F(label_drawing_test, a_skin_image_label_shows_its_text_only_when_drawn_plain) {
    add_image(17, 1, {30, 10});
    add_image(1, 1, {30, 10});
    ui().enable_fragment_program(1);
    for (const int skin_type : {17, 1}) {
        painter_->calls.clear();
        open_label text("ok");
        text.set_skin_type(skin_type);
        text.set_size(60, 20);
        text.draw(text_at, 1);
        ASSERT_EQ(painter_->named("draw_image").size(), 1u) << skin_type;
        // The image is stretched to the label's 60 by 20 and does not keep its own 30 by 10.
        EXPECT_EQ(painter_->named("draw_image")[0].numbers, (std::vector<float>{10, 20, 60, 20}));
        EXPECT_EQ(text_origins().size(), skin_type == 1 ? 1u : 0u) << skin_type;
        // The image was drawn through the 2D variant; the mode before it is back.
        EXPECT_EQ(ui().get_program_mode(), 1);
    }
}

TEST_F(label_drawing_test, frames_draw_their_colour_then_the_dimmed_base_colour) {
    const struct {
        int skin_type;
        std::vector<float> frame;
    } cases[] = {{15, {0, 0, 0, 0.5f}}, {16, {0.9f, 0, 0, 0.5f}}, {18, {0.89f, 0.65f, 0, 0.5f}}};
    for (const auto& c : cases) {
        painter_->calls.clear();
        open_label text("x");
        text.set_skin_type(c.skin_type);
        text.draw(text_at, 0.5f);
        // Two fills are expected, the frame first and the base over it, so the order of the two
        // colours matters as much as their values. The alpha given to draw ends up in both.
        const std::vector<std::vector<float>> colours = colours_at("draw_vertices_v2f");
        ASSERT_EQ(colours.size(), 2u) << c.skin_type;
        EXPECT_EQ(colours[0], c.frame);
        // White base x 0.55, at intensity 0.6.
        EXPECT_NEAR(colours[1][0], 0.33f, 1e-6);
        EXPECT_EQ(colours[1][3], 0.5f);
    }
}

TEST_F(label_drawing_test, text_is_clipped_to_the_label_inside_the_scissor_in_force) {
    ui().set_workspace_size(200, 100);
    open_label text("abc");
    text.set_size(50, 16);
    text.draw(text_at, 1);
    std::vector<painter_call> scissors = painter_->named("set_scissor");
    // One call narrows the scissor for the text and one puts back what was there before, here a
    // disabled one.
    ASSERT_EQ(scissors.size(), 2u);
    // Window pixels from the bottom: y = 100 - (20 + 16).
    EXPECT_EQ(scissors[0].numbers, (std::vector<float>{10, 64, 50, 16, 1}));
    EXPECT_EQ(scissors[1].numbers, (std::vector<float>{0, 0, 0, 0, 0}));

    // The scissor in force reaches from x 0 to 30 and the label from 10 to 60, so 10 to 30 is
    // left: a width of 20. The height stays 16, as 64 to 80 lies inside 0 to 100. Clearing the
    // calls afterwards keeps the test's own set_scissor out of the count.
    painter_->set_scissor({0, 0, 30, 100, true});
    painter_->calls.clear();
    text.draw(text_at, 1);
    scissors = painter_->named("set_scissor");
    ASSERT_EQ(scissors.size(), 2u);
    EXPECT_EQ(scissors[0].numbers, (std::vector<float>{10, 64, 20, 16, 1}));
    EXPECT_EQ(scissors[1].numbers, (std::vector<float>{0, 0, 30, 100, 1}));

    // A label wholly outside the scissor in force narrows nothing.
    painter_->set_scissor({100, 0, 30, 100, true});
    painter_->calls.clear();
    text.draw(text_at, 1);
    // The label ends at x 60 and the scissor starts at 100. A single call is recorded instead of
    // the pair of narrowing and putting back.
    EXPECT_EQ(painter_->named("set_scissor").size(), 1u);
}

TEST_F(label_drawing_test, an_empty_search_mode_label_shows_the_placeholder_in_its_text_colour) {
    open_label text("");
    text.text_mode_ = 1;
    text.h_alignment_ = 1;
    text.v_alignment_ = 1;
    text.set_text_color({0, 0.5, 1, 1});
    text.draw(text_at, 1);
    ASSERT_EQ(painter_->named("draw_text Search").size(), 1u);
    EXPECT_EQ(text_origins(), (std::vector<std::vector<float>>{{14, 35}}));
    EXPECT_EQ(colours_at("draw_text").back(), (std::vector<float>{0, 0.5f, 1, 1}));
    // The interface's text colour is back afterwards.
    EXPECT_EQ(ui().get_text_color(), (rgba{1, 1, 1, 1}));
}

TEST_F(label_drawing_test, the_caret_blinks_with_a_period_of_sixty_frames) {
    open_label text("abc");
    text.set_lines({"abc"});
    text.editable_ = true;
    text.editing_ = true;
    text.h_alignment_ = 1;
    text.v_alignment_ = 1;
    // The first two values are equal, so nothing is selected and the quad drawn is the caret
    // alone.
    text.cursor_ = {2, 2, 0};
    // One draw is one step of the blinking. Frames 1 to 29 show the caret, 30 to 59 hide it, and
    // 60 and 61 check that it comes back.
    for (int frame = 1; frame <= 61; ++frame) {
        painter_->calls.clear();
        text.draw(text_at, 1);
        const std::vector<painter_call> caret = painter_->named("fill_rect");
        // A hidden caret is still drawn, with alpha 0, so the count is 1 in both halves of the
        // period.
        ASSERT_EQ(caret.size(), 1u);
        // One pixel wide after two characters, a line and two pixels high.
        EXPECT_EQ(caret[0].numbers, (std::vector<float>{10 + 4 + 14, 21, 1, 15}));
        const bool shown = frame % 60 < 30;
        EXPECT_EQ(colours_at("fill_rect")[0][3], shown ? 1.0f : 0.0f) << frame;
    }
    // The text over it is black; the interface colour is back afterwards.
    EXPECT_EQ(colours_at("draw_text").back(), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(ui().get_text_color(), (rgba{1, 1, 1, 1}));
}

TEST_F(label_drawing_test, a_selection_over_three_lines_draws_one_quad_a_line) {
    open_label text("");
    text.set_lines({"abcdef", "ghij", "klm"});
    text.text_mode_ = 2;
    text.editable_ = true;
    text.editing_ = true;
    text.h_alignment_ = 1;
    text.v_alignment_ = 1;
    // From line 2 column 1 back to line 0 column 3.
    text.cursor_ = {13, 3, 0};
    text.draw(text_at, 1);
    const std::vector<painter_call> quads = painter_->named("fill_rect");
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].numbers, (std::vector<float>{14 + 21, 21, 21, 15}));
    EXPECT_EQ(quads[1].numbers, (std::vector<float>{14, 34, 28, 15}));
    EXPECT_EQ(quads[2].numbers, (std::vector<float>{14, 47, 7, 15}));
}

TEST_F(label_drawing_test, a_search_field_under_the_pointer_lightens_and_shows_its_hover_icon) {
    // The images have different sizes so that the numbers of draw_image tell which one was chosen:
    // 8 is idle, 10 hovered and empty, 12 hovered with text. The image of type 183 appears only in
    // the case with text.
    add_image(184, 1, {8, 8});
    add_image(184, 2, {10, 10});
    add_image(184, 3, {12, 12});
    add_image(183, 1, {6, 6});
    // An icon of width w starts at 10 + 100 - 3 - w and is centred in the height of 20: w = 8
    // gives y = 20 + 6, w = 12 gives y = 20 + 4.
    const struct {
        const char* name;
        std::string text;
        int zone;
        float frame_grey;
        std::vector<std::vector<float>> images;
    } cases[] = {
        {"idle", "", 0, 0.4f, {{10 + 100 - 3 - 8, 20 + 6, 8, 8}}},
        {"hovered", "", 3, 0.55f, {{10 + 100 - 3 - 10, 20 + 5, 10, 10}}},
        {"with text", "a", 3, 0.55f, {{10 + 100 - 3 - 12, 20 + 4, 12, 12}, {10 + 85 - 5 - 6, 20 + 7, 6, 6}}},
    };
    for (const auto& c : cases) {
        painter_->calls.clear();
        open_label field(c.text);
        field.set_skin_type(185);
        field.set_size(100, 20);
        // The zone is set directly, so no pointer has to be moved over the field for the hover
        // look.
        field.button_zone_ = c.zone;
        field.draw(text_at, 1);
        const std::vector<std::vector<float>> colours = colours_at("draw_vertices_v2f");
        ASSERT_EQ(colours.size(), 2u) << c.name;
        EXPECT_EQ(colours[0], (std::vector<float>{c.frame_grey, c.frame_grey, c.frame_grey, 1})) << c.name;
        std::vector<std::vector<float>> images;
        for (const painter_call& call : painter_->named("draw_image")) images.push_back(call.numbers);
        EXPECT_EQ(images, c.images) << c.name;
    }
}

}  // namespace
}  // namespace kelm::velg::test
