#pragma once
// The toolkit's fragment program in the two variants, switched by mode as the toolkit does it
// (0 none, 1 rectangle, 2 2D, 3 2D set up for distance-field text), and handed to the font
// manager for its text drawing.

#include "kelm/gl/font_manager.h"
#include "kelm/gl/fragment_program.h"
#include "kelm/gl/velg_fp.h"

namespace kelm::gl::test {

class text_program {
public:
    text_program() {
        rectangle_.load_program(velg_fp_source(false), velg_fp_entry_point);
        texture_2d_.load_program(velg_fp_source(true), velg_fp_entry_point);
        for (fragment_program* program : {&rectangle_, &texture_2d_}) {
            program->set_parameter_1f(velg_fp_global_brightness, 1);
            program->set_parameter_1f(velg_fp_color_brightness, 1);
            program->set_parameter_1f(velg_fp_intensity, 1);
            program->set_parameter_3f(velg_fp_tex_kernel, 0, 0, 0);
        }
        font_manager::instance().set_program_switch(
            {[this] { return mode_; }, [this](int32_t mode) { enable(mode); }});
    }
    ~text_program() { font_manager::instance().set_program_switch({}); }

    void enable(int32_t mode) {
        if (mode == 3) {
            texture_2d_.set_parameter_1f(velg_fp_colorize, 6);
            texture_2d_.set_parameter_1f(velg_fp_sdf_filter_size, 22);
            texture_2d_.set_parameter_1f(velg_fp_sdf_premultiplied, 0);
        }
        if (mode == 1) rectangle_.bind();
        else if (mode == 2 || mode == 3) texture_2d_.bind();
        else texture_2d_.unbind();
        mode_ = mode;
    }

    // Colouring mode of the next draws on both variants.
    void set_colorize(float mode) {
        rectangle_.set_parameter_1f(velg_fp_colorize, mode);
        texture_2d_.set_parameter_1f(velg_fp_colorize, mode);
    }

    bool is_loaded() const { return rectangle_.is_loaded() && texture_2d_.is_loaded(); }

private:
    fragment_program rectangle_;
    fragment_program texture_2d_;
    int32_t mode_ = 0;
};

}  // namespace kelm::gl::test
