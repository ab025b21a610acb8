/*
 * Handles a row's own part of the pointer input, builds the events it sends and fills its
 * background. A left press may arm the side area, drag moves keep track of whether the pointer is
 * still on it, and the release sends the action and clears these flags. Selection is left to the
 * list, which gets the forwarded events. Row events carry the row index as their id and the custom
 * id as the caller's, so the index must be up to date before one is sent.
 */
#include "kelm/gl/ui/velg/list_item.h"

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr int skin_list_row = 123;

}  // namespace

list_item::list_item(const std::string& label, int custom_id)
    // The extra texts look like plain labels.
    : toggle(label, invalid_id, false), extra_text_skin_type_(skin_label), custom_id_(custom_id) {
    action_on_mouse_down_ = true;
    forward_mouse_events_ = true;
    h_alignment_ = 1;
    set_skin_type(skin_list_row);
}

void list_item::set_icon(std::shared_ptr<gl::texture> texture, double ratio) {
    image_ = std::move(texture);
    image_factor_ = std::clamp(ratio, 0.0, 1.0);
    update_display();
}

bool list_item::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press: arm_side_area(info.local); return false;
        case mouse_double_click:
            if (!arm_side_area(info.local) && editable_) open_label_editor();
            return true;
        case mouse_release:
            // Both flags are needed: leaving the side area before the release cancels the action,
            // and coming back to it restores it.
            if (side_area_armed_ && side_area_over_) send_event(make_row_event(event_kind::action));
            side_area_armed_ = side_area_over_ = pressed_ = false;
            return true;
        case mouse_drag_move:
            if (side_area_armed_) side_area_over_ = is_in_side_area(info.local);
            return true;
        default: return false;
    }
}

event list_item::make_row_event(int kind) const {
    event e(get_type(), row_index_);
    e.event_type = kind;
    e.string_id = str_id_;
    e.caller_id = custom_id_;
    e.caller_string_id = str_id_;
    return e;
}

void list_item::send_value_event() {
    event e = make_row_event(event_kind::value_changed);
    e.b_value = value_;
    send_event(std::move(e));
}

void list_item::send_label_event() {
    event e = make_row_event(event_kind::text_changed);
    e.s_value = label_;
    e.s_data = extras_.get().previous_label;
    send_event(std::move(e));
}

bool list_item::fill_custom_vertices(vec2i position, float alpha) {
    int inset = 0;
    if (skin_type_ == skin_list_row)
        inset = 1;
    else if (skin_type_ != 46 && skin_type_ != 57)
        return false;
    mapped_vertices<vertex_c4f_v2f> mapped(vertices_);
    if (mapped) fill_row_vertices(mapped.get(), position, alpha, inset);
    return true;
}

void list_item::fill_row_vertices(vertex_c4f_v2f* v, vec2i position, float alpha, int inset) const {
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const rgba& row = value_ ? selected_row_red : row_index_ % 2 != 0 ? row_grey_odd : row_grey_even;
    // Only the row's own quad is inset: a row of 100 by 20 pixels at (10, 30) with an inset of 1
    // fills (11, 31) to (109, 49), while the highlight covers the full size.
    put_quad(v, x + inset, y + inset, x + w - inset, y + h - inset,
             automatic_colors_ ? faded(row, alpha) : item_color(alpha));
    if (const std::optional<float> highlight = highlight_alpha(alpha))
        put_quad(v + 4, x, y, x + w, y + h, rgb_of(white, *highlight));
}

}  // namespace kelm::velg
