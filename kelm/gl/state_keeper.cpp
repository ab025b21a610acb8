/*
 * Captures GL state as raw bytes or an on/off flag and writes it back later. state_keeper picks
 * the route by number: a capability is read with glIsEnabled and switched back in the destructor,
 * anything else goes through its value_keeper. There layout_of gives a parameter's type and count,
 * read_value fills a byte buffer of that size, and write_back reads the buffer as the same type. A
 * new parameter therefore needs a case in both layout_of and write_back, with matching types. The
 * calls act on the GL context that is current when they run.
 */
#include "kelm/gl/state_keeper.h"

#include <GL/glew.h>

#include <array>
#include <cstring>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

// The run of table entries that are glEnable switches: 2 is GL_BLEND and 14 is GL_LINE_STIPPLE.
// Numbers outside it take the value route in state_keeper.
constexpr int32_t first_capability_state = 2;
constexpr int32_t last_capability_state = 14;

bool is_capability_state(int32_t graphic_state) {
    return graphic_state >= first_capability_state && graphic_state <= last_capability_state;
}

// How a parameter's value is read and stored: count values of one kind.
enum class value_kind { floats, ints, booleans };
struct value_layout {
    value_kind kind;
    size_t count;
};

// Type and count must match what GL writes for the parameter, because GL gets the buffer without
// its size: GL_VIEWPORT declared as one int would let glGetIntegerv write 16 bytes into 4. When
// the result is false, layout is untouched.
bool layout_of(gl_enum parameter, value_layout& layout) {
    switch (parameter) {
        case GL_CURRENT_COLOR:
        case GL_COLOR_CLEAR_VALUE: layout = {value_kind::floats, 4}; return true;
        case GL_POINT_SIZE:
        case GL_LINE_WIDTH: layout = {value_kind::floats, 1}; return true;
        case GL_POLYGON_MODE: layout = {value_kind::ints, 2}; return true;
        case GL_DEPTH_WRITEMASK:
        case GL_SCISSOR_TEST: layout = {value_kind::booleans, 1}; return true;
        case GL_DEPTH_FUNC:
        case GL_BLEND_SRC:
        case GL_BLEND_DST:
        case GL_BLEND_EQUATION_RGB:
        case GL_BLEND_EQUATION_ALPHA:
        case GL_TEXTURE_MIN_FILTER:
        case GL_TEXTURE_MAG_FILTER: layout = {value_kind::ints, 1}; return true;
        case GL_VIEWPORT:
        case GL_SCISSOR_BOX: layout = {value_kind::ints, 4}; return true;
        case GL_MODELVIEW_MATRIX:
        case GL_PROJECTION_MATRIX:
        case GL_TEXTURE_MATRIX: layout = {value_kind::floats, 16}; return true;
        case GL_COLOR_WRITEMASK: layout = {value_kind::booleans, 4}; return true;
        default: return false;
    }
}

// Bytes for the whole value: the 16 floats of a matrix take 64, the 4 ints of the viewport 16.
size_t byte_size(const value_layout& layout) {
    switch (layout.kind) {
        case value_kind::floats: return layout.count * sizeof(GLfloat);
        case value_kind::ints: return layout.count * sizeof(GLint);
        case value_kind::booleans: return layout.count * sizeof(GLboolean);
    }
    return 0;
}

void read_value(gl_enum parameter, const value_layout& layout, void* values) {
    // Filters belong to a texture object rather than to the context, so they need their own query;
    // the answer comes from the 2D texture bound at this moment.
    if (parameter == GL_TEXTURE_MIN_FILTER || parameter == GL_TEXTURE_MAG_FILTER) {
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, static_cast<GLint*>(values));
        return;
    }
    switch (layout.kind) {
        case value_kind::floats: glGetFloatv(parameter, static_cast<GLfloat*>(values)); break;
        case value_kind::ints: glGetIntegerv(parameter, static_cast<GLint*>(values)); break;
        case value_kind::booleans: glGetBooleanv(parameter, static_cast<GLboolean*>(values)); break;
    }
}

GLint current_int(gl_enum parameter) {
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

// The matrix mode stays on the restored matrix afterwards, so code that expects GL_MODELVIEW must
// select it again.
void load_matrix(GLenum mode, const GLfloat* matrix) {
    glMatrixMode(mode);
    glLoadMatrixf(matrix);
}

}  // namespace

gl_enum engine::translate_graphic_state_to_gl(int32_t graphic_state) {
    // The index is the graphic-state number, so entries cannot be reordered and a gap needs
    // GL_INVALID_ENUM. Entries 2 to 14 must stay capabilities, since state_keeper passes them to
    // glIsEnabled.
    static constexpr std::array<gl_enum, 31> table = {
        GL_INVALID_ENUM, GL_INVALID_ENUM,
        GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_POINT_SMOOTH,
        GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_POLYGON_OFFSET_LINE, GL_MULTISAMPLE, GL_CULL_FACE,
        GL_LIGHTING, GL_LINE_STIPPLE,
        GL_INVALID_ENUM,
        GL_CURRENT_COLOR, GL_COLOR_CLEAR_VALUE, GL_LINE_WIDTH, GL_POINT_SIZE, GL_POLYGON_MODE,
        GL_LINE_STIPPLE_PATTERN, GL_BLEND_SRC, GL_BLEND_DST, GL_VIEWPORT, GL_TEXTURE_MIN_FILTER,
        GL_TEXTURE_MAG_FILTER, GL_NEAREST, GL_LINEAR, GL_DEPTH_FUNC, GL_COLOR_WRITEMASK,
    };
    // The range test comes first so that a negative or too large number never indexes the table.
    // The gaps at 0, 1 and 15 fall through to the warning too.
    if (graphic_state >= 0 && graphic_state < static_cast<int32_t>(table.size()) &&
        table[static_cast<size_t>(graphic_state)] != GL_INVALID_ENUM)
        return table[static_cast<size_t>(graphic_state)];
    log_warning << log_module{"graphics"}
                << "engine::translate_graphic_state_to_gl() : graphic state not translated yet : " << graphic_state;
    return GL_INVALID_ENUM;
}

void value_keeper::fetch(gl_enum parameter) {
    if (parameter != 0) release();
    parameter_ = parameter;
    value_layout layout{};
    if (!layout_of(parameter, layout)) {
        log_error << log_module{"gl.value_keeper"} << "value_keeper : could not fetch values : parameter not implemented";
        return;
    }
    parameter_values_.assign(byte_size(layout), 0);
    read_value(parameter, layout, parameter_values_.data());
}

void value_keeper::release() {
    if (parameter_ == 0) return;
    if (!KELM_ASSERT(!parameter_values_.empty(), "value_keeper::release : invalid parameter values")) return;
    // Written back before the buffer is cleared; with parameter_ at 0 afterwards, a second
    // release() returns at once.
    write_back();
    parameter_values_.clear();
    parameter_ = 0;
}

void value_keeper::write_back() const {
    // The same bytes are viewed as three types, but a case may use only the view that layout_of
    // chose for its parameter.
    const auto* floats = reinterpret_cast<const GLfloat*>(parameter_values_.data());
    const auto* ints = reinterpret_cast<const GLint*>(parameter_values_.data());
    const auto* booleans = reinterpret_cast<const GLboolean*>(parameter_values_.data());
    switch (parameter_) {
        case GL_CURRENT_COLOR: glColor4f(floats[0], floats[1], floats[2], floats[3]); break;
        case GL_COLOR_CLEAR_VALUE: glClearColor(floats[0], floats[1], floats[2], floats[3]); break;
        case GL_POINT_SIZE: glPointSize(floats[0]); break;
        case GL_LINE_WIDTH: glLineWidth(floats[0]); break;
        case GL_POLYGON_MODE:
            // Differing faces need two calls, for example GL_LINE in front and GL_FILL behind.
            if (ints[0] == ints[1]) {
                glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(ints[0]));
            } else {
                glPolygonMode(GL_FRONT, static_cast<GLenum>(ints[0]));
                glPolygonMode(GL_BACK, static_cast<GLenum>(ints[1]));
            }
            break;
        case GL_DEPTH_WRITEMASK: glDepthMask(booleans[0]); break;
        case GL_DEPTH_FUNC: glDepthFunc(static_cast<GLenum>(ints[0])); break;
        case GL_VIEWPORT: glViewport(ints[0], ints[1], ints[2], ints[3]); break;
        case GL_SCISSOR_BOX: glScissor(ints[0], ints[1], ints[2], ints[3]); break;
        case GL_SCISSOR_TEST: booleans[0] ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST); break;
        case GL_MODELVIEW_MATRIX: load_matrix(GL_MODELVIEW, floats); break;
        case GL_PROJECTION_MATRIX: load_matrix(GL_PROJECTION, floats); break;
        case GL_TEXTURE_MATRIX: load_matrix(GL_TEXTURE, floats); break;
        // A blend factor or equation goes back beside whatever its partner is now.
        case GL_BLEND_SRC: glBlendFunc(static_cast<GLenum>(ints[0]), static_cast<GLenum>(current_int(GL_BLEND_DST))); break;
        case GL_BLEND_DST: glBlendFunc(static_cast<GLenum>(current_int(GL_BLEND_SRC)), static_cast<GLenum>(ints[0])); break;
        case GL_BLEND_EQUATION_RGB:
            glBlendEquationSeparate(static_cast<GLenum>(ints[0]), static_cast<GLenum>(current_int(GL_BLEND_EQUATION_ALPHA)));
            break;
        case GL_BLEND_EQUATION_ALPHA:
            glBlendEquationSeparate(static_cast<GLenum>(current_int(GL_BLEND_EQUATION_RGB)), static_cast<GLenum>(ints[0]));
            break;
        case GL_COLOR_WRITEMASK: glColorMask(booleans[0], booleans[1], booleans[2], booleans[3]); break;
        // This changes the 2D texture bound at release, so the one bound at fetch must be bound
        // again, or another texture receives its filter.
        case GL_TEXTURE_MIN_FILTER:
        case GL_TEXTURE_MAG_FILTER: glTexParameteriv(GL_TEXTURE_2D, parameter_, ints); break;
        default:
            log_error << log_module{"gl.value_keeper"} << "value_keeper : could not reset values : parameter not implemented";
    }
}

state_keeper::state_keeper(int32_t graphic_state) : graphic_state_(graphic_state) {
    if (is_capability_state(graphic_state)) {
        capability_ = engine::translate_graphic_state_to_gl(graphic_state);
        was_enabled_ = glIsEnabled(capability_) == GL_TRUE;
    } else {
        value_.fetch(engine::translate_graphic_state_to_gl(graphic_state));
    }
}

state_keeper::~state_keeper() {
    if (!is_capability_state(graphic_state_)) {
        value_.release();
        return;
    }
    // The switch is read again, so a scope that ended with it as it began makes no further GL
    // change.
    const bool enabled = glIsEnabled(capability_) == GL_TRUE;
    if (enabled == was_enabled_) return;
    if (was_enabled_)
        glEnable(capability_);
    else
        glDisable(capability_);
}

}  // namespace kelm::gl
