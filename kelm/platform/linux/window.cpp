/*
 * Gives windows a Win32-like interface of classes, procedures and messages on top of SDL. A class
 * has to be registered before a window of it can be created; a message then travels from the
 * window id to the class name to the procedure. The window object holds just its SDL id and looks
 * the SDL window up again for each operation. A registry shared by the process ties ids to
 * classes, and its lock is never held while a procedure runs.
 */
#include "kelm/platform/window.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "kelm/platform/linux/sdl_video.h"

namespace kelm::platform {
namespace {

struct window_class {
    window_procedure procedure;
    int32_t cursor_id = 0;
};

// Classes by name and the class of each live window. Used on the GUI thread; the lock keeps a
// registration made elsewhere safe.
struct window_registry {
    std::mutex mutex;
    std::map<std::string, window_class> classes;
    // Holds the class name, not a pointer to the class, so unregistering a class leaves nothing
    // dangling for its live windows.
    std::map<uint32_t, std::string> window_classes;
};

window_registry& registry() {
    static window_registry* shared = new window_registry();  // outlives windows destroyed at exit
    return *shared;
}

// Returns a copy so that the caller can run the procedure after the lock is released. The mutex is
// not recursive: a procedure that created or destroyed a window under the lock would deadlock.
window_procedure procedure_of(uint32_t window_id) {
    std::lock_guard lock(registry().mutex);
    const auto window = registry().window_classes.find(window_id);
    if (window == registry().window_classes.end()) return {};
    const auto found = registry().classes.find(window->second);
    return found != registry().classes.end() ? found->second.procedure : window_procedure{};
}

// SDL reads these attributes when a window is created, so they must be set before
// SDL_CreateWindow, and they stay in force until set again.
void set_surface_attributes(const gl_surface_format& format) {
    // color_bits includes alpha here: 32 with 8 of alpha gives (32 - 8) / 3 = 8 per channel. The
    // remainder is dropped, so 16 without alpha asks for 5 each.
    const int32_t channel_bits = (format.color_bits - format.alpha_bits) / 3;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel_bits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencil_bits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.double_buffer ? 1 : 0);
}

uint32_t window_flags(uint32_t style, bool visible) {
    uint32_t flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (style & ws_popup) flags |= SDL_WINDOW_BORDERLESS;
    if (style & ws_thickframe) flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

}  // namespace

namespace linux_detail {

// Gives 0 for an unknown window and for one whose class is gone, the same value as a class without
// a cursor of its own.
int32_t class_cursor_of(uint32_t window_id) {
    std::lock_guard lock(registry().mutex);
    const auto window = registry().window_classes.find(window_id);
    if (window == registry().window_classes.end()) return 0;
    const auto found = registry().classes.find(window->second);
    return found != registry().classes.end() ? found->second.cursor_id : 0;
}

}  // namespace linux_detail

class_registration register_window_class(const std::string& name, window_procedure procedure, int32_t cursor_id) {
    if (name.empty() || !procedure) return class_registration::failed;
    std::lock_guard lock(registry().mutex);
    // try_emplace leaves an existing entry alone: a second registration under the same name
    // changes neither procedure nor cursor, and reports already_exists.
    const bool added = registry().classes.try_emplace(name, window_class{std::move(procedure), cursor_id}).second;
    return added ? class_registration::registered : class_registration::already_exists;
}

// Live windows of the class stay open, but their messages return 0 and their cursor id reads 0. As
// the lookup goes by name, registering the name again gives them the new procedure.
bool unregister_window_class(const std::string& name) {
    std::lock_guard lock(registry().mutex);
    return registry().classes.erase(name) > 0;
}

std::unique_ptr<window> window::create(const std::string& class_name, const std::string& title,
                                       const window_rect& rect, uint32_t style, const gl_surface_format& format,
                                       bool visible, std::string& error) {
    {
        // This lock ends with the block. It is taken again below to record the window, which would
        // deadlock if it were still held.
        std::lock_guard lock(registry().mutex);
        if (!registry().classes.contains(class_name)) {
            error = "no window class \"" + class_name + "\"";
            return nullptr;
        }
    }
    if (!linux_detail::open_sdl_video()) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    set_surface_attributes(format);
    SDL_Window* made = SDL_CreateWindow(title.c_str(), rect.x, rect.y, rect.width, rect.height,
                                        window_flags(style, visible));
    if (!made) {
        error = SDL_GetError();
        return nullptr;
    }
    const uint32_t id = SDL_GetWindowID(made);
    std::lock_guard lock(registry().mutex);
    // Until this entry exists, a message for the new id finds no procedure and returns 0.
    registry().window_classes[id] = class_name;
    return std::unique_ptr<window>(new window(id));
}

window::~window() {
    // Comes first, while the registry entry and the SDL window still exist, so the procedure can
    // still work with the window. Once the entry is erased, no further message reaches the
    // procedure through this id.
    if (const window_procedure procedure = procedure_of(id_)) procedure({id_, wm_destroy, 0, 0});
    {
        std::lock_guard lock(registry().mutex);
        registry().window_classes.erase(id_);
    }
    // Has to precede the destruction, because get_capture reads the flags of the live SDL window.
    if (get_capture() == id_) release_capture();
    SDL_DestroyWindow(linux_detail::find_sdl_window(id_));
}

bool window::show(bool visible) {
    // Read before the change, since the result is the earlier state and not whether the call
    // worked.
    const bool was_visible = is_visible();
    SDL_Window* sdl = linux_detail::find_sdl_window(id_);
    if (visible)
        SDL_ShowWindow(sdl);
    else
        SDL_HideWindow(sdl);
    return was_visible;
}

void window::minimize() { SDL_MinimizeWindow(linux_detail::find_sdl_window(id_)); }

bool window::is_visible() const {
    return (SDL_GetWindowFlags(linux_detail::find_sdl_window(id_)) & SDL_WINDOW_SHOWN) != 0;
}

bool window::is_minimized() const {
    return (SDL_GetWindowFlags(linux_detail::find_sdl_window(id_)) & SDL_WINDOW_MINIMIZED) != 0;
}

bool window::has_focus() const {
    return (SDL_GetWindowFlags(linux_detail::find_sdl_window(id_)) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool window::bring_to_foreground() {
    SDL_Window* sdl = linux_detail::find_sdl_window(id_);
    SDL_RaiseWindow(sdl);
    // The result reflects the focus request alone; SDL_RaiseWindow reports nothing.
    return SDL_SetWindowInputFocus(sdl) == 0;
}

uint32_t window::set_focus() {
    SDL_Window* focused = SDL_GetKeyboardFocus();
    // Read before the focus moves. It is 0 when none of this program's SDL windows had the
    // keyboard.
    const uint32_t previous = focused ? SDL_GetWindowID(focused) : 0;
    SDL_SetWindowInputFocus(linux_detail::find_sdl_window(id_));
    return previous;
}

void window::set_rect(const window_rect& rect) {
    SDL_Window* sdl = linux_detail::find_sdl_window(id_);
    SDL_SetWindowPosition(sdl, rect.x, rect.y);
    SDL_SetWindowSize(sdl, rect.width, rect.height);
}

// x and y are the window's position on the desktop, not 0, 0 as in the Win32 call of similar name.
// The size is that of the drawable area, without the frame.
window_rect window::get_client_rect() const {
    window_rect rect;
    SDL_Window* sdl = linux_detail::find_sdl_window(id_);
    SDL_GetWindowPosition(sdl, &rect.x, &rect.y);
    SDL_GetWindowSize(sdl, &rect.width, &rect.height);
    return rect;
}

bool window::set_capture() {
    // SDL_CaptureMouse takes no window, so the id serves only to refuse when no SDL window is
    // found for it.
    if (!linux_detail::find_sdl_window(id_)) return false;
    return SDL_CaptureMouse(SDL_TRUE) == 0;
}

void release_capture() {
    if (linux_detail::open_sdl_video()) SDL_CaptureMouse(SDL_FALSE);
}

uint32_t get_capture() {
    if (!linux_detail::open_sdl_video()) return 0;
    SDL_Window* focus = SDL_GetMouseFocus();
    // Capture is looked for on the window SDL says has the mouse; without such a window, or
    // without the flag on it, the answer is 0.
    if (!focus || !(SDL_GetWindowFlags(focus) & SDL_WINDOW_MOUSE_CAPTURE)) return 0;
    return SDL_GetWindowID(focus);
}

int64_t dispatch_message(const window_message& message) {
    const window_procedure procedure = procedure_of(message.window);
    return procedure ? procedure(message) : 0;
}

bool open_display(std::string& error) {
    if (linux_detail::open_sdl_video()) return true;
    // DISPLAY is consulted only to word the message, after the opening has failed; set but empty
    // counts as not set.
    const char* name = std::getenv("DISPLAY");
    error = name && *name ? "cannot open the X display \"" + std::string(name) + "\": " + SDL_GetError()
                          : std::string("no X display: DISPLAY is not set");
    return false;
}

std::vector<window_rect> get_display_bounds() {
    std::vector<window_rect> bounds;
    if (!linux_detail::open_sdl_video()) return bounds;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect rect;
        // A display whose bounds cannot be read is left out, so a position in the result need not
        // equal SDL's display number.
        if (SDL_GetDisplayBounds(display, &rect) == 0) bounds.push_back({rect.x, rect.y, rect.w, rect.h});
    }
    return bounds;
}

}  // namespace kelm::platform
