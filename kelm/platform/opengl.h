#pragma once
// OpenGL contexts on the windows of window.h: creation with a version, profile and debug flag,
// making current on the calling thread, buffer swaps, the swap interval, the current surface's
// pixel format, the choice of a pixel format among the display's, the window system's GL
// extensions and GL entry points. Contexts stay compatibility contexts where the driver
// allows (the toolkit draws with the fixed-function pipeline).

#include <cstdint>
#include <string>

namespace kelm::platform {

// An OpenGL context of the display server; null is none.
using native_gl_context = void*;

struct gl_context_request {
    int32_t major_version = 0;  // 0: the legacy request, the driver's highest compatibility version
    int32_t minor_version = 0;
    bool compatibility_profile = true;
    bool debug = false;
};

// A context for a window of window.h, made current on the calling thread; null with the reason
// in `error` when the driver refuses the request.
native_gl_context create_gl_context(uint32_t window, const gl_context_request& request, std::string& error);
// Makes the context current on the calling thread for the window; window 0 and null release the
// calling thread's context. False with the reason in `error`.
bool make_gl_context_current(uint32_t window, native_gl_context context, std::string& error);
// Fault injection for tests: the next `count` calls that make a context current fail as a
// refusing driver's would.
void fail_next_gl_make_current(int32_t count);
// The context current on the calling thread, or null.
native_gl_context get_current_gl_context();
// Releases it first when it is current on the calling thread.
void delete_gl_context(native_gl_context context);
// Shows the back buffer of the window's surface; false with the reason in `error` when the
// window is gone or has no context current on this thread.
bool swap_gl_buffers(uint32_t window, std::string& error);

// The calling thread's current context's swap interval (0 none, 1 vertical sync); false when
// the driver has no swap control.
bool set_gl_swap_interval(int32_t interval);
int32_t get_gl_swap_interval();

// What the current context's surface has, as a pixel-format description gives it.
struct gl_pixel_format {
    int32_t id = -1;  // the display's number for the format (the X visual's id); -1 unknown
    int32_t red_bits = 0;
    int32_t green_bits = 0;
    int32_t blue_bits = 0;
    int32_t alpha_bits = 0;
    int32_t depth_bits = 0;
    int32_t stencil_bits = 0;
    int32_t accum_red_bits = 0;
    int32_t accum_green_bits = 0;
    int32_t accum_blue_bits = 0;
    int32_t accum_alpha_bits = 0;
    int32_t samples = 0;
    bool double_buffer = false;
};
gl_pixel_format describe_current_gl_pixel_format();

// What a surface is asked to have at least: bits per channel, depth and stencil bits, double
// buffering, floating-point channels, multisampling.
struct gl_pixel_format_request {
    int32_t red_bits = 8;
    int32_t green_bits = 8;
    int32_t blue_bits = 8;
    int32_t alpha_bits = 8;
    int32_t depth_bits = 16;
    int32_t stencil_bits = 8;
    bool double_buffer = true;
    bool floating_point = false;
    int32_t sample_buffers = 0;
    int32_t samples = 0;
};
// The display's best fully accelerated window format of the window's display that has at least
// what the request asks (its id, as gl_pixel_format gives it), or -1 when it has none. False,
// with the reason in `error`, when the display's GL binding cannot be asked.
bool choose_gl_pixel_format(uint32_t window, const gl_pixel_format_request& request, int32_t& format,
                            std::string& error);
// The extensions of the window system's GL binding (GLX) on the current context's display,
// separated by single spaces; false when no context is current.
bool get_gl_window_system_extensions(std::string& extensions);

// A GL entry point of the current driver, or null.
void* get_gl_proc_address(const char* name);

}  // namespace kelm::platform
