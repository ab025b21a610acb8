#pragma once
// The identification overlay on the desktop: a borderless window above the others, click-through,
// that shows a display's name in large letters ("display name") and its corner in the Mosaic
// surface in small ones ("display position") on a coloured background. Its window is made at the
// first show.
//
// Any thread may call it (the agent identifies on its own thread when a peer asks): every call
// is handed to the GUI thread through the main-thread queue and runs there in call order, so the
// window and the fields it is drawn from are touched by that thread alone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/platform/overlay_window.h"
#include "kelm/system/display/ident_overlay.h"

namespace kelm::system {

// One text of an overlay; a lookup by key finds the first that has it.
struct ident_overlay_text {
    std::string key;
    platform::overlay_text look;
    bool visible = true;
};

// Style bits of ident_overlay_window::add_text.
inline constexpr uint32_t ident_text_bold = 1;
inline constexpr uint32_t ident_text_italic = 2;
inline constexpr uint32_t ident_text_underline = 4;
inline constexpr uint32_t ident_text_strike_out = 8;

// What a text is given when it is added.
struct ident_text_style {
    rgba_color color;
    std::string font_face;
    int32_t font_height = 0;
    platform::window_rect box;
    // 1 centre, 2 right, anything else left.
    int32_t horizontal_alignment = 0;
    // 0 bottom, 1 centre, anything else top.
    int32_t vertical_alignment = 1;
    // Off: one line, ended in "..." where it is too wide.
    bool word_wrap = false;
    uint32_t style_bits = 0;
};

class ident_overlay_window : public ident_overlay {
public:
    // 720 x 480 at (50, 50), red at opacity 0.75, with its two texts; no window yet.
    ident_overlay_window();
    // Its window goes on the GUI thread.
    ~ident_overlay_window() override;
    ident_overlay_window(const ident_overlay_window&) = delete;
    ident_overlay_window& operator=(const ident_overlay_window&) = delete;

    void set_text(const std::string& key, const std::string& text) override;
    void set_position(int32_t x, int32_t y) override;
    // Opacity from the colour's alpha.
    void set_color(const rgba_color& color) override;
    void show() override;
    void hide() override;
    void add_text(const std::string& key, const ident_text_style& style);

    // What the GUI thread has applied so far.
    struct state;
    const state& applied() const { return *state_; }

private:
    std::shared_ptr<state> state_;
};

struct ident_overlay_window::state {
    platform::window_rect rect{50, 50, 720, 480};
    platform::overlay_color background{1, 0, 0};
    double opacity = 0.75;
    std::vector<ident_overlay_text> texts;
    std::unique_ptr<platform::overlay_window> window;
    bool shown = false;

    ident_overlay_text* find_text(const std::string& key);
    // The look drawn: the visible texts with text and a valid box.
    platform::overlay_look look() const;
    // Draws the window again when it exists.
    void redraw();
};

}  // namespace kelm::system
