/*
 * Creates, activates and destroys GL contexts, and tracks which one each thread has made current.
 * Work from other threads is queued by post_command() and run on the thread that next makes this
 * context current, releases it, swaps its buffers or destroys it. The context also owns the
 * per-framebuffer records, whose GL objects have to be deleted while it is current. Three kinds of
 * state have their own locks: native activation, the thread table, and the command queue together
 * with render_context_; the records use the mutex shared with the framebuffers.
 */
#include "kelm/gl/gl_context.h"

#include <GL/glew.h>

#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "kelm/config_singleton.h"
#include "kelm/gl/framebuffer.h"
#include "kelm/gl/gl_hooks.h"
#include "kelm/gl/gl_setup.h"
#include "kelm/gl/gl_window.h"
#include "kelm/log.h"
#include "kelm/system/display/buffer_swap_signal.h"

namespace kelm::gl {
namespace {

constexpr int32_t make_current_attempts = 10;

// Every make-current and context deletion, across all contexts and threads.
std::recursive_mutex& native_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The context made current on each thread.
struct current_context_table {
    std::recursive_mutex mutex;
    std::map<std::thread::id, gl_context*> contexts;
};

current_context_table& current_contexts() {
    // Never freed, so get_current_context() still works for objects destroyed during process exit.
    static current_context_table* table = new current_context_table();
    return *table;
}

void record_current(gl_context* context) {
    std::lock_guard lock(current_contexts().mutex);
    // A thread without a context has no entry at all, which get_current_context() reports as null.
    if (context)
        current_contexts().contexts[std::this_thread::get_id()] = context;
    else
        current_contexts().contexts.erase(std::this_thread::get_id());
}

// Shared by all contexts, so the limits are logged once per process.
std::once_flag limits_logged;

const gl_debug_settings& debug_settings() { return config_singleton::instance().get_debug_settings(); }
bool verbose() { return debug_settings().verbose; }

bool make_native_current(uint32_t window, platform::native_gl_context context, std::string& error) {
    std::lock_guard lock(native_mutex());
    return platform::make_gl_context_current(window, context, error);
}

void delete_native(platform::native_gl_context context) {
    std::lock_guard lock(native_mutex());
    platform::delete_gl_context(context);
}

// What a context type asks of the display's pixel formats.
platform::gl_pixel_format_request request_for_type(int32_t context_type) {
    // Type 1 asks for 4 samples per pixel, type 2 for 16-bit floating-point channels (4 x 16 = 64
    // bits), and type 3 for 10 + 10 + 10 + 2 = 32 bits. Other types keep the request's defaults.
    platform::gl_pixel_format_request request;
    if (context_type == 2) {
        request.floating_point = true;
        request.red_bits = request.green_bits = request.blue_bits = request.alpha_bits = 16;
    } else if (context_type == 3) {
        request.red_bits = request.green_bits = request.blue_bits = 10;
        request.alpha_bits = 2;
    } else if (context_type == 1) {
        request.sample_buffers = 1;
        request.samples = 4;
    }
    return request;
}

}  // namespace

gl_context::gl_context() = default;
gl_context::~gl_context() { destroy(); }

platform::gl_surface_format gl_context::surface_format() { return {32, 8, 16, 0, true}; }

bool gl_context::init(uint32_t window, bool vsync, int32_t, bool make_current_now) {
    // Without a window no context is created and only the swap interval is set.
    if (window != 0) {
        window_ = window;
        hdc_ = window;
        // Has to be read before the legacy context is created, because that creation changes what
        // is current.
        const platform::native_gl_context previous = platform::get_current_gl_context();
        std::string error;
        // The legacy context is made current at creation: the one activation outside the lock.
        const platform::native_gl_context legacy = platform::create_gl_context(window, {}, error);
        if (!legacy) {
            log_error << log_module{"gl.context"} << "init() : could not create an OpenGL context : " << error;
            // Puts the fields back to their empty state, so a failed init leaves no window behind.
            window_ = 0;
            hdc_ = 0;
            return false;
        }
        check_pixel_format();
        platform::native_gl_context context = create_requested_context(legacy);
        if (!context) {
            log_warning << "Could not activate full OpenGL context ; using generic one.";
            context = legacy;
        }
        // Must come before make_current(), which fails while render_context_ is null.
        set_render_context(context);
        if (make_current_now) {
            if (verbose()) log_info << "Context : " << render_context_ << " - make current upon creation";
            // Goes through the member function, so the thread table is updated as well; the native
            // switches made so far during init bypass it.
            make_current();
        } else if (previous) {
            if (verbose()) log_info << "Original Context : " << previous << " - make current upon creation";
            make_native_current(window_, previous, error);
        }
        std::call_once(limits_logged, log_gl_limits);
        // GLEW looks up its entry points through the context that is current at this moment.
        init_glew();
        apply_debug_filters();
    }
    // The result reflects the swap interval alone; a failed context creation has already returned
    // false above.
    return set_vsync(vsync);
}

void gl_context::check_pixel_format() const {
    const platform::gl_pixel_format format = platform::describe_current_gl_pixel_format();
    // Too little alpha is logged but does not stop init. Zero bits is an error, 1 to 7 bits a
    // warning, and 8 or more passes silently; a 10/10/10/2 format, for example, warns about its 2
    // bits.
    if (!KELM_ASSERT(format.alpha_bits > 0, "active_pfd.cAlphaBits > 0"))
        log_error << log_module{"gl.context"} << "init() - failed to find a context with *any* alpha bits - ";
    else if (format.alpha_bits < 8)
        log_warning << log_module{"gl.context"} << "init() - limited alpha support. Only " << format.alpha_bits
                    << " bits of alpha are available for the selected context.";
    if (!verbose()) return;
    // Counts alpha as well, so an 8/8/8/8 format is reported as 32.
    const int32_t color_bits = format.red_bits + format.green_bits + format.blue_bits + format.alpha_bits;
    log_info << "GL Context Format: " << "\nformat : " << format.id << "\nColorsBits : " << color_bits
             << "\nAlphaBits : " << format.alpha_bits << "\nDepthBits : " << format.depth_bits
             << "\nStencilBits : " << format.stencil_bits << "\niPixelType: " << 0 << "\ncRedBits: " << format.red_bits
             << "\ncRedShift: " << 0 << "\ncGreenBits: " << format.green_bits << "\ncGreenShift: " << 0
             << "\ncBlueBits: " << format.blue_bits << "\ncBlueShift: " << 0 << "\ncAlphaShift: " << 0
             << "\ncAccumBits: "
             << format.accum_red_bits + format.accum_green_bits + format.accum_blue_bits + format.accum_alpha_bits
             << "\ncAccumRedBits: " << format.accum_red_bits << "\ncAccumGreenBits: " << format.accum_green_bits
             << "\ncAccumBlueBits: " << format.accum_blue_bits << "\ncAccumAlphaBits: " << format.accum_alpha_bits
             << "\ncAuxBuffers: " << 0 << "\niLayerType: " << 0;
}

// Takes over the legacy context only on success: it is then deleted and the new context is
// returned, current. On failure null is returned and the caller still owns the legacy context, to
// be used as the fallback.
platform::native_gl_context gl_context::create_requested_context(platform::native_gl_context legacy) {
    if (!KELM_ASSERT(platform::get_gl_proc_address("glXCreateContextAttribsARB") != nullptr,
                     "Could not retrieve address of wglCreateContextAttribsARB()."))
        return nullptr;
    const gl_debug_settings& settings = debug_settings();
    std::string error;
    const platform::native_gl_context requested = platform::create_gl_context(
        window_, {settings.context_major_version, settings.context_minor_version, true, settings.debug_context}, error);
    if (verbose()) log_info << "OPENGL New Context : " << requested;
    if (!KELM_ASSERT(requested != nullptr, "Could not allocate OpenGL context.")) {
        // A refused request leaves no context current: the legacy one carries on.
        make_native_current(window_, legacy, error);
        return nullptr;
    }
    if (!KELM_ASSERT(make_native_current(window_, requested, error), "Could not activate OpenGL context.")) {
        // The new context could not be activated and nobody else holds it, so it is deleted here
        // before going back to the legacy one.
        delete_native(requested);
        make_native_current(window_, legacy, error);
        return nullptr;
    }
    if (verbose())
        log_info << "Activated OpenGL " << settings.context_major_version << "." << settings.context_minor_version
                 << (settings.debug_context ? " (Debug)" : "") << " context.";
    // Deleted only once the new context is current, since every earlier exit still needs the
    // legacy one.
    delete_native(legacy);
    if (settings.debug_context) install_debug_output();
    return requested;
}

void gl_context::install_debug_output() { install_gl_debug_callback(this); }

void gl_context::destroy() {
    // A null render_context_ makes a repeated call harmless, such as the destructor running after
    // an explicit destroy().
    if (render_context_) {
        gl_context* previous = get_current_context();
        // The steps below delete GL objects, which must happen with their own context current.
        if (previous != this) make_current();
        gl_hooks::instance().trigger(gl_hooks::context_destroy);
        // Posted framebuffer deletions first: they look for records that are about to go.
        run_commands();
        {
            std::lock_guard lock(framebuffer_links_mutex());
            // Each record's destructor deletes its GL objects and takes this context out of its
            // framebuffer's set. This has to happen before release_current(), while GL calls still
            // reach this context.
            context_data_fb_.clear();
        }
        release_current();
        delete_native(render_context_);
        // From here on post_command() refuses work for this context.
        set_render_context(nullptr);
        // Restores the thread's earlier context; if that was this one, the thread is left without
        // any.
        if (previous && previous != this) previous->make_current();
    }
    window_ = 0;
    hdc_ = 0;
}

// Tries up to ten times. Success on the third try leaves attempt at 3 and logs a warning, while
// ten failures leave it at 11, which is how ok detects them. Without a native context each try
// fails with the initial error text.
bool gl_context::make_current() {
    std::string error = "the context does not exist";
    int32_t attempt = 1;
    for (; attempt <= make_current_attempts; ++attempt) {
        if (render_context_ && make_native_current(window_, render_context_, error)) break;
        log_warning << log_module{"gl.context"} << "make_current : wglMakeCurrent() failed (attempt " << attempt << "/"
                    << make_current_attempts << ") : " << error;
    }
    const bool ok = attempt <= make_current_attempts;
    if (!KELM_ASSERT(ok)) {
        log_error << log_module{"gl.context"} << "make_current : wglMakeCurrent() failed.";
        return false;
    }
    if (attempt > 1)
        log_warning << log_module{"gl.context"} << "make_current : wglMakeCurrent() succeeded (attempt " << attempt
                    << "/" << make_current_attempts << ")";
    // Recorded before the queue runs, so that commands calling get_current_context() find this
    // context.
    record_current(this);
    run_commands();
    return true;
}

bool gl_context::release_current() {
    // Runs queued work while the context can still execute it.
    run_commands();
    std::string error;
    if (!make_native_current(0, nullptr, error)) {
        log_error << log_module{"gl.context"} << "release_current : wglMakeCurrent( NULL , NULL ) failed : " << error;
        return false;
    }
    // Reached only after the native release succeeded; on failure the table goes on naming this
    // context.
    record_current(nullptr);
    return true;
}

bool gl_context::swap_buffers() {
    // Queued work runs before the before_swap hooks, so it is finished by the time they see the
    // frame.
    run_commands();
    gl_hooks::instance().trigger(gl_hooks::before_swap);
    std::string error;
    const bool swapped = platform::swap_gl_buffers(window_, error);
    if (!swapped) log_error << log_module{"gl.context"} << "swap_buffers : SwapBuffers() failed : " << error;
    // The after-swap hooks and the signal fire even when the swap failed; only the return value
    // tells the difference.
    gl_hooks::instance().trigger(gl_hooks::after_swap);
    gl_hooks::instance().trigger(gl_hooks::after_swap_done);
    notify_buffer_swap();
    return swapped;
}

bool gl_context::vsync() { return platform::get_gl_swap_interval() > 0; }

bool gl_context::set_vsync(bool on) { return platform::set_gl_swap_interval(on ? 1 : 0); }

void gl_context::post_command(command work) {
    std::lock_guard lock(commands_mutex_);
    // Checked under the same lock that set_render_context() takes, so the test and the push see
    // one state. Work for a context without a native handle is dropped, not kept for later.
    if (!KELM_ASSERT(render_context_)) {
        log_error << "Command sent to an invalid gl_context.";
        return;
    }
    commands_.push_back(std::move(work));
}

void gl_context::run_commands() {
    std::vector<command> due;
    {
        std::lock_guard lock(commands_mutex_);
        // Takes the whole queue and lets go of the lock before running it, in posting order. A
        // command may then post more work, which waits for the next run. It may also lock
        // framebuffer_links_mutex(): ~framebuffer() holds that mutex while posting, so running
        // commands under commands_mutex_ would take the two locks in opposite orders.
        due.swap(commands_);
    }
    for (const command& work : due)
        if (work) work();
}

void gl_context::set_render_context(platform::native_gl_context context) {
    // post_command reads it from other threads.
    std::lock_guard lock(commands_mutex_);
    render_context_ = context;
}

// Answers from the table kept by make_current() and release_current(), not from the platform, so a
// context activated natively elsewhere is not seen here.
gl_context* gl_context::get_current_context() {
    std::lock_guard lock(current_contexts().mutex);
    const auto found = current_contexts().contexts.find(std::this_thread::get_id());
    return found != current_contexts().contexts.end() ? found->second : nullptr;
}

framebuffer_context_data* gl_context::get_framebuffer_data(framebuffer& fb) {
    std::lock_guard lock(framebuffer_links_mutex());
    // Indexing inserts an empty slot for an unknown id, filled on the next line. The record is
    // held by pointer, so its address stays valid until it is erased.
    std::unique_ptr<framebuffer_context_data>& record = context_data_fb_[fb.id()];
    if (!record) record = std::make_unique<framebuffer_context_data>(this, &fb);
    return record.get();
}

// Erasing the record deletes its GL objects, so this context must be current on the calling
// thread. ~framebuffer() ensures that by calling it directly only for the current context and
// posting it to the others.
bool gl_context::release_framebuffer_data(uint64_t framebuffer_id) {
    std::lock_guard lock(framebuffer_links_mutex());
    const auto iter = context_data_fb_.find(framebuffer_id);
    if (!KELM_ASSERT(iter != context_data_fb_.end())) {
        KELM_ASSERT(false, "Trying to destroy context data for a non-existing framebuffer.");
        return false;
    }
    // Prints fb only as an address, because the framebuffer may already have been destroyed when
    // this runs from the queue.
    if (verbose()) log_info << "Context " << this << " released data for framebuffer " << iter->second->fb;
    context_data_fb_.erase(iter);
    return true;
}

void gl_context::mark_framebuffer_released(uint64_t framebuffer_id) {
    std::lock_guard lock(framebuffer_links_mutex());
    const auto iter = context_data_fb_.find(framebuffer_id);
    // Tells the record's destructor to leave fb alone. The record stays in the map until the
    // posted release erases it or destroy() clears the map.
    if (iter != context_data_fb_.end()) iter->second->released = true;
}

int32_t gl_context::choose_format(uint32_t window, int32_t context_type) {
    hdc_ = window;
    return check_format(hdc_, context_type);
}

// Returns -1 when the extension is missing, when the query fails and when nothing matches; the log
// entries tell the last two apart.
int32_t gl_context::check_format(uint32_t surface, int32_t context_type) {
    if (context_type == 1 && !has_wgl_extension("GLX_ARB_multisample")) return -1;
    // Starts at -1, so a query that succeeds without choosing a format is still recognised as
    // finding none.
    int32_t format = -1;
    std::string error;
    if (!platform::choose_gl_pixel_format(surface, request_for_type(context_type), format, error)) {
        log_error << "gl_context_win32::check_format() - unable to get function wglChoosePixelFormatARB, error : "
                  << error << "\n current GL Context : " << platform::get_current_gl_context();
        return -1;
    }
    if (format < 0) {
        log_info << "OPENGL FAILED to find a suitable pixel_format for context_type: " << context_type;
        return -1;
    }
    if (verbose()) log_info << "OPENGL Found pixel_format: " << format << " for context_type: " << context_type;
    return format;
}

bool gl_context::has_wgl_extension(const std::string& name) {
    std::string extensions;
    if (platform::get_gl_window_system_extensions(extensions)) {
        std::istringstream names(extensions);
        // Compares whole names between spaces, not substrings: a search for GLX_EXT_swap_control
        // is not satisfied by GLX_EXT_swap_control_tear.
        for (std::string extension; std::getline(names, extension, ' ');)
            if (extension == name) return true;
        return false;
    }
    // Used when the window-system list cannot be obtained; it searches the current context's own
    // GL extensions instead.
    const GLint count = gl_integer(GL_NUM_EXTENSIONS);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && name == extension) return true;
    }
    return false;
}

int32_t choose_pixel_format_for_type(int32_t context_type) {
    if (verbose()) log_info << "OpenGL initializing GL Window type : " << context_type;
    // Type 0 needs no search, so -1 here means that no particular format was asked for, the same
    // value a failed search gives.
    if (context_type == 0) return -1;
    // A short-lived popup window supplies the surface and the context needed for the query. The
    // format number is a plain value and remains usable after the window is destroyed.
    gl_window dummy("dummy window", 0, 0, 256, 256, platform::ws_popup, false);
    const int32_t format = dummy.context().choose_format(dummy.hwnd(), context_type);
    if (verbose()) log_info << "GL pix format: " << format;
    dummy.destroy();
    return format;
}

int32_t gl_integer(uint32_t parameter) {
    // GL leaves the variable untouched when it rejects the parameter, so the caller gets 0. Suited
    // only to parameters with a single value; GL_VIEWPORT, for one, writes four and would overrun
    // it.
    GLint value = 0;
    glGetIntegerv(parameter, &value);
    return value;
}

}  // namespace kelm::gl
