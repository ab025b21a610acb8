// A colour picker worked by the pointer: a press takes the disc, a colour strip, the form switch
// or a preset swatch, and the press and every move set the taken part's value from the pointer;
// the switch and the swatches act on a release that is still on them. The hit areas follow the
// picker's drawing.

#include <algorithm>
#include <cmath>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

constexpr double pi = 3.141592654;
constexpr double half_pi = 1.570796327;
constexpr double two_pi = 6.283185307;

bool between(int x, int low, int high) { return x >= low && x <= high; }

// The disc's radius for a picker of width w.
int disc_radius(int w) { return (w - 20) / 2; }

}  // namespace

int color_picker::get_part_at(vec2i local) const {
    const int w = size_.x, r = disc_radius(w), x = local.x, y = local.y;
    if (std::abs(x - r - 10) <= r && std::abs(y - r - 40) <= r) return part_disc;
    if (between(x, w / 2 - 8, w / 2 + 8) && between(y, 2 * r + 62, 2 * r + 70)) return part_form_switch;
    if (!extended_) return part_none;
    const int rows[] = {2 * r + 70, 2 * r + 100, 2 * r + 130};
    for (int row = 0; row < 3; ++row) {
        if (!between(y, rows[row], rows[row] + 13)) continue;
        if (between(x, 10, w / 2 - 10)) return part_red + row;
        if (between(x, w / 2 + 10, 2 * (w / 2) - 10)) return part_hue + row;
    }
    return preset_at(local, (w - 70) / 6);
}

int color_picker::preset_at(vec2i local, double side) const {
    const double top = 2 * disc_radius(size_.x) + 130 + 3 * side;
    const double x = local.x, y = local.y;
    int first = part_none;
    if (y >= top && y <= top + side)
        first = part_first_preset;
    else if (y >= top + side + 10 && y <= top + 2 * side + 10)
        first = part_first_preset + 6;
    if (first == part_none) return part_none;
    for (int k = 0; k < 6; ++k) {
        const double left = 10 + k * (side + 10);
        if (x >= left && x <= left + side) return first + k;
    }
    return part_none;
}

bool color_picker::mouse_event(const mouse_info& info) {
    switch (info.action) {
        // A double-click begins a press sequence as a press does.
        case mouse_press:
        case mouse_double_click:
            dragged_part_ = get_part_at(info.local);
            drag_part(info.local);
            break;
        case mouse_drag_move: drag_part(info.local); break;
        case mouse_release: release_part(info.local); break;
        default: break;
    }
    if (event_id_ != invalid_id) send_value_event(info.action == mouse_release);
    update_linked_button();
    return true;
}

void color_picker::drag_part(vec2i local) {
    const double w = size_.x, strip = w * 0.5 - 20;
    switch (dragged_part_) {
        case part_disc: {
            const double r = disc_radius(size_.x);
            const double dx = local.x - r - 10, dy = local.y - r - 40;
            // Hue 0 lies straight below the centre and grows clockwise on the screen.
            double angle = 0;
            if (dx == 0)
                angle = dy < 0 ? pi : 0;
            else
                angle = std::atan(dy / dx) + half_pi + (dx > 0 ? pi : 0);
            hsv_ = {angle / two_pi, std::min(1.0, std::sqrt(dx * dx + dy * dy) / r), hsv_[2]};
            const rgb picked = hsv_to_rgb(hsv_);
            color_ = {picked[0], picked[1], picked[2], color_[3]};
            break;
        }
        case part_red:
        case part_green:
        case part_blue:
            color_[dragged_part_ - part_red] = std::clamp((local.x - 10) / strip, 0.0, 1.0);
            hsv_ = rgb_to_hsv(color_);
            break;
        case part_hue:
        case part_saturation:
        case part_value: {
            hsv_[dragged_part_ - part_hue] = std::clamp(((local.x - 30) - strip) / strip, 0.0, 1.0);
            const rgb picked = hsv_to_rgb(hsv_);
            color_ = {picked[0], picked[1], picked[2], color_[3]};
            break;
        }
        default: break;
    }
}

void color_picker::release_part(vec2i local) {
    if (dragged_part_ == part_form_switch && get_part_at(local) == part_form_switch) {
        extended_ = !extended_;
        set_size(extended_width, extended_ ? switched_extended_height : compact_height);
        if (parent_) parent_->update_size();
    } else if (dragged_part_ >= part_first_preset && dragged_part_ <= part_last_preset &&
               preset_at(local, (size_.x - 70) / 6.0) == dragged_part_) {
        color_ = get_preset_color(dragged_part_ - part_first_preset);
        hsv_ = rgb_to_hsv(color_);
    }
    dragged_part_ = part_none;
}

void color_picker::update_linked_button() const {
    if (linked_button_id_ == invalid_id) return;
    item* shown = velg_interface::instance().get_item_by_str_id(linked_button_id_, linked_button_str_id_,
                                                                 type_id::button);
    if (shown) shown->set_colors(color_, color_);
}

}  // namespace kelm::velg
