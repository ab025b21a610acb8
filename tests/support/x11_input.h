#pragma once
// Real input for tests under an X server: pointer moves, buttons and keys injected through the
// XTEST extension, as a user would make them, and what a window manager does to a window
// (move it, press its close button). Header-only: only display tests include it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/x11_errors.h"

namespace kelm::test {

class x11_input {
public:
    // The display named, or that of DISPLAY.
    explicit x11_input(const char* display_name = nullptr) : display_(XOpenDisplay(display_name)) {}
    ~x11_input() {
        if (!display_) return;
        // The display's next test finds the keyboard as it was.
        for (auto& [code, symbols] : remapped_)
            XChangeKeyboardMapping(display_, code, static_cast<int>(symbols.size()), symbols.data(), 1);
        XCloseDisplay(display_);
    }
    x11_input(const x11_input&) = delete;
    x11_input& operator=(const x11_input&) = delete;

    bool is_open() const { return display_ != nullptr; }

    void move_pointer(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    // 1 left, 2 middle, 3 right, 4 wheel away from the user, 5 wheel toward.
    void button(unsigned int number, bool down) {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    void click(unsigned int number) {
        button(number, true);
        button(number, false);
    }
    // Keys come 10 ms apart, as from a quick typist: a release and a press of the same
    // instant look like the server's auto-repeat to the X clients.
    void key(KeySym symbol, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down ? True : False, CurrentTime);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void tap(KeySym symbol) {
        key(symbol, true);
        key(symbol, false);
    }

    // Gives the key that types `from` the symbol `to` instead, as another keyboard layout does (a
    // French one has é on the key of 2); its key code, or 0 when no key types `from`. The key gets
    // its symbols back when the connection closes: a client may look them up well after a press.
    KeyCode remap_key(KeySym from, KeySym to) {
        const KeyCode code = XKeysymToKeycode(display_, from);
        if (code == 0) return 0;
        int per_key = 0;
        KeySym* old = XGetKeyboardMapping(display_, code, 1, &per_key);
        if (!old) return 0;
        remapped_.push_back({code, std::vector<KeySym>(old, old + per_key)});
        XFree(old);
        std::vector<KeySym> symbols(static_cast<size_t>(per_key), NoSymbol);
        symbols[0] = to;
        if (per_key > 1) symbols[1] = to;
        XChangeKeyboardMapping(display_, code, per_key, symbols.data(), 1);
        XSync(display_, False);
        return code;
    }
    void tap_code(KeyCode code) {
        for (const Bool down : {True, False}) {
            XTestFakeKeyEvent(display_, code, down, CurrentTime);
            XSync(display_, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The top-level window with that title, or 0. A window that goes while it is looked at (a
    // program's other windows come and go) is passed over, not an error that ends the test.
    Window find_window(const std::string& title) {
        return passing_over_gone_windows([&] { return find_window_named(title); });
    }

    void move_window(Window window, int x, int y) {
        XMoveWindow(display_, window, x, y);
        XSync(display_, False);
    }

    // Whether a window manager runs: it is the one client that redirects the root's children.
    bool has_window_manager() {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes);
        return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
    }

    // Whether another client holds the keyboard: no key reaches a window manager's bindings then.
    bool keyboard_is_grabbed_elsewhere() {
        const int grabbed = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                          CurrentTime);
        if (grabbed == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return grabbed == AlreadyGrabbed;
    }

    // Whether a window mapped now shows within the time. A window manager takes the root's
    // redirect before it is ready and drops the map requests of that span: the window it
    // dropped would never show.
    bool maps_a_new_window_within(std::chrono::milliseconds limit) {
        const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 16, 16, 0, 0, 0);
        XMapWindow(display_, probe);
        XSync(display_, False);
        bool shown = false;
        for (const auto deadline = std::chrono::steady_clock::now() + limit;
             !shown && std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            XWindowAttributes attributes{};
            shown = XGetWindowAttributes(display_, probe, &attributes) && attributes.map_state == IsViewable;
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        return shown;
    }

    // The title of the window the window manager takes as focused (_NET_ACTIVE_WINDOW on the
    // root), or "": its key bindings act on that window, which it learns of some time after the
    // focus moved.
    std::string active_window_title() {
        return passing_over_gone_windows([&] { return read_active_window_title(); });
    }

    // What a window manager sends when the user presses the close button.
    void close_window(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

private:
    Window find_window_named(const std::string& title) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i)
            if (window_title(children[i]) == title) found = children[i];
        if (children) XFree(children);
        return found;
    }

    // A look that meets a window gone meanwhile finds nothing there instead of ending the test.
    template <typename look>
    auto passing_over_gone_windows(const look& at) -> decltype(at()) {
        return ignoring_x_errors(display_, at);
    }

    std::string read_active_window_title() {
        const Atom property = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &left, &data) == Success &&
            data && count == 1 && format == 32)
            title = window_title(static_cast<Window>(*reinterpret_cast<unsigned long*>(data)));
        if (data) XFree(data);
        return title;
    }

    std::string window_title(Window window) {
        if (window == 0) return {};
        char* name = nullptr;
        std::string title;
        if (XFetchName(display_, window, &name) && name) {
            title = name;
            XFree(name);
        }
        return title;
    }

    Display* display_;
    std::vector<std::pair<KeyCode, std::vector<KeySym>>> remapped_;
};

}  // namespace kelm::test
