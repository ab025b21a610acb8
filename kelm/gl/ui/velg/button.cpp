/*
 * Draws a button and turns left-button mouse input into an action event. mouse_event tracks the
 * pressed state and decides when a click happens; click then either sends the event at once or
 * hands it to a confirmation box. The pressed state also feeds back into drawing, where it flips
 * the three-slice image vertically.
 */
#include "kelm/gl/ui/velg/button.h"

#include <algorithm>
#include <iterator>

#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/skin.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

constexpr int skin_plain_quad = 46;
constexpr int cap_width = 10;

}  // namespace

button::button(const std::string& label, int id) : item(label, id) {}

void button::init_vertex_arrays() {
    vertices_.resize(8);
}

void button::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_t2f_v2f> mapped(vertices_);
    if (!mapped) return;
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    if (skin_type_ == skin_three_slice)
        fill_three_slice(mapped.get(), position);
    else if (skin_type_ == skin_plain_quad)
        put_strip(mapped.get(), float(x), float(y), float(x + w), float(y + h));
    else
        put_frame_quads(mapped.get(), position, size_);
}

void button::fill_three_slice(vertex_t2f_v2f* vertices, vec2i position) const {
    const skin_image* image = velg_interface::instance().get_skin().get_texture(skin_type_, 1, 0).image;
    // With no image both stay 0, so every texture coordinate below is 0 while the vertices keep
    // their positions.
    float one = 0, s = 0;
    if (image) {
        one = 1;
        // The cap's share of the image width: 10 / 40 = 0.25 for an image 40 wide, so the columns
        // sample 0, 0.25, 0.75 and 1. On a button 100 wide they stand at 0, 10, 90 and 100: the
        // middle alone stretches.
        s = float(cap_width) / float(image->size().x > 0 ? image->size().x : 1);
    }
    const float a = pressed_ ? one : 0, b = pressed_ ? 0 : one;
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    const float cap = float(cap_width);
    const vertex_t2f_v2f filled[8] = {{0, a, x, y},
                                      {0, b, x, y + h},
                                      {s, a, x + cap, y},
                                      {s, b, x + cap, y + h},
                                      {one - s, a, x + w - cap, y},
                                      {one - s, b, x + w - cap, y + h},
                                      {one, a, x + w, y},
                                      {one, b, x + w, y + h}};
    std::copy(std::begin(filled), std::end(filled), vertices);
}

bool button::mouse_event(const mouse_info& info) {
    // Recorded before the button filter, so a confirmation box opened by click gets the position
    // of the event that caused it.
    click_point_ = info.position;
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
        case mouse_double_click:
            pressed_ = true;
            if (action_on_mouse_down_) click();
            return true;
        case mouse_release:
            pressed_ = false;
            if (!action_on_mouse_down_ && is_local_inside(info, get_size())) click();
            return true;
        // Dragging out drops the pressed look and dragging back restores it; the event is consumed
        // either way.
        case mouse_drag_move: pressed_ = is_local_inside(info, get_size()); return true;
        default: return false;
    }
}

event button::make_click_event() const {
    event e(get_type(), id_);
    e.event_type = event_kind::action;
    // As the button itself would send it, also when the confirmation box sends it.
    e.event_name = label_;
    e.string_id = str_id_;
    return e;
}

void button::click() {
    if (!ask_confirmation_) {
        send_event(make_click_event());
        return;
    }
    // OK carries the ready-made click event and Cancel a default one; nothing is sent from here.
    auto* box = new message_box("Confirmation Box", extras_.get().confirmation_message, invalid_id, click_point_, true,
                                message_box_button("OK", 1, make_click_event(), platform::vk_return),
                                message_box_button("Cancel", 0, event(), platform::vk_escape), nullptr);
    velg_interface::instance().push_message_box(box, false);
}

sub_list_button::sub_list_button() : button("default button", invalid_id) {}

// Reports the row index in place of the button's id, with the fold state as it stands; no
// confirmation is asked.
void sub_list_button::click() {
    event e(get_type(), row_index_);
    e.event_type = event_kind::action;
    e.b_value = folded_;
    send_event(std::move(e));
}

}  // namespace kelm::velg
