/*
 * Holds an on/off value with a caption, changes them from pointer, keyboard and incoming events,
 * and fills the coloured vertices of the look in use. A press belongs either to the inline button
 * or to the toggle itself, and the release acts on whichever was armed. A caption edit first
 * stores the old caption, then takes the new one when the editor closes, and only then sends the
 * event that carries both. For drawing, the skin type and style select a look, whose quads or arcs
 * go into one shared vertex list, the fill over the border and the highlight last.
 */
#include "kelm/gl/ui/velg/toggle.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "kelm/gl/ui/velg/caption_editor.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

constexpr int skin_toggle = 15;
constexpr int skin_state_red = 16;
constexpr int skin_state_amber = 18;
constexpr int skin_state_green = 108;
// Has to hold the largest look: the rounded one lays up to three shapes of arc_vertex_count
// vertices at 0, 35 and 70 and so needs 105.
constexpr int toggle_vertex_count = 120;
constexpr int arc_vertex_count = 35;
constexpr rgba underline_grey{0.55, 0.55, 0.55, 1.0};
constexpr rgba flat_grey{0.2, 0.2, 0.2, 1.0};

// Bits of the undo flags.
constexpr int undo_value_bit = 0;
constexpr int undo_label_bit = 1;

bool is_one_of(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// Skin types come first: a flat skin type with a rounded style stays flat.
toggle::look toggle::choose_look() const {
    // The frame style is tested together with the frame types, so unlike the rounded styles it
    // also overrides the box, flat and selection types below.
    if (is_one_of(skin_type_, {15, 16, 18, 108, 123, 171}) || style_ == toggle_style_frame) return look::frame;
    if (skin_type_ == 78) return look::box;
    if (skin_type_ == 46) return look::flat;
    if (skin_type_ == 57) return look::selection;
    if (skin_type_ == 181 || style_ == toggle_style_rounded) return look::rounded;
    if (skin_type_ == 182 || style_ == toggle_style_rounded_mirrored) return look::rounded_mirrored;
    return look::skin_image;
}

bool toggle::has_status_image() const {
    return is_one_of(skin_type_, {16, 18, 108, 171});
}

// The initial skin type is one of those drawn without an image, so the constructor leaves the size
// alone.
toggle::toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
    auto_size_ = false;
    set_skin_type(skin_toggle);
}

toggle::label_editor_state::label_editor_state() = default;
// The copy starts closed and without a pop-up: a unique_ptr cannot be copied, and the open
// editor's callbacks point to the original toggle. Keeping this in a member type of its own lets
// the copy constructor of toggle stay defaulted, so new members are copied without further code.
toggle::label_editor_state::label_editor_state(const label_editor_state&) {}
// Defined here and not in the header, where pop_up_widget is only declared and the unique_ptr
// could not delete it.
toggle::label_editor_state::~label_editor_state() = default;

toggle::toggle(const toggle& other) = default;

toggle::~toggle() = default;

bool toggle::click() {
    value_ = !value_;
    return value_;
}

void toggle::send_value_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::value_changed;
    e.string_id = str_id_;
    e.b_value = value_;
    // The value has already been flipped when mouse_event sends this, so its opposite is the state
    // an undo has to bring back.
    if (undo_flags_.get_bit_value(undo_value_bit))
        e.attach_undo_and_redo([this](event& undo) { undo.b_value = !value_; });
    send_event(std::move(e));
}

void toggle::send_label_event() {
    event e(get_type(), id_);
    e.event_type = event_kind::text_changed;
    e.string_id = str_id_;
    e.s_value = label_;
    e.s_data = extras_.get().previous_label;
    if (undo_flags_.get_bit_value(undo_label_bit)) {
        // The undo event is a copy with the old caption in place of the new one. The redo copy is
        // taken from an event that already owns an undo event, so its own is cleared and it
        // carries nothing but the new caption.
        e.undo_event = std::make_unique<event>(e);
        e.undo_event->s_value = extras_.get().previous_label;
        e.redo_event = std::make_unique<event>(e);
        e.redo_event->undo_event.reset();
    }
    send_event(std::move(e));
}

// Applies the change without sending an event, so replaying an undo or redo event does not set off
// another one.
void toggle::process_event(const event& e) {
    if (e.id != id_) return;
    if (e.event_type == event_kind::value_changed)
        value_ = e.b_value;
    else if (e.event_type == event_kind::text_changed)
        set_label(e.s_value);
}

void toggle::set_skin_type(int skin_type) {
    // Types 7 and 122 are listed although choose_look gives them the skin image look unless the
    // style picks another; like the coloured types they keep the size they were given.
    static constexpr int drawn_without_image[] = {7, 15, 16, 18, 46, 57, 78, 108, 122, 123, 171, 181, 182};
    plain_ = std::ranges::find(drawn_without_image, skin_type) != std::end(drawn_without_image);
    if (!plain_) {
        // An image that is absent or has no extent leaves the size as it was, so the toggle does
        // not collapse to nothing.
        const std::optional<vec2i> image = get_backend().skin_image_size(skin_type, 1);
        if (image && image->x > 0 && image->y > 0) set_size(image->x, image->y);
    }
    skin_type_ = skin_type;
}

void toggle::set_skin_icon(int kind, int skin_element) {
    // The kind has to be stored first, because has_skin_icon reads it below: kind 0 sets the area
    // to 0 by 0. The caption is fitted again at the end, since the icon changes its room.
    skin_icon_kind_ = kind;
    side_area_skin_type_ = skin_element;
    const vec2i image = get_backend().skin_image_size(skin_element, 1).value_or(vec2i{});
    side_area_width_ = has_skin_icon() ? image.x : 0;
    side_area_height_ = has_skin_icon() ? image.y : 0;
    update_display();
}

// A caption 60 wide on a toggle 20 high with a loaded image needs 60 + 8 + 20 + 4 = 92 pixels; an
// icon 16 wide adds 20, making 112. The image counts only when the caption is wider than the
// toggle is high. The limits are applied last.
void toggle::compute_size() {
    if (!auto_size_) return;
    const int text = label_text_width();
    int width = text + 8;
    if (get_backend().is_texture_loaded(image_.get()) && text > size_.y) width += size_.y + 4;
    if (has_skin_icon()) width += side_area_width_ + 4;
    size_.x = clamp_to(width, min_size_.x, max_size_.x);
}

void toggle::update_display() {
    // Takes away what compute_size adds: of 112 pixels, the image takes 24, the icon 20 and the
    // margins 8, which leaves 60 for the caption. A change to a gap in one method needs the same
    // change in the other.
    const vec2i size = get_size();
    int room = size.x;
    // The square image and its gap.
    if (get_backend().is_texture_loaded(image_.get()) && size.y < size.x - 8) room -= size.y + 4;
    if (has_skin_icon()) room -= side_area_width_ + 4;
    const fitted_text fitted = fit_text(label_, room - 8, font_);
    display_label_ = fitted.text;
    label_size_ = {fitted.width, get_backend().text_height(font_)};
}

void toggle::open_label_editor() {
    if (!editable_ || label_editor_.open) return;
    label_editor_.open = true;
    // Must be stored before the editor can change the caption, since send_label_event later reads
    // it as the text an undo restores.
    extras_.edit().previous_label = label_;
    label_editor_.pop_up = open_caption_editor(
        *this, label_, [this](event& e) { close_pop_up_on_event(e); },
        [this](vec2i editor) {
            const vec2i at = get_absolute_position();
            // Centres the editor over the toggle but never starts it left of the toggle: on one 60
            // wide, an editor 100 wide would begin at -20 and is moved to 0. Vertically it may
            // stick out at both edges.
            const vec2i size = get_size();
            return vec2i{at.x + std::max(0, size.x / 2 - editor.x / 2), at.y + size.y / 2 - editor.y / 2};
        });
}

void toggle::close_pop_up_on_event(event& e) {
    // An event that does not close the editor ends here with nothing changed. Once it has closed,
    // the caption is replaced before the label event is sent, because that event reads its new
    // text from label_.
    if (!close_caption_editor(*this, label_editor_.pop_up, e)) return;
    label_editor_.open = false;
    if (e.event_type != event_kind::text_changed) return;
    set_label(e.s_value);
    send_label_event();
}

bool toggle::key_event(int virtual_key, int& key_state) {
    if (item::key_event(virtual_key, key_state)) return true;
    const key_modifier_state live = get_backend().modifier_keys();
    const bool modifier = live.control || live.alt || live.shift;
    if (key_state == key_state_pressed && virtual_key == platform::vk_f2 && !modifier && editable_)
        open_label_editor();
    return false;
}

// On a toggle of 100 by 20 with a 16 by 16 icon, the zone runs from x 80 to 96 and y 2 to 18, with
// the bounds themselves outside. A small toggle shrinks the zone to keep its margins.
bool toggle::is_in_side_area(vec2i local) const {
    if (!has_skin_icon()) return false;
    const vec2i size = get_size();
    const int width = std::min(size.x - 8, side_area_width_);
    const int height = std::min(size.y - 4, side_area_height_);
    return local.x > size.x - width - 4 && local.x < size.x - 4 && local.y > size.y / 2 - height / 2 &&
           local.y < size.y / 2 + height / 2;
}

// Clearing pressed_ makes the two kinds of press exclude each other: while the side area is armed,
// a release cannot flip the value. The result tells the caller whether the press is already taken.
bool toggle::arm_side_area(vec2i local) {
    pressed_ = false;
    side_area_armed_ = side_area_over_ = is_in_side_area(local);
    return side_area_armed_;
}

bool toggle::mouse_event(const mouse_info& info) {
    if (info.button != mouse_button_left) return false;
    switch (info.action) {
        case mouse_press:
            if (arm_side_area(info.local)) return true;
            pressed_ = true;
            if (action_on_mouse_down_) {
                click();
                send_value_event();
            }
            return true;
        case mouse_double_click:
            // Arming leaves pressed_ false, so a release straight after the double-click does not
            // flip the value again. On the side area the double-click arms it like a press, and
            // the release there sends the action once more.
            if (!arm_side_area(info.local) && editable_) open_label_editor();
            return true;
        case mouse_release:
            // With action on mouse down the flip was already made at the press, so the release
            // sends no second one. A pointer dragged off the toggle has cleared pressed_, which
            // cancels the click.
            if (!side_area_armed_ && !action_on_mouse_down_ && pressed_) {
                click();
                send_value_event();
            } else if (side_area_armed_ && side_area_over_) {
                event e(get_type(), id_);
                e.event_type = event_kind::action;
                e.b_value = value_;
                send_event(std::move(e));
            }
            side_area_armed_ = side_area_over_ = pressed_ = false;
            return true;
        case mouse_drag_move:
            // The press stays with the part it began on. Leaving that part only suspends it, and
            // coming back before the release makes it count again; a drag from the side area onto
            // the rest of the toggle flips nothing.
            if (side_area_armed_)
                side_area_over_ = is_in_side_area(info.local);
            else
                pressed_ = is_local_inside(info, get_size());
            return true;
        default: return true;
    }
}

void toggle::mouse_in(vec2i point) {
    hovered_ = true;
    side_area_hovered_ = is_in_side_area(point);
}

void toggle::mouse_out() {
    hovered_ = false;
    side_area_hovered_ = false;
}

void toggle::init_vertex_arrays() {
    vertices_.resize(toggle_vertex_count);
}

bool toggle::fill_custom_vertices(vec2i, float) {
    return false;
}

float toggle::overlay_alpha(float alpha) const {
    return ((hovered_ ? 0.25f : 0.0f) + (pressed_ && focused_ ? 0.25f : 0.0f)) * alpha;
}

// A drag over the toggle takes precedence and replaces the hover and press shares instead of
// adding to them. An empty result tells the caller to write no highlight quad at all.
std::optional<float> toggle::highlight_alpha(float alpha) const {
    if (drag_over_) return 0.6f * alpha;
    if (has_overlay()) return overlay_alpha(alpha);
    return std::nullopt;
}

std::array<float, 4> toggle::item_color(float alpha) const {
    return faded(value_ ? get_second_color() : get_color(), alpha);
}

std::optional<rgba> toggle::state_color() const {
    switch (skin_type_) {
        case skin_state_red: return state_red;
        case skin_state_amber: return state_amber;
        case skin_state_green: return state_green;
        default: return std::nullopt;
    }
}

void toggle::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    // A subclass that fills its own look ends the work here. The skin image look also leaves
    // before the list is mapped, as it uses none of these vertices, and a mapping that fails
    // writes nothing.
    if (fill_custom_vertices(position, alpha)) return;
    const look chosen = choose_look();
    if (chosen == look::skin_image) return;
    mapped_vertices<vertex_c4f_v2f> mapped(vertices_);
    if (!mapped) return;
    switch (chosen) {
        case look::frame: fill_frame_vertices(mapped.get(), position, alpha); break;
        case look::box: fill_box_vertices(mapped.get(), position, alpha); break;
        // The selection look is the flat one drawn only while on; the mirrored rounded look is
        // the rounded one turned over when drawn.
        case look::flat:
        case look::selection: fill_flat_vertices(mapped.get(), position, alpha); break;
        case look::rounded:
        case look::rounded_mirrored: fill_rounded_vertices(mapped.get(), position, alpha); break;
        case look::skin_image: break;
    }
}

void toggle::fill_frame_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const velg_interface& ui = velg_interface::instance();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    vertex_color left = rgb_of(frame_inset_ ? dark_frame_grey : frame_grey, alpha);
    vertex_color right = left;
    // The first match decides the border: a state colour hides the drag colour, and both hide the
    // on colours. Only the on case gives the two ends different colours.
    if (const std::optional<rgba> state = state_color())
        left = right = rgb_of(*state, alpha);
    else if (drag_over_)
        left = right = rgb_of(ui.get_base_color(), ui.get_base_color()[3] * alpha);
    else if (skin_type_ == skin_underlined)
        left = right = rgb_of(underline_grey, alpha);
    else if (value_)
        left = rgb_of(ui.get_highlight_color(), alpha), right = rgb_of(ui.get_accent_color(), alpha);
    if (skin_type_ == skin_underlined) {
        put_quad(v, x + 1, y + h - 1, x + w - 1, y + h, left);
    } else {
        // The first two vertices take the left colour and the last two the right one, so while the
        // toggle is on the border blends from the highlight to the accent colour.
        put_strip(v, float(x), float(y), float(x + w), float(y + h));
        paint(v, 2, left);
        paint(v + 2, 2, right);
    }
    const vertex_color inner = !automatic_colors_ ? item_color(alpha)
                               : value_           ? rgb_of(ui.get_base_color(), alpha, 0.4)
                                                  : rgb_of(frame_grey, alpha);
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1, inner);
    if (!has_overlay()) return;
    // While the toggle is on or its frame is inset, the highlight stays one pixel inside and
    // leaves the border colour clear; otherwise it covers the border too.
    const int e = value_ || frame_inset_ ? 1 : 0;
    put_quad(v + 8, x + e, y + e, x + w - e, y + h - e, rgb_of(white, overlay_alpha(alpha)));
}

void toggle::fill_box_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const rgba& base = velg_interface::instance().get_base_color();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const std::optional<rgba> state = state_color();
    // Here the border stays black while the toggle is on, and only a state colour or a drag
    // changes it; the value shows in the inner fill alone.
    const vertex_color outer = state       ? rgb_of(*state, alpha)
                               : drag_over_ ? rgb_of(base, alpha, 0.55)
                                            : rgb_of(black, alpha);
    put_quad(v, x, y, x + w, y + h, outer);
    const vertex_color inner = !automatic_colors_ ? item_color(alpha)
                               : value_           ? rgb_of(base, base[3] * alpha)
                                                  : rgb_of(white, alpha);
    put_quad(v + 4, x + 1, y + 1, x + w - 1, y + h - 1, inner);
    if (has_overlay()) put_quad(v + 8, x + 1, y + 1, x + w - 1, y + h - 1, rgb_of(white, overlay_alpha(alpha)));
}

void toggle::fill_flat_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) const {
    const rgba& base = velg_interface::instance().get_base_color();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    const vertex_color fill = !automatic_colors_ ? item_color(alpha)
                              : value_           ? rgb_of(base, alpha, 0.4)
                                                 : rgb_of(flat_grey, alpha);
    put_quad(v, x, y, x + w, y + h, fill);
    // This look has no border quad, so the highlight follows directly at vertex 4, whereas the
    // frame and box looks put theirs at 8. The code that draws it has to pick the strip to match.
    if (const std::optional<float> highlight = highlight_alpha(alpha))
        put_quad(v + 4, x, y, x + w, y + h, rgb_of(white, *highlight));
}

void toggle::fill_rounded_vertices(vertex_c4f_v2f* v, vec2i position, float alpha) {
    const velg_interface& ui = velg_interface::instance();
    const int x = position.x, y = position.y, w = size_.x, h = size_.y;
    // A half disc on the left and a bar to the right end. At 100 by 20 the outer disc has radius
    // 10 and the bar starts at x + 10 and is 90 wide. The inner disc has radius 9 and its bar is
    // 89 by 18 from y + 1, which leaves a rim of one pixel.
    const int r = h / 2;
    const arc_geometry outer{{x + r, y + r}, r, {x + r, y}, {w - r, h}};
    const arc_geometry inner{{x + r, y + r}, r - 1, {x + r, y + 1}, {w - r - 1, h - 2}};
    const vertex_color outer_color = value_ ? faded(ui.get_highlight_color(), alpha)
                                            : rgb_of(frame_inset_ ? dark_frame_grey : frame_grey, alpha);
    // The inner fill is not faded by the alpha.
    const rgba& own = value_ ? get_second_color() : get_color();
    const vertex_color inner_color = !automatic_colors_ ? rgb_of(own, own[3])
                                     : value_           ? rgb_of(ui.get_base_color(), 1.0, 0.4)
                                                        : rgb_of(frame_grey, 1.0);
    // Each shape gets its own block of 35 vertices, so the offsets must not overlap. The highlight
    // follows the frame look's rule: it takes the inner shape while the toggle is on or inset, and
    // the outer one otherwise.
    fill_arc_vertices(v, outer, outer_color, 0, 0);
    fill_arc_vertices(v, inner, inner_color, arc_vertex_count, 1);
    if (has_overlay())
        fill_arc_vertices(v, value_ || frame_inset_ ? inner : outer, rgb_of(white, overlay_alpha(alpha)),
                          2 * arc_vertex_count, 2);
}

}  // namespace kelm::velg
