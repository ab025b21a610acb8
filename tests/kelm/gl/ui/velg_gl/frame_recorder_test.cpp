// The frame recorder in front of the recording painter: a frame like the last one replayed
// passes nothing on; any change (a text, a place, a colour, a texture's texels, a fade, the
// tooltip coming up) makes the frame pass on whole; and what a replay passes on is what the
// frame pass draws straight into the painter, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/frame_recorder.h"
#include "kelm/platform/clock.h"
#include "tests/kelm/gl/ui/velg/velg_fixture.h"

namespace kelm::velg::test {
namespace {

class frame_recorder_test : public velg_test {
protected:
    void SetUp() override {
        velg_test::SetUp();
        set_painter(recorder_);
        ui().set_workspace_size(400, 300);
        ui().init_fragment_programs();
        window_ = new widget("window", 1, true, true, false, {0, 0});
        window_->set_size(200, 120);
        ui().add_top_container(window_);
        text_ = new label("hello", 2);
        text_->set_size(100, 20);
        window_->insert_item(text_);
        text_->set_position(10, 10);
    }
    void TearDown() override {
        set_painter(nullptr);
        velg_test::TearDown();
    }

    // One frame through the recorder, replayed when it changed; whether it did.
    bool frame() {
        inner_->calls.clear();
        recorder_->begin_frame();
        ui().draw();
        const bool changed = recorder_->end_frame();
        if (changed) recorder_->replay();
        return changed;
    }
    // Frames until one is like the last: the windows have faded in, the tooltip is built.
    void settle() {
        for (int n = 0; n < 30 && frame(); ++n) {
        }
    }
    // What reached the inner painter but the freeing of GL objects, which runs every frame.
    std::vector<std::string> drawn() const {
        std::vector<std::string> names;
        for (const painter_call& call : inner_->calls)
            if (call.name != "flush_deferred_deletions") names.push_back(call.name);
        return names;
    }
    bool drew(const std::string& name) const {
        const std::vector<std::string> names = drawn();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    std::shared_ptr<recording_painter> inner_ = std::make_shared<recording_painter>();
    std::shared_ptr<frame_recorder> recorder_ = std::make_shared<frame_recorder>(inner_);
    widget* window_ = nullptr;
    label* text_ = nullptr;
};

TEST_F(frame_recorder_test, an_unchanged_frame_passes_nothing_on_and_a_changed_one_passes_on_whole) {
    const struct {
        const char* change;
        std::function<void()> make;
        const char* then_drawn;
    } cases[] = {
        {"a label's text", [this] { text_->set_label("world"); }, "draw_text world"},
        {"a text back to an earlier one", [this] { text_->set_label("hello"); },
         "draw_text hello"},
        {"a window's place", [this] { window_->set_position(30, 40); }, "draw_text hello"},
        {"a text colour", [this] { text_->set_text_color({1, 0, 0, 1}); }, "draw_text hello"},
        {"a texture's texels", [] { gl::note_texel_change(); }, "draw_text hello"},
    };
    ASSERT_TRUE(frame()) << "the first frame is always drawn";
    EXPECT_TRUE(drew("draw_text hello"));
    settle();
    for (const auto& one : cases) {
        EXPECT_FALSE(frame()) << "before " << one.change;
        EXPECT_EQ(drawn(), std::vector<std::string>{}) << "before " << one.change;
        one.make();
        EXPECT_TRUE(frame()) << one.change;
        EXPECT_TRUE(drew(one.then_drawn)) << one.change;
        EXPECT_TRUE(drew("pop_projection")) << one.change << ": the frame reached its end";
        settle();
    }
}

TEST_F(frame_recorder_test, a_replay_passes_on_what_the_frame_pass_draws_straight_into_the_painter_in_order) {
    auto* second = new label("second text", 3);
    second->set_text_color({0, 1, 0, 1});
    second->set_size(120, 20);
    window_->insert_item(second);
    second->set_position(10, 40);
    const auto straight_frame = [this] {
        inner_->calls.clear();
        ui().draw();
        std::vector<painter_call> calls = inner_->calls;
        std::erase_if(calls, [](const painter_call& call) { return call.name == "flush_deferred_deletions"; });
        return calls;
    };
    // Straight into the painter until the windows have faded in and two frames draw alike.
    set_painter(inner_);
    std::vector<painter_call> straight = straight_frame();
    for (int settling = 0; settling < 30; ++settling) {
        std::vector<painter_call> next = straight_frame();
        const bool alike = next.size() == straight.size() &&
                           std::equal(next.begin(), next.end(), straight.begin(), [](const auto& a, const auto& b) {
                               return a.name == b.name && a.numbers == b.numbers && a.vertices == b.vertices;
                           });
        straight = std::move(next);
        if (alike) break;
    }
    set_painter(recorder_);
    ASSERT_TRUE(frame());
    std::vector<painter_call> replayed = inner_->calls;
    std::erase_if(replayed, [](const painter_call& call) { return call.name == "flush_deferred_deletions"; });

    ASSERT_EQ(replayed.size(), straight.size());
    for (size_t n = 0; n < straight.size(); ++n) {
        EXPECT_EQ(replayed[n].name, straight[n].name) << n;
        // A range of vertices comes from the recorder's copy, from another first vertex.
        const size_t from = straight[n].vertices.empty() ? 0 : 1;
        EXPECT_EQ(std::vector<float>(replayed[n].numbers.begin() + from, replayed[n].numbers.end()),
                  std::vector<float>(straight[n].numbers.begin() + from, straight[n].numbers.end()))
            << n << " " << straight[n].name;
        EXPECT_EQ(replayed[n].vertices, straight[n].vertices) << n << " " << straight[n].name;
        EXPECT_EQ(replayed[n].image, straight[n].image) << n << " " << straight[n].name;
    }
    EXPECT_TRUE(drew("draw_text second text"));
}

// Each kind of call that the recorder holds reaches the painter behind it as it was given, in a
// frame and replayed as well as outside a frame, where it passes on at once.
TEST_F(frame_recorder_test, every_held_call_passes_on_with_the_numbers_it_was_given) {
    const auto draw = [](painter& gl) {
        gl.set_color({0.1f, 0.2f, 0.3f, 0.4f});
        gl.bind_program(program_variant::texture_2d);
        gl.set_program_parameter(program_variant::rectangle, 3, 0.5f, -2.0f, 7.25f);
        gl.unbind_program(program_variant::texture_2d);
        gl.fill_rect(1.5f, 2.5f, 30, 40);
        gl.draw_line(-1, 2, 3.75f, -4);
        gl.set_line_width(2.5f);
        gl.set_point_size(3);
        gl.fill_triangle(1, 2, 3, 4, 5, 6.5f);
        gl.fill_arc(-12, 34, 9, 24, 0.25f, 3.5f);
        gl.push_matrix();
        gl.translate(-7.5f, 8);
        gl.rotate(45);
        gl.pop_matrix();
        gl.set_scissor({-3, 4, 500, 600, true});
        gl.push_projection({640, 480, 1.25, {-20, 30}});
        gl.pop_projection();
        gl.set_enabled(capability::line_smooth, true);
        gl.set_blend_function({blend_src_alpha, blend_one_minus_src_alpha});
        gl.begin_batching();
        gl.end_batching();
        gl.push_debug_group("table");
        gl.pop_debug_group();
    };
    recording_painter straight;
    draw(straight);
    const auto as_given = [](const std::vector<painter_call>& calls) {
        std::vector<std::pair<std::string, std::vector<float>>> kept;
        for (const painter_call& call : calls)
            if (call.name != "flush_deferred_deletions") kept.emplace_back(call.name, call.numbers);
        return kept;
    };

    inner_->calls.clear();
    recorder_->begin_frame();
    draw(*recorder_);
    EXPECT_TRUE(as_given(inner_->calls).empty());
    ASSERT_TRUE(recorder_->end_frame());
    recorder_->replay();
    EXPECT_EQ(as_given(inner_->calls), as_given(straight.calls));

    inner_->calls.clear();
    draw(*recorder_);
    EXPECT_EQ(as_given(inner_->calls), as_given(straight.calls));
}

TEST_F(frame_recorder_test, a_fading_backdrop_draws_every_frame_of_its_fade_then_holds_still) {
    settle();
    ui().push_message_box(new message_box("question", 3, {60, 40}, true), false);
    // The box fades in while the backdrop darkens a tenth per frame down to 0.3.
    int changed = 0;
    while (frame()) ASSERT_LT(++changed, 30) << "the fade never settles";
    EXPECT_GE(changed, 7);
    EXPECT_FALSE(frame());
}

TEST_F(frame_recorder_test, the_tooltip_coming_up_after_a_rest_is_drawn) {
    platform::fake_clock clock(100000, 0);
    text_->set_tooltip("a tooltip text");
    mouse_info& pointer = ui().get_mouse_info();
    pointer.action = mouse_hover_move;
    pointer.position = {20, 16 + 20};  // over the label; top containers are registered at y = 16
    settle();
    EXPECT_FALSE(frame());
    clock.advance_ms(501);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(drew("draw_text a tooltip text"));
    EXPECT_FALSE(frame());
}

}  // namespace
}  // namespace kelm::velg::test
