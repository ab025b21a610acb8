#pragma once
// A GL window whose context is current, and an offscreen RGBA target of a few pixels that
// tests draw into with a pixel projection (origin top left, y down, as the toolkit draws),
// read back and save as PNG for a human look.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "kelm/gl/framebuffer.h"
#include "kelm/gl/gl_resources.h"
#include "kelm/gl/gl_tools.h"
#include "kelm/gl/gl_window.h"
#include "kelm/gl/picture.h"
#include "kelm/gl/tex_manager.h"
#include "kelm/gl/texture.h"
#include "tests/kelm/gl/screenshot.h"

namespace kelm::gl::test {

using rgba = std::array<int, 4>;

// The drawing target: a rectangle texture in a framebuffer, bound while the target lives.
class draw_target {
public:
    draw_target(int32_t width, int32_t height) : width_(width), height_(height), fb_(0, true) {
        texture_.upload(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
        fb_.bind();
        fb_.attach_texture(texture_, 0, 0);
        fb_.push_viewport(0, 0, width, height);
        gl_tools::instance().push_ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
        glClearColor(0, 0, 0, 0);
        gl_tools::instance().clear();
    }
    ~draw_target() {
        gl_tools::instance().pop_ortho();
        fb_.pop_viewport();
        fb_.unbind();
    }

    // The pixel at (x, y) counted from the top left.
    rgba pixel(int32_t x, int32_t y) const {
        std::array<uint8_t, 4> value{};
        glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return {value[0], value[1], value[2], value[3]};
    }

    // Saves what was drawn, upright, under the program's screenshot folder.
    void save(const std::string& name, const std::string& program = "kelm_gl_drawing") const {
        picture_rgb shot;
        gl_read_pixels(0, 0, width_, height_, shot, GL_RGB);
        EXPECT_TRUE(picture::save_png((screenshot_folder(program) / (name + ".png")).string(), shot));
    }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    framebuffer& fb() { return fb_; }

private:
    int32_t width_;
    int32_t height_;
    texture_rectangle texture_{true};
    framebuffer fb_;
};

class gl_drawing_test : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<gl_window>("kestrix gl drawing test", 50, 50, 64, 48, platform::ws_popup, true);
        window_->create_context(true, 0, true);
        ASSERT_NE(window_->context().native_context(), nullptr) << "an X display with GL is needed (DISPLAY)";
    }
    // Pooled names belong to this test's context: the next test's context has none of them.
    void TearDown() override {
        tex_manager::instance().clear_pool();
        flush_gl_deletions();
    }

    std::unique_ptr<gl_window> window_;
};

// Channels within `tolerance` of each other.
inline ::testing::AssertionResult near_rgba(const rgba& actual, const rgba& expected, int tolerance = 2) {
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << "), expected (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace kelm::gl::test
