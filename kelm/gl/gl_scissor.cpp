/*
 * Keeps a copy of the rectangle and flag beside GL's own scissor state, so that callers can read
 * them back without a GL query.
 */
#include "kelm/gl/gl_scissor.h"

#include <GL/glew.h>

namespace kelm::gl {

gl_scissor& gl_scissor::instance() {
    static gl_scissor scissor;
    return scissor;
}

void gl_scissor::set_rect(int32_t x, int32_t y, int32_t width, int32_t height) {
    state_.x = x;
    state_.y = y;
    state_.width = width;
    state_.height = height;
    glScissor(x, y, width, height);
}

void gl_scissor::set_enabled(bool on) {
    state_.enabled = on;
    // The flag is stored even while locked.
    if (state_.enabled && !locked_)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

void gl_scissor::set_locked(bool on) { locked_ = on; }

}  // namespace kelm::gl
