#pragma once
// OpenGL contexts on the windows of window.h: creation with a version, profile and debug flag,
// making current on the calling thread, buffer swaps, the swap interval, the current surface's
// pixel format and GL entry points. Contexts stay compatibility contexts where the driver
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

// A GL entry point of the current driver, or null.
void* get_gl_proc_address(const char* name);

}  // namespace kelm::platform
