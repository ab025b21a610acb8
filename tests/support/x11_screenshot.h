#pragma once
// What a window of the X display shows, as a picture for a human look and for pixel checks.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"

namespace kelm::test {

struct x11_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top down

    const uint8_t* pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The window's contents as the screen shows them (the root window: the whole screen).
inline x11_picture grab_window(Display* display, Window window) {
    XWindowAttributes attributes{};
    x11_picture picture;
    if (!XGetWindowAttributes(display, window, &attributes)) return picture;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            out[0] = static_cast<uint8_t>(value >> 16);
            out[1] = static_cast<uint8_t>(value >> 8);
            out[2] = static_cast<uint8_t>(value);
        }
    XDestroyImage(image);
    return picture;
}

inline bool save_png(const std::filesystem::path& path, const x11_picture& picture) {
    return write_png(path, picture.width, picture.height, 3, [&picture](int y) { return picture.pixel(0, y); });
}

}  // namespace kelm::test
