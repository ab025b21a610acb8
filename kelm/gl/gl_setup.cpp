/*
 * Prepares the GL entry points, size limits and debug output for contexts. GLEW is initialised at
 * most once per process, guarded by an atomic flag. The debug receiver fetches its own entry
 * points from the driver, so it can be installed before GLEW is ready, whereas the message filters
 * go through GLEW's pointer and do nothing until that is loaded. Messages that pass the filters
 * reach the callback, which sorts them into two log levels.
 */
#include "kelm/gl/gl_setup.h"

#include <GL/glew.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "kelm/config_singleton.h"
#include "kelm/gl/gl_context.h"
#include "kelm/gl/picture.h"
#include "kelm/log.h"
#include "kelm/platform/message_box.h"
#include "kelm/platform/opengl.h"

namespace kelm::gl {
namespace {

std::atomic<bool> glew_pending{true};

// The position in each of these three arrays is the bit number in the matching settings mask, so
// reordering entries changes what a stored mask means. For example, source_mask 5 (bits 0 and 2)
// keeps API and shader compiler messages.
constexpr std::array<GLenum, 6> debug_sources = {
    GL_DEBUG_SOURCE_API, GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_SOURCE_SHADER_COMPILER,
    GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_SOURCE_OTHER};
constexpr std::array<GLenum, 9> debug_types = {
    GL_DEBUG_TYPE_ERROR, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR,
    GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_TYPE_MARKER,
    GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_TYPE_POP_GROUP, GL_DEBUG_TYPE_OTHER};
constexpr std::array<GLenum, 4> debug_severities = {
    GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_SEVERITY_MEDIUM, GL_DEBUG_SEVERITY_LOW, GL_DEBUG_SEVERITY_NOTIFICATION};

void GLAPIENTRY gl_debug_callback(GLenum, GLenum type, GLuint, GLenum severity, GLsizei length,
                                  const GLchar* message, const void*) {
    // A negative length means the message is null-terminated; otherwise only that many characters
    // belong to it.
    const std::string text = "GL> " + (length < 0 ? std::string(message) : std::string(message, static_cast<size_t>(length)));
    // The type is tested as well as the severity, so a performance message is logged as verbose
    // even at high severity.
    if (type == GL_DEBUG_TYPE_PERFORMANCE || severity == GL_DEBUG_SEVERITY_LOW ||
        severity == GL_DEBUG_SEVERITY_NOTIFICATION) {
        log_verbose << text;
        return;
    }
    log_error << text;
    if (wait_for_debugger) platform::show_message_box("OpenGL Error", "Waiting for debugger to attach");
}

// The result is cut to 127 characters. A format with two placeholders leaves c unused.
std::string format_limits(const char* format, int a, int b, int c = 0) {
    std::array<char, 128> line{};
    std::snprintf(line.data(), line.size(), format, a, b, c);
    return line.data();
}

}  // namespace

bool wait_for_debugger = false;

bool init_glew() {
    // The exchange lets exactly one caller through, even when several threads arrive together.
    if (!glew_pending.exchange(false)) return false;
    if (glewInit() == GLEW_OK) {
        log_info << "GLEW initialized successfully";
        return true;
    }
    log_error << "GLEW initialization failed";
    return false;
}

void log_gl_limits() {
    const GLint max_tex_wh = gl_integer(GL_MAX_TEXTURE_SIZE);
    const GLint max_tex_d = gl_integer(GL_MAX_3D_TEXTURE_SIZE);
    KELM_ASSERT(max_tex_wh > 0);
    KELM_ASSERT(max_tex_d > 0);
    log_info << format_limits("GL - Max texture size %d x %d x %d", max_tex_wh, max_tex_wh, max_tex_d);
    // Pictures that could never become textures are refused before their pixels are allocated.
    picture::set_max_side(max_tex_wh);
    const GLint max_fb_w = gl_integer(GL_MAX_FRAMEBUFFER_WIDTH);
    const GLint max_fb_h = gl_integer(GL_MAX_FRAMEBUFFER_HEIGHT);
    KELM_ASSERT(max_fb_w > 0);
    KELM_ASSERT(max_fb_h > 0);
    KELM_ASSERT(max_fb_w == max_tex_wh);
    log_info << format_limits("GL - Max framebuffer size %d x %d", max_fb_w, max_fb_h);
}

void apply_debug_filters() {
    const gl_debug_settings& settings = config_singleton::instance().get_debug_settings();
    if (!settings.debug_context || !glDebugMessageControl) return;
    if (!settings.verbose) {
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        return;
    }
    // Everything is switched on first, then each clear bit switches its group off. A message
    // therefore gets through only if its source, type and severity bits are all set.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    for (size_t bit = 0; bit < debug_sources.size(); ++bit)
        if (!(settings.source_mask & (1 << bit)))
            glDebugMessageControl(debug_sources[bit], GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    for (size_t bit = 0; bit < debug_types.size(); ++bit)
        if (!(settings.type_mask & (1 << bit)))
            glDebugMessageControl(GL_DONT_CARE, debug_types[bit], GL_DONT_CARE, 0, nullptr, GL_FALSE);
    for (size_t bit = 0; bit < debug_severities.size(); ++bit)
        if (!(settings.severity_mask & (1 << bit)))
            glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, debug_severities[bit], 0, nullptr, GL_FALSE);
}

void install_gl_debug_callback(void* user_data) {
    // GLEW is not initialised yet for the first context: the driver's entry points are asked.
    const auto control = reinterpret_cast<PFNGLDEBUGMESSAGECONTROLPROC>(platform::get_gl_proc_address("glDebugMessageControl"));
    if (KELM_ASSERT(control != nullptr, "Could not retrieve address of glDebugMessageControl()."))
        control(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    const auto install = reinterpret_cast<PFNGLDEBUGMESSAGECALLBACKPROC>(platform::get_gl_proc_address("glDebugMessageCallback"));
    if (KELM_ASSERT(install != nullptr, "Could not retrieve address of glDebugMessageCallback()."))
        install(gl_debug_callback, user_data);
    // Synchronous output makes GL run the callback inside the call that raised the message, on the
    // same thread, so a stop in the callback shows the responsible call on the stack.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glEnable(GL_DEBUG_OUTPUT);
}

}  // namespace kelm::gl
