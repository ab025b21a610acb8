#pragma once
// One OpenGL context on a window of the platform layer: created with the version and debug flag
// of the GL debug settings (a compatibility profile), falling back to the driver's legacy
// context when that request is refused; made current on a thread with retries, released,
// swapped with the GL events around each swap, and destroyed. Other threads hand GL work to a
// context with post_command; it runs on the context's thread at its next make_current,
// release_current or swap_buffers.
//
// The first context of the process initialises GLEW and logs the GL size limits. All
// operations but post_command and get_current_context belong to the thread that uses the
// context.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelm/platform/opengl.h"
#include "kelm/platform/window.h"

namespace kelm::gl {

class framebuffer;
struct framebuffer_context_data;

// No share_lists: GLX (and SDL over it) lets a context share another's objects only when it
// is made, never two contexts that already exist.
class gl_context_base {
public:
    virtual ~gl_context_base() = default;

    virtual bool init(uint32_t window, bool vsync, int32_t pixel_format, bool make_current) = 0;
    virtual int32_t choose_format(uint32_t window, int32_t context_type) = 0;
    virtual void destroy() = 0;
    virtual bool make_current() = 0;
    virtual bool release_current() = 0;
    virtual bool swap_buffers() = 0;
    virtual bool vsync() = 0;
    virtual bool set_vsync(bool on) = 0;
    virtual uint32_t hdc() const = 0;
    virtual platform::native_gl_context native_context() const = 0;
};

class gl_context : public gl_context_base {
public:
    using command = std::function<void()>;

    gl_context();
    ~gl_context() override;
    gl_context(const gl_context&) = delete;
    gl_context& operator=(const gl_context&) = delete;

    // The surface that windows holding a context are made with: 32 colour bits with 8 of alpha,
    // 16 depth bits, double buffered.
    static platform::gl_surface_format surface_format();

    // Creates the context for the window (0: none, then only the swap interval is set on
    // whatever context is current). The pixel format is the window's own: it was fixed when the
    // window was made. With make_current the context is current on this thread afterwards,
    // otherwise the context current before the call is again. Returns the set_vsync result.
    bool init(uint32_t window, bool vsync, int32_t pixel_format, bool make_current) override;
    // Takes the window as the context's surface and returns check_format for it.
    int32_t choose_format(uint32_t window, int32_t context_type) override;
    // Fires the context-destroy event with the context current, releases and deletes it, and
    // makes the previously current context current again. Safe to repeat.
    void destroy() override;
    // Up to 10 attempts back to back; then the thread's record and the queued commands.
    bool make_current() override;
    bool release_current() override;
    // Queued commands, GL event 2, the swap, events 3 and 4 (also after a failed swap), then
    // the NVIDIA layer's buffer-swap notification. False when the swap failed.
    bool swap_buffers() override;
    // Swap interval above 0 on the current context; false without swap control.
    bool vsync() override;
    bool set_vsync(bool on) override;
    // The surface the context draws to. X11 has no device context apart from the window: it is
    // the window, from init or choose_format until destroy; 0 when none.
    uint32_t hdc() const override { return hdc_; }
    platform::native_gl_context native_context() const override { return render_context_; }

    // The display's pixel format for a context type: 8 bits per channel (1: with 4 samples; 2:
    // 16-bit floating-point channels; 3: 10-bit colour with 2-bit alpha), 16 depth and 8 stencil
    // bits, double buffered, fully accelerated. -1, with a log line, when there is none.
    static int32_t check_format(uint32_t surface, int32_t context_type);
    // Whether the window system's GL binding has the extension (GL's own list when no context is
    // current), by its exact name.
    static bool has_wgl_extension(const std::string& name);

    // Queues GL work from any thread; dropped, with an error line, once the context is gone.
    void post_command(command work);
    // Runs what was queued so far, in posting order, without the queue's lock.
    void run_commands();

    // The context made current on the calling thread by make_current, or null.
    static gl_context* get_current_context();

    // This context's record of the framebuffer's GL objects, made when missing. Records are
    // guarded by framebuffer_links_mutex (framebuffer.h).
    framebuffer_context_data* get_framebuffer_data(framebuffer& fb);
    // Deletes the record of a framebuffer (by its id) with its GL objects; this context must
    // be current. False, with assertions, when there is none.
    bool release_framebuffer_data(uint64_t framebuffer_id);
    // The framebuffer has let go of this context: its record no longer reaches back to it.
    void mark_framebuffer_released(uint64_t framebuffer_id);
    // Head of the stack of bound tracked framebuffers.
    framebuffer_context_data* bound_framebuffer() const { return bound_framebuffer_; }
    void set_bound_framebuffer(framebuffer_context_data* data) { bound_framebuffer_ = data; }

private:
    // Steps of init.
    void check_pixel_format() const;
    platform::native_gl_context create_requested_context(platform::native_gl_context legacy);
    void install_debug_output();
    void set_render_context(platform::native_gl_context context);

    uint32_t window_ = 0;
    uint32_t hdc_ = 0;
    platform::native_gl_context render_context_ = nullptr;
    std::recursive_mutex commands_mutex_;
    std::vector<command> commands_;
    framebuffer_context_data* bound_framebuffer_ = nullptr;
    std::unordered_map<uint64_t, std::unique_ptr<framebuffer_context_data>> context_data_fb_;
};

// The pixel format a window type asks for: -1 (the window's own) for type 0; for another type,
// check_format's answer, asked through a hidden "dummy window" made for the question. A
// window's surface is fixed when it is made, so init keeps the window's own whatever it gets.
int32_t choose_pixel_format_for_type(int32_t context_type);

// One integer of the current context's state (glGetIntegerv).
int32_t gl_integer(uint32_t parameter);

}  // namespace kelm::gl
