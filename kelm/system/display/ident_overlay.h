#pragma once
// What mosaic_control needs of a display identification overlay: a small top-most window that
// shows a display's name and Mosaic position on the display itself. The windows themselves
// belong to the display-window layer, which implements this interface.

#include <cstdint>
#include <string>

namespace kelm::system {

// Each component 0 to 1.
struct rgba_color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    bool operator==(const rgba_color&) const = default;
};

class ident_overlay {
public:
    virtual ~ident_overlay() = default;

    // Text of the item "display name" or "display position"; another name does nothing.
    virtual void set_text(const std::string& item_name, const std::string& text) = 0;
    // Top-left corner on the desktop.
    virtual void set_position(int32_t x, int32_t y) = 0;
    virtual void set_color(const rgba_color& color) = 0;
    // Neither waits for the window.
    virtual void show() = 0;
    virtual void hide() = 0;
};

}  // namespace kelm::system
