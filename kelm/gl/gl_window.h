#pragma once
// A top-level window with one OpenGL context, whose messages reach the widget toolkit: keys,
// characters and mouse input go to the toolkit's entry points (toolkit_input.h), and
// Ctrl+Shift+Alt+F11 locks and unlocks input (keys and the mouse; characters still pass). Alt+F4
// is a key like any other. A close asked for by the desktop (the window manager's close button,
// or its own Alt+F4) goes to the close handler, with which the application asks the user to
// confirm the quit; without a handler it posts the quit message that ends the main loop. The application's main window derives from it
// and calls handle_window_message first. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kelm/gl/gl_context.h"
#include "kelm/platform/window.h"

namespace kelm::gl {

// ShowWindow commands (SW_*) that show takes.
inline constexpr int32_t sw_hide = 0;
inline constexpr int32_t sw_shownormal = 1;
inline constexpr int32_t sw_show = 5;
inline constexpr int32_t sw_minimize = 6;

// SetWindowPos flags (SWP_*) that set_rect honours.
inline constexpr uint32_t swp_nosize = 0x0001;
inline constexpr uint32_t swp_nomove = 0x0002;

class gl_window_base {
public:
    virtual ~gl_window_base() = default;

    virtual bool destroy() = 0;
    virtual bool is_valid() const = 0;
    virtual uint32_t hwnd() const = 0;
    virtual bool create_context(bool vsync, int32_t context_type, bool make_current) = 0;
    virtual gl_context& context() = 0;
    virtual bool show(int32_t command) = 0;
    virtual bool set_visible(bool visible) = 0;
    virtual bool is_foreground() const = 0;
    virtual bool bring_to_foreground() = 0;
    virtual bool set_rect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) = 0;
    virtual void get_rect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const = 0;
    virtual void fit_to_display() = 0;
    virtual uint32_t set_focus() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimized() const = 0;
};

class gl_window : public gl_window_base {
public:
    // Creates the window (invalid, with an error line, when that fails) at the desktop
    // rectangle with ws_* styles. It has no context until create_context.
    gl_window(const std::string& title, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style,
              bool visible);
    // Destroys the context, then the window; the window is out of the list first, so its
    // WM_DESTROY posts no quit message.
    ~gl_window() override;
    gl_window(const gl_window&) = delete;
    gl_window& operator=(const gl_window&) = delete;

    bool destroy() override;
    bool is_valid() const override { return window_ != nullptr; }
    uint32_t hwnd() const override { return window_ ? window_->id() : 0; }
    // Makes the context for the window; with make_current it is current, cleared to black and
    // swapped once, and the result says whether that swap succeeded.
    bool create_context(bool vsync, int32_t context_type, bool make_current) override;
    gl_context& context() override { return context_; }
    // A ShowWindow command; whether the window was visible before.
    bool show(int32_t command) override;
    bool set_visible(bool visible) override;
    bool is_foreground() const override;
    // Raises the window and asks for the focus; false without a window.
    bool bring_to_foreground() override;
    // Stores the rectangle and moves the window there; true when the window exists.
    bool set_rect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) override;
    // The rectangle given at construction or by set_rect and fit_to_display, not moves made
    // elsewhere.
    void get_rect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;
    // The window as it is now on the desktop, wherever moves and resizes made elsewhere put it;
    // the stored rectangle without a window.
    platform::window_rect get_client_rect() const;
    // The size of the first display at the desktop's origin; the stored rectangle again when
    // there is no display.
    void fit_to_display() override;
    uint32_t set_focus() override;
    bool is_visible() const override;
    bool is_minimized() const override;

    // Routes one message to the toolkit; true when handled.
    virtual bool handle_window_message(uint32_t message, uint64_t wparam, int64_t lparam);

    // Called for every close the desktop asks for; the window stays. An empty one brings back
    // the quit message.
    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

private:
    void dispatch_mouse_message(uint32_t message, uint64_t wparam, int64_t lparam);
    void remove_window();

    std::string title_;
    int32_t x_;
    int32_t y_;
    int32_t width_;
    int32_t height_;
    std::unique_ptr<platform::window> window_;
    gl_context context_;
    std::function<void()> close_handler_;
};

}  // namespace kelm::gl
