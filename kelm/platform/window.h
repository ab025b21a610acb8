#pragma once
// Top-level windows with an OpenGL surface, and the message loop that feeds their window
// procedures, in the form a Windows program expects: window classes with a procedure and a
// cursor, windows made from a class, Windows messages (window_messages.h) delivered by peek,
// get, translate and dispatch, the quit message, mouse capture and the displays' bounds.
//
// What the layer gives as Windows did: virtual-key codes, WM_CHAR for control characters
// (Backspace, Tab, Enter, Escape, Ctrl+letter) made by translate_message, printable characters
// as WM_CHAR (one per byte of their UTF-8 text), none while Alt is held; auto-repeat as
// repeated key-downs; double clicks when a button goes down again within 200 ms and 2 pixels
// of its previous press; wheel deltas in steps of 120. Nothing here changes system-wide
// settings.
//
// Without a display every window creation fails and the loop has no messages. Everything here
// belongs to the GUI thread, except class registration.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelm/platform/window_messages.h"

namespace kelm::platform {

// A window procedure: handles one message and returns its result.
using window_procedure = std::function<int64_t(const window_message&)>;

enum class class_registration { registered, already_exists, failed };

// Registers a window class by name. `cursor_id` is the system cursor that windows of the class
// show (32512 the arrow), or 0 for none. Needs no display.
class_registration register_window_class(const std::string& name, window_procedure procedure, int32_t cursor_id);
// False when no class has that name.
bool unregister_window_class(const std::string& name);

struct window_rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const window_rect&) const = default;
};

// The OpenGL surface a window is made with (its pixel format): fixed for the window's life.
struct gl_surface_format {
    int32_t color_bits = 32;
    int32_t alpha_bits = 8;
    int32_t depth_bits = 16;
    int32_t stencil_bits = 0;
    bool double_buffer = true;
};

// One window, destroyed with the object.
class window {
public:
    // Makes a window of a registered class at a desktop rectangle with a style of ws_* flags;
    // null, with the reason in `error`, when there is no display or no such class.
    static std::unique_ptr<window> create(const std::string& class_name, const std::string& title,
                                          const window_rect& rect, uint32_t style, const gl_surface_format& format,
                                          bool visible, std::string& error);
    // The class's procedure receives WM_DESTROY, then the window goes.
    ~window();
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // Never 0; the window of every message that concerns it.
    uint32_t id() const { return id_; }

    // Shows or hides it; whether it was visible before.
    bool show(bool visible);
    // Iconifies it (the desktop may ignore the request when nothing shows iconified windows).
    void minimize();
    bool is_visible() const;
    bool is_minimized() const;
    // Whether it has the keyboard focus.
    bool has_focus() const;
    // Raises it and asks for the keyboard focus; false when the display server refused.
    bool bring_to_foreground();
    // Takes the keyboard focus; the id of the window that had it (0: none of ours).
    uint32_t set_focus();
    // Moves and sizes the client area.
    void set_rect(const window_rect& rect);
    // The client area as it is now on the desktop, wherever the window was moved from.
    window_rect get_client_rect() const;

    // Sends every mouse event to this window until release_capture, also outside it. False when
    // the display server refused (the pointer is not over one of our windows).
    bool set_capture();

private:
    explicit window(uint32_t id) : id_(id) {}
    uint32_t id_;
};

// Ends the capture of whichever window has it.
void release_capture();
// The window that captures the mouse, or 0.
uint32_t get_capture();

// Takes the next message without waiting; false when none is there.
bool peek_message(window_message& message);
// Waits for the next message; false when it is WM_QUIT (after the other messages were taken).
bool get_message(window_message& message);
// For a key-down that stands for a control character, queues its WM_CHAR as the next message.
void translate_message(const window_message& message);
// Hands the message to its window's class procedure; 0 when it has no live window.
int64_t dispatch_message(const window_message& message);
// WM_QUIT with the code comes once the queue is empty.
void post_quit_message(int32_t exit_code);

// Opens the connection to the display that windows are made on; false, with the display's name
// and the reason in `error`, when there is none to open.
bool open_display(std::string& error);

// Called on the GUI thread when the connection to the display breaks (the X server ended); it
// must end the process, as nothing of the display can come back. Without one, or when it
// returns, the process ends at once with 1: exit() would run the static destructors under the
// threads that still use them.
void set_display_lost_handler(std::function<void()> handler);

// The desktop rectangle of each display, the primary first; empty without a display.
std::vector<window_rect> get_display_bounds();

}  // namespace kelm::platform
