#include "kelm/platform/opengl.h"

#include <atomic>

#include "kelm/platform/linux/sdl_video.h"

namespace kelm::platform {
namespace {

std::atomic<int32_t> injected_make_current_failures{0};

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
    if (!context && !linux_detail::open_sdl_video()) return true;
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

void fail_next_gl_make_current(int32_t count) { injected_make_current_failures = count; }

native_gl_context get_current_gl_context() {
    return linux_detail::open_sdl_video() ? SDL_GL_GetCurrentContext() : nullptr;
}

void delete_gl_context(native_gl_context context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
}

bool swap_gl_buffers(uint32_t window, std::string& error) {
    SDL_Window* sdl = linux_detail::find_sdl_window(window);
    if (!sdl) {
        error = "no such window";
        return false;
    }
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

void* get_gl_proc_address(const char* name) { return linux_detail::open_sdl_video() ? SDL_GL_GetProcAddress(name) : nullptr; }

}  // namespace kelm::platform
