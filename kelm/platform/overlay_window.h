#pragma once
// Identification overlays: borderless windows above the others that show a filled background
// and a few texts, and let every mouse click through to what lies below them. The desktop's
// window manager neither frames, moves nor focuses them. GUI thread only; without a display
// creation fails.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/platform/window.h"

namespace kelm::platform {

// Each component 0 to 1.
struct overlay_color {
    double red = 0;
    double green = 0;
    double blue = 0;
};

enum class overlay_alignment { start, center, end };

struct overlay_text {
    std::string text;
    // A font family ("Arial" finds its metric twin) and its height in pixels.
    std::string font_face;
    int32_t font_height = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    // In window coordinates. Without word wrap a text is one line, ended in "..." where it is
    // wider than its box; with it, it breaks between words (and at line feeds) into lines as
    // wide as the box, a longer word standing alone on its line. Nothing is clipped at the box.
    window_rect box;
    bool word_wrap = false;
    overlay_alignment horizontal = overlay_alignment::start;
    // Of the whole block of lines.
    overlay_alignment vertical = overlay_alignment::start;
    overlay_color color;
    bool shadow = false;
    overlay_color shadow_color;
    int32_t shadow_x = 0;
    int32_t shadow_y = 0;
};

// What an overlay shows; texts are drawn in order, an empty one not at all.
struct overlay_look {
    overlay_color background;
    // 0 to 1; only a compositing desktop shows it, others draw the overlay opaque.
    double opacity = 1;
    std::vector<overlay_text> texts;
};

class overlay_window {
public:
    // A hidden overlay at a desktop rectangle; null, with the reason in `error`, without a display.
    static std::unique_ptr<overlay_window> create(const window_rect& rect, std::string& error);
    ~overlay_window();
    overlay_window(const overlay_window&) = delete;
    overlay_window& operator=(const overlay_window&) = delete;

    // Moves and sizes it; the look is drawn again at the new size.
    void set_rect(const window_rect& rect);
    void set_look(const overlay_look& look);
    // Showing raises it above every window there is.
    void show(bool visible);
    bool is_visible() const { return visible_; }

private:
    struct native;
    explicit overlay_window(std::unique_ptr<native> handle);
    void draw();

    std::unique_ptr<native> native_;
    window_rect rect_;
    overlay_look look_;
    bool visible_ = false;
};

}  // namespace kelm::platform
