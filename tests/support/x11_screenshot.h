#pragma once
// What a window of the X display shows, as a picture for a human look and for pixel checks.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"
#include "tests/support/x11_errors.h"

namespace kelm::test {

struct x11_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top down

    const uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A rectangle of what the window shows, in the window's pixels; empty when it cannot be read
// (the window is gone, or part of the rectangle is off the screen).
inline x11_picture grab_area(Display* display, Window window, int x, int y, int width, int height) {
    x11_picture picture;
    XImage* image = ignoring_x_errors(display, [&] {
        return XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         AllPlanes, ZPixmap);
    });
    if (!image) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            uint8_t* out = &picture.rgb[(static_cast<size_t>(row) * picture.width + column) * 3];
            out[0] = static_cast<uint8_t>(value >> 16);
            out[1] = static_cast<uint8_t>(value >> 8);
            out[2] = static_cast<uint8_t>(value);
        }
    XDestroyImage(image);
    return picture;
}

// The window's contents as the screen shows them (the root window: the whole screen).
inline x11_picture grab_window(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    return grab_area(display, window, 0, 0, attributes.width, attributes.height);
}

inline bool save_png(const std::filesystem::path& path, const x11_picture& picture) {
    return write_png(path, picture.width, picture.height, 3, [&picture](int y) { return picture.pixel(0, y); });
}

}  // namespace kelm::test
