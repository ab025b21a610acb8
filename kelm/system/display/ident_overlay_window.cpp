/*
 * Turns calls from other threads into small tasks that edit one shared state on the GUI thread and
 * pass the result to a platform window. Each change captures its arguments by value and the state
 * by weak reference, so a task that runs after the overlay has gone does nothing. Before the first
 * show the changes touch stored fields alone; show() then creates the window from the stored
 * rectangle and hands it the whole look. From then on text and colour changes reach the window
 * through redraw(), and moves go to it directly.
 */
#include "kelm/system/display/ident_overlay_window.h"

#include <algorithm>

#include "kelm/log.h"
#include "kelm/main_thread_queue.h"

namespace kelm::system {
namespace {

constexpr double text_grey = 0.8;

// Drops alpha. For the background it travels separately as opacity; for a text colour it has no
// effect.
platform::overlay_color color_of(const rgba_color& color) { return {color.red, color.green, color.blue}; }

platform::overlay_alignment horizontal_of(int32_t code) {
    if (code == 1) return platform::overlay_alignment::center;
    return code == 2 ? platform::overlay_alignment::end : platform::overlay_alignment::start;
}

// Code 0 means the bottom here but the left in horizontal_of, so the two codes must not be
// swapped. The constructor's pair 0, 1 puts the position text at the left, centred vertically.
platform::overlay_alignment vertical_of(int32_t code) {
    if (code == 0) return platform::overlay_alignment::end;
    return code == 1 ? platform::overlay_alignment::center : platform::overlay_alignment::start;
}

// Runs the change on the GUI thread while the overlay lives.
template <typename change_type>
void change_on_gui_thread(const std::shared_ptr<ident_overlay_window::state>& state, change_type change) {
    run_on_owner_thread(main_thread_queue::instance(), [weak = std::weak_ptr(state), change = std::move(change)] {
        if (const auto alive = weak.lock()) change(*alive);
    });
}

}  // namespace

// The pointer leads into the vector, so it holds only until a text is added; set_text uses it up
// within one task.
ident_overlay_text* ident_overlay_window::state::find_text(const std::string& key) {
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const auto& text) { return text.key == key; });
    return found == texts.end() ? nullptr : &*found;
}

platform::overlay_look ident_overlay_window::state::look() const {
    platform::overlay_look result{background, opacity, {}};
    for (const ident_overlay_text& text : texts) {
        // Tested before the box, so a text without words raises no assertion even if its box is
        // empty.
        if (!text.visible || text.look.text.empty()) continue;
        if (text.look.box.width <= 0 || text.look.box.height <= 0) {
            KELM_ASSERT(false, "Unexpected invalid/empty rect.");
            continue;
        }
        result.texts.push_back(text.look);
    }
    return result;
}

void ident_overlay_window::state::redraw() {
    if (window) window->set_look(look());
}

ident_overlay_window::ident_overlay_window() : state_(std::make_shared<state>()) {
    // The text must be added before set_text names it, because set_text ignores an unknown key.
    // Both run as tasks in call order.
    add_text("display position", {{text_grey, text_grey, text_grey, 1}, "Arial", 32, {32, 32, 300, 32}, 0, 1, false,
                                  ident_text_bold});
    set_text("display position", "( 0 , 0 )");
    // The box spans the full width of 720 and is centred in the height of 480: (480 - 64) / 2 =
    // 208.
    add_text("display name", {{text_grey, text_grey, text_grey, 1}, "Arial", 64, {0, 208, 720, 64}, 1, 1, false,
                              ident_text_bold});
    set_text("display name", "DISPLAY0");
}

// The state is moved into the task, not copied, so that this object keeps no reference that would
// be released on the calling thread.
ident_overlay_window::~ident_overlay_window() {
    // The last owner of the state may be a task on the queue; either way the window goes there.
    run_on_owner_thread(main_thread_queue::instance(), [state = std::move(state_)]() mutable { state.reset(); });
}

void ident_overlay_window::set_text(const std::string& key, const std::string& text) {
    change_on_gui_thread(state_, [key, text](state& overlay) {
        ident_overlay_text* found = overlay.find_text(key);
        if (!found) return;
        found->look.text = text;
        overlay.redraw();
    });
}

void ident_overlay_window::set_position(int32_t x, int32_t y) {
    change_on_gui_thread(state_, [x, y](state& overlay) {
        overlay.rect.x = x;
        overlay.rect.y = y;
        // Without a window the stored corner is enough: show() creates the window from it.
        if (overlay.window) overlay.window->set_rect(overlay.rect);
    });
}

void ident_overlay_window::set_color(const rgba_color& color) {
    change_on_gui_thread(state_, [color](state& overlay) {
        overlay.background = color_of(color);
        overlay.opacity = color.alpha;
        overlay.redraw();
    });
}

void ident_overlay_window::show() {
    change_on_gui_thread(state_, [](state& overlay) {
        if (!overlay.window) {
            std::string error;
            // On failure the window stays null and shown stays false, so the next show() tries
            // again.
            overlay.window = platform::overlay_window::create(overlay.rect, error);
            if (!overlay.window) {
                KELM_ASSERT(false, "Failed to create ident_overlay window.");
                log_error << "No identification overlay: " << error;
                return;
            }
            // A new window knows only its rectangle; it gets its look before it becomes visible.
            overlay.redraw();
        }
        overlay.shown = true;
        overlay.window->show(true);
    });
}

// The window is kept, so a later show() reuses it with whatever look was set in between.
void ident_overlay_window::hide() {
    change_on_gui_thread(state_, [](state& overlay) {
        overlay.shown = false;
        if (overlay.window) overlay.window->show(false);
    });
}

void ident_overlay_window::add_text(const std::string& key, const ident_text_style& style) {
    change_on_gui_thread(state_, [key, style](state& overlay) {
        ident_overlay_text text;
        text.key = key;
        platform::overlay_text& look = text.look;
        look.font_face = style.font_face;
        look.font_height = style.font_height;
        look.bold = (style.style_bits & ident_text_bold) != 0;
        look.italic = (style.style_bits & ident_text_italic) != 0;
        look.underline = (style.style_bits & ident_text_underline) != 0;
        look.strike_out = (style.style_bits & ident_text_strike_out) != 0;
        look.box = style.box;
        look.horizontal = horizontal_of(style.horizontal_alignment);
        look.vertical = vertical_of(style.vertical_alignment);
        look.word_wrap = style.word_wrap;
        look.color = color_of(style.color);
        look.shadow = true;
        look.shadow_color = {0, 0, 0};
        look.shadow_x = 1;
        look.shadow_y = 1;
        // No words are set here, so look() leaves the new text out until set_text supplies them.
        overlay.texts.push_back(std::move(text));
        overlay.redraw();
    });
}

}  // namespace kelm::system
