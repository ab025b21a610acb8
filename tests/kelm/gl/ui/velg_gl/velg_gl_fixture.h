#pragma once
// A GL window with the toolkit's GL half installed on a fresh interface, its programs built;
// taken out again before the window's context goes.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "kelm/gl/ui/velg_gl/velg_toolkit_input.h"
#include "tests/kelm/gl/drawing_fixture.h"
#include "tests/support/test_paths.h"

namespace kelm::velg::test {

// The toolkit receives the GL windows' input for the scope.
class installed_toolkit_input {
public:
    installed_toolkit_input() { gl::set_toolkit_input(&input_); }
    ~installed_toolkit_input() { gl::set_toolkit_input(nullptr); }
    installed_toolkit_input(const installed_toolkit_input&) = delete;
    installed_toolkit_input& operator=(const installed_toolkit_input&) = delete;

private:
    velg_toolkit_input input_;
};

using gl::test::near_rgba;
using gl::test::rgba;

inline const std::string skin_folder = kelm::test::skin_dir();
inline const std::string screenshots = "kelm_gl_ui_velg_gl";

class velg_gl_test : public gl::test::gl_drawing_test {
protected:
    void SetUp() override {
        gl_drawing_test::SetUp();
        if (HasFatalFailure()) return;
        velg_interface::destroy_instance();
        install_gl_half();
        ui().init_fragment_programs();
        ASSERT_TRUE(get_painter().is_program_loaded(program_variant::texture_2d));
    }
    void TearDown() override {
        uninstall_gl_half();
        velg_interface::destroy_instance();
        gl_drawing_test::TearDown();
    }

    static velg_interface& ui() { return velg_interface::instance(); }
    static painter& gl() { return get_painter(); }

    // Blended drawing, as the frame pass draws: coverage and transparency show in the picture.
    static void blend_as_a_frame() {
        gl().set_enabled(capability::blend, true);
        gl().set_blend_function({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    }

    // Pixels of the target whose alpha passes one half, inside and outside a rectangle.
    static std::array<int, 2> lit_inside_and_outside(const gl::test::draw_target& target, int left, int top,
                                                     int right, int bottom) {
        std::array<int, 2> lit{};
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                if (target.pixel(x, y)[3] > 128) ++lit[x >= left && x < right && y >= top && y < bottom ? 0 : 1];
        return lit;
    }
};

}  // namespace kelm::velg::test
