/*
 * Makes, binds, swaps and deletes OpenGL contexts through SDL for windows named by a number, and
 * asks GLX directly about pixel formats and extensions. A context has to be current for its window
 * on the calling thread before swap_gl_buffers accepts that window or the current pixel format can
 * be read. Functions with an error parameter fill it when they fail. The state kept here is a
 * counter of failures for tests; the attributes set before a context is made live in SDL and are
 * shared by all its windows.
 */
#include "kelm/platform/opengl.h"

#include <atomic>
#include <vector>

#include "kelm/platform/linux/sdl_video.h"

// Last: X11's macros (None, Bool, Status) must not reach the headers above.
#include <SDL_syswm.h>
#include <GL/glx.h>

namespace kelm::platform {
namespace {

std::atomic<int32_t> injected_make_current_failures{0};

// Null for a missing window, and also when SDL runs on another video system such as Wayland, where
// no X11 display exists to ask. SDL checks the version stamped into info before it fills the rest,
// so SDL_VERSION has to come first.
Display* x11_display_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// GLX's attribute list for a request, in the order a Windows pixel-format request names them.
std::vector<int> glx_attributes(const gl_pixel_format_request& request) {
    // Names and values alternate. GLX takes the size entries as minimums, so a request for 16
    // depth bits may be met by a format with 24.
    std::vector<int> attributes = {
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_X_RENDERABLE, True,
        GLX_CONFIG_CAVEAT, GLX_NONE,  // full acceleration: no slow or non-conformant format
        GLX_DEPTH_SIZE, request.depth_bits,
        GLX_STENCIL_SIZE, request.stencil_bits,
        GLX_DOUBLEBUFFER, request.double_buffer ? True : False,
        GLX_RENDER_TYPE, request.floating_point ? GLX_RGBA_FLOAT_BIT_ARB : GLX_RGBA_BIT,
        GLX_RED_SIZE, request.red_bits,
        GLX_GREEN_SIZE, request.green_bits,
        GLX_BLUE_SIZE, request.blue_bits,
        GLX_ALPHA_SIZE, request.alpha_bits,
    };
    // Without sample buffers the request's samples value is ignored; with 1 buffer and 4 samples
    // the list gains both pairs.
    if (request.sample_buffers > 0)
        attributes.insert(attributes.end(), {GLX_SAMPLE_BUFFERS, request.sample_buffers, GLX_SAMPLES, request.samples});
    // GLX reads the list up to this None, so it has to stay the last entry.
    attributes.push_back(None);
    return attributes;
}

}  // namespace

native_gl_context create_gl_context(uint32_t window, const gl_context_request& request, std::string& error) {
    SDL_Window* sdl = linux_detail::find_sdl_window(window);
    if (!sdl) {
        error = "no such window";
        return nullptr;
    }
    // SDL makes a legacy context (the driver's highest compatibility version) for a version
    // below 3 without profile or flags, else one through the context-attribute extension. The
    // surface attributes stay as the window was made with: the context must match its visual.
    const bool legacy = request.major_version == 0;
    // SDL keeps these attributes between calls, so each of the four is set every time; otherwise a
    // debug or core request would leak into the next context. Version 0 becomes 2.1 with no
    // profile, while 3.3 core is passed on as it is.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, legacy ? 2 : request.major_version);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, legacy ? 1 : request.minor_version);
    const int profile = request.compatibility_profile ? SDL_GL_CONTEXT_PROFILE_COMPATIBILITY : SDL_GL_CONTEXT_PROFILE_CORE;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, legacy ? 0 : profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, request.debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) error = SDL_GetError();
    return context;
}

bool make_gl_context_current(uint32_t window, native_gl_context context, std::string& error) {
    SDL_Window* sdl = linux_detail::find_sdl_window(window);
    if (context && !sdl) {
        error = "no such window";
        return false;
    }
    // A release before SDL's video is available has nothing to release, so it counts as done.
    if (!context && !linux_detail::open_sdl_video()) return true;
    // Only a real context with a known window uses up an injected failure; releasing the current
    // context never does.
    if (context && injected_make_current_failures.load() > 0) {
        --injected_make_current_failures;
        error = "failure injected by a test";
        return false;
    }
    if (SDL_GL_MakeCurrent(sdl, context) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

// Replaces the count rather than adding to it: 2 makes the next two bindings fail, and 0 ends the
// injection.
void fail_next_gl_make_current(int32_t count) { injected_make_current_failures = count; }

native_gl_context get_current_gl_context() {
    return linux_detail::open_sdl_video() ? SDL_GL_GetCurrentContext() : nullptr;
}

void delete_gl_context(native_gl_context context) {
    if (!context) return;
    // Releases the context on the calling thread only; one that is current on another thread is
    // not released there.
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
}

bool swap_gl_buffers(uint32_t window, std::string& error) {
    SDL_Window* sdl = linux_detail::find_sdl_window(window);
    if (!sdl) {
        error = "no such window";
        return false;
    }
    // SDL_GL_SwapWindow returns nothing, so a wrong window or a missing context has to be found
    // before the call.
    if (!SDL_GL_GetCurrentContext() || SDL_GL_GetCurrentWindow() != sdl) {
        error = "no context of this window is current on this thread";
        return false;
    }
    SDL_GL_SwapWindow(sdl);
    return true;
}

bool set_gl_swap_interval(int32_t interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

int32_t get_gl_swap_interval() { return SDL_GL_GetSwapInterval(); }

gl_pixel_format describe_current_gl_pixel_format() {
    gl_pixel_format format;
    Display* display = glXGetCurrentDisplay();
    if (GLXContext context = glXGetCurrentContext(); display && context)
        glXQueryContext(display, context, GLX_VISUAL_ID_EXT, &format.id);
    // A value SDL cannot read becomes 0, which a caller cannot tell from a format that has none of
    // those bits.
    const auto read = [](SDL_GLattr attribute) {
        int value = 0;
        return SDL_GL_GetAttribute(attribute, &value) == 0 ? value : 0;
    };
    format.red_bits = read(SDL_GL_RED_SIZE);
    format.green_bits = read(SDL_GL_GREEN_SIZE);
    format.blue_bits = read(SDL_GL_BLUE_SIZE);
    format.alpha_bits = read(SDL_GL_ALPHA_SIZE);
    format.depth_bits = read(SDL_GL_DEPTH_SIZE);
    format.stencil_bits = read(SDL_GL_STENCIL_SIZE);
    format.accum_red_bits = read(SDL_GL_ACCUM_RED_SIZE);
    format.accum_green_bits = read(SDL_GL_ACCUM_GREEN_SIZE);
    format.accum_blue_bits = read(SDL_GL_ACCUM_BLUE_SIZE);
    format.accum_alpha_bits = read(SDL_GL_ACCUM_ALPHA_SIZE);
    format.samples = read(SDL_GL_MULTISAMPLESAMPLES);
    format.double_buffer = read(SDL_GL_DOUBLEBUFFER) != 0;
    return format;
}

bool choose_gl_pixel_format(uint32_t window, const gl_pixel_format_request& request, int32_t& format,
                            std::string& error) {
    // Stays -1 when no format matches, and the function still returns true: false is kept for a
    // window without an X11 display.
    format = -1;
    Display* display = x11_display_of(linux_detail::find_sdl_window(window));
    if (!display) {
        error = "no X11 window";
        return false;
    }
    // GLX sorts what matches best first, as the Windows choice does.
    const std::vector<int> attributes = glx_attributes(request);
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes.data(), &count);
    if (configs && count > 0) glXGetFBConfigAttrib(display, configs[0], GLX_VISUAL_ID, &format);
    // Only the array is freed; the configurations it lists belong to the display.
    if (configs) XFree(configs);
    return true;
}

bool get_gl_window_system_extensions(std::string& extensions) {
    Display* display = glXGetCurrentDisplay();
    if (!display || !glXGetCurrentContext()) return false;
    const char* names = glXQueryExtensionsString(display, DefaultScreen(display));
    // A null list becomes an empty string and still counts as success; only a missing current
    // context gives false.
    extensions = names ? names : "";
    return true;
}

void* get_gl_proc_address(const char* name) { return linux_detail::open_sdl_video() ? SDL_GL_GetProcAddress(name) : nullptr; }

}  // namespace kelm::platform
