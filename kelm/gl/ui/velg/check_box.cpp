/*
 * Keeps a two-state box in one flag: a completed click flips it and announces it, while an
 * incoming value event overwrites it without sending one. Whether a release counts is remembered
 * in pressed_ between mouse calls. Sizing, caption fitting and drawing share one layout, a square
 * as wide as the box is high and then 4 pixels, so a change to it has to be made in all three.
 */
#include "kelm/gl/ui/velg/check_box.h"

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

constexpr int skin_check_box = 113;

}  // namespace

check_box::check_box(const std::string& label, int id, bool ticked) : item(label, id), ticked_(ticked) {
    set_skin_type(skin_check_box);
}

bool check_box::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
        // A double click counts as a press, so the second of two quick clicks flips the box back.
        case mouse_double_click: pressed_ = true; return true;
        case mouse_release:
            if (pressed_) {
                // Flipped before sending, so the event carries the new state.
                ticked_ = !ticked_;
                send_value_event();
            }
            pressed_ = false;
            return true;
        // Dragging off the box disarms the release, and dragging back arms it again.
        case mouse_drag_move: pressed_ = is_local_inside(info, get_size()); return true;
        default: return false;
    }
}

void check_box::send_value_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.value_type = value_type_int;
    e.i_value = ticked_ ? 1 : 0;
    e.b_value = ticked_;
    send_event(std::move(e));
}

void check_box::process_event(const event& e) {
    if (e.id == id_ && e.event_type == event_kind::value_changed) ticked_ = e.b_value;
}

// With a caption 50 wide and a height of 16 the box becomes 70 wide, if its limits allow, and
// update_display then has 70 - 20 = 50 for the caption, which is all of it.
void check_box::compute_size() {
    if (auto_size_) size_.x = clamp_to(label_text_width() + size_.y + 4, min_size_.x, max_size_.x);
}

void check_box::update_display() {
    // The room right of where the caption starts, so that a box sized to its caption shows it
    // whole: the square is as wide as the box is high and the caption stands 4 pixels after it.
    const fitted_text fitted = fit_text(label_, get_width() - (get_height() + 4), font_);
    display_label_ = fitted.text;
    label_size_ = {fitted.width, get_backend().text_height(font_)};
}

void check_box::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("check_box::on_draw()");
    velg_interface& ui = velg_interface::instance();
    const int h = size_.y;
    if (const skin_image* image =
            ui.get_skin().get_texture(skin_type_, ticked_ ? skin_state_selected : skin_state_free, 0).image) {
        const float intensity = (hovered_ ? 1.2f : 1.0f) + (pressed_ && focused_ ? 0.2f : 0.0f);
        draw_skin_image(*image, position, {h, h}, [&] {
            if (!automatic_colors_) {
                ui.apply_color(ticked_ ? get_second_color() : get_color(), colour_mode::keep_white, alpha, intensity,
                               false);
            } else if (ticked_) {
                ui.apply_base_color(colour_mode::keep_white, alpha, intensity, false);
                // Has to follow apply_base_color, so that white is the painter's colour when the
                // ticked square is drawn.
                get_painter().set_color({1.0f, 1.0f, 1.0f, alpha * intensity});
            } else {
                ui.apply_base_color(colour_mode::texture_only, alpha, intensity, false);
            }
        });
    }
    const int font_height = get_backend().text_height(font_);
    ui.draw_text(text_cache_.edit(), static_cast<float>(position.x + h + 4),
                 static_cast<float>(position.y + font_height / 2 + h / 2), display_label_, alpha, font_);
}

}  // namespace kelm::velg
