#pragma once
// A program's top-level window on an X server, as a test sees and drives it: found by its
// title once it has its size, captured to a PNG, clicked at its own pixels and typed into
// through XTEST. Header-only: only display tests include it; they link X11::Xtst and PNG::PNG.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x11_input.h"
#include "tests/support/x11_screenshot.h"

namespace kelm::test {

class x11_window {
public:
    // On the display named, or that of DISPLAY.
    explicit x11_window(const std::string& display_name = {})
        : display_name_(display_name), input_(display_name.empty() ? nullptr : display_name.c_str()) {}

    bool is_open() const { return input_.is_open(); }
    x11_input& input() { return input_; }
    Window window() const { return window_; }

    // Waits until the window shows and has taken its size from its content (the skin loads
    // first, which takes a minute or more while every core runs other tests), and gives it the
    // keyboard focus a window manager would; false after the time given.
    bool wait_for(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(180)) {
        using namespace std::chrono_literals;
        for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            window_ = input_.find_window(title);
            if (window_ == 0 || size().width <= 1) continue;
            Display* display = open();
            XSetInputFocus(display, window_, RevertToParent, CurrentTime);
            XCloseDisplay(display);
            return true;
        }
        window_ = 0;
        return false;
    }

    XWindowAttributes size() const {
        Display* display = open();
        XWindowAttributes attributes{};
        if (display) {
            XGetWindowAttributes(display, window_, &attributes);
            XCloseDisplay(display);
        }
        return attributes;
    }

    // What the window shows, after a few frames have been drawn, saved as a PNG; the number of
    // pixels that are not black (0 when the picture could not be saved).
    int64_t screenshot(const std::string& png_path) const {
        using namespace std::chrono_literals;
        std::this_thread::sleep_for(700ms);
        const x11_picture shown = picture();
        if (shown.rgb.empty()) return 0;
        int64_t lit = 0;
        for (size_t at = 0; at < shown.rgb.size(); at += 3)
            lit += shown.rgb[at] != 0 || shown.rgb[at + 1] != 0 || shown.rgb[at + 2] != 0;
        return save_png(png_path, shown) ? lit : 0;
    }

    // What the window shows now; empty when it could not be read.
    x11_picture picture() const {
        Display* display = open();
        if (!display) return {};
        x11_picture shown = grab_window(display, window_);
        XCloseDisplay(display);
        return shown;
    }

    // A rectangle of what the window shows now, in the window's pixels; empty when it could not be read.
    x11_picture area(int x, int y, int width, int height) const {
        Display* display = open();
        if (!display) return {};
        x11_picture shown = grab_area(display, window_, x, y, width, height);
        XCloseDisplay(display);
        return shown;
    }

    // The pixels of a rectangle of the window once they stop changing (two looks 200 ms apart
    // agree) and, when `unlike` is given, differ from those. False, with the last look, after
    // `limit`.
    bool settled_area(int x, int y, int width, int height, std::vector<uint8_t>& pixels,
                      std::chrono::milliseconds limit, const std::vector<uint8_t>* unlike = nullptr) const {
        using namespace std::chrono_literals;
        pixels.clear();
        for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(200ms);
            std::vector<uint8_t> now = area(x, y, width, height).rgb;
            const bool settled = !now.empty() && now == pixels && (!unlike || now != *unlike);
            pixels = std::move(now);
            if (settled) return true;
        }
        return false;
    }

    // Clicks at a point of the window, given in the window's pixels.
    void click_at(int x, int y) {
        using namespace std::chrono_literals;
        Display* display = open();
        int root_x = 0;
        int root_y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window_, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
        XCloseDisplay(display);
        input_.move_pointer(root_x, root_y);
        std::this_thread::sleep_for(100ms);
        input_.click(1);
        std::this_thread::sleep_for(300ms);
    }

    void press_with(KeySym modifier, KeySym key) {
        input_.key(modifier, true);
        input_.tap(key);
        input_.key(modifier, false);
    }

private:
    Display* open() const { return XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str()); }

    std::string display_name_;
    x11_input input_;
    Window window_ = 0;
};

}  // namespace kelm::test
