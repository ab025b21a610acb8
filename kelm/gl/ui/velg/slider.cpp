/*
 * Keeps a number together with its display text and lays out the vertices of three bar looks. A
 * value set by code or taken from an event addressed to the slider only updates the value and its
 * text; listeners hear of it when one of the send methods is called. Filling runs in the
 * horizontal look whatever the orientation, picks the layout by skin type, and writes fixed vertex
 * positions into one shared buffer, registering the ranges that numbered draw lists use. The
 * buffer must have its full size before a fill, since the layouts index it directly.
 */
#include "kelm/gl/ui/velg/slider.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/string_utils.h"

namespace kelm::velg {
namespace {

// The value bar and the scroll bar both end with a strip at vertices 20 to 23; the track uses only
// the first 12.
constexpr int slider_vertex_count = 24;
constexpr int min_slider_thickness = 14;
constexpr double parentless_visible_ratio = 0.2;

}  // namespace

std::string format_fixed(double value, int decimals) {
    // A precision read from a state text can be any int: past this many decimals a double shows
    // nothing more, and printf would take gigabytes for the digits.
    constexpr int max_decimals = 30;
    // With 2 decimals, -0.004 prints as "-0.00" and loses its sign below, while -0.05 keeps it.
    // The search starts after the sign, so "-inf" keeps its sign too.
    std::string text = string_format("%.*f", std::clamp(decimals, 0, max_decimals), value);
    // A negative value that rounds to zero shows as zero, never as "-0".
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

// The initial value is stored as given, even outside the range. The slider is still horizontal
// here, so the skin image sets its height.
slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id), value_(value), reference_value_(value), min_value_(min_value), max_value_(max_value) {
    h_alignment_ = 1;
    update_value_text();
    set_skin_type(skin_slider);
}

// Defined here because the header only forward-declares the pop-up type, and destroying the
// unique_ptr to it needs the complete type.
slider::~slider() = default;

// The type is taken even when no usable image exists. Orientation is read at this moment, so it
// decides which side gets the thickness.
void slider::set_skin_type(int skin_type) {
    assign_skin_type(skin_type);
    plain_ = false;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_type, 1);
    if (!image || image->x <= 0 || image->y <= 0) return;
    // An image 10 pixels high gives 14 for the plain slider but 10 for any other type.
    const int thickness = skin_type == skin_slider ? std::max(image->y, min_slider_thickness) : image->y;
    if (vertical_)
        set_size(thickness, get_height());
    else
        set_size(get_width(), thickness);
}

void slider::set_value(double x, bool unclamped) {
    if (x == value_) return;
    value_ = x;
    if (!unclamped) {
        if (value_ >= max_value_)
            value_ = max_value_;
        else if (value_ <= min_value_)
            value_ = min_value_;
    }
    update_value_text();
}

void slider::set_precision(int precision) {
    precision_ = precision;
    update_value_text();
}

// A display label "Gain" and the value 0.5 at precision 2 give "Gain: 0.50".
void slider::update_value_text() {
    const std::string number = format_fixed(value_, precision_);
    value_text_ = display_label_.empty() ? number : display_label_ + ": " + number;
}

void slider::set_label(const std::string& label) {
    if (label == label_) return;
    // The base call must come first: the text is rebuilt from the display label, not from the
    // argument.
    item::set_label(label);
    update_value_text();
}

// A container 200 pixels long over 800 pixels of content gives 0.25. The final comparison also
// keeps an empty content from becoming a divisor.
double slider::get_visible_ratio() const {
    if (!parent_) return parentless_visible_ratio;
    const container& owner = *parent_;
    if (!(vertical_ ? owner.is_v_scrolling() : owner.is_h_scrolling())) return 1.0;
    const int visible = vertical_ ? owner.get_height() : owner.get_width();
    const int content = vertical_ ? owner.get_content_size().y : owner.get_content_size().x;
    // An empty content, or one that fits, is all in view.
    return content > visible ? double(visible) / content : 1.0;
}

// Numbers go through the stream's default format, so the slider's own precision has no effect
// here.
std::string slider::get_tooltip() const {
    if (skin_type_ == skin_scroll_bar) return "";
    std::ostringstream text;
    text << label_ << "\nvalue : " << value_ << "\nmin : " << min_value_ << "\nmax : " << max_value_;
    if (!extras_.get().tooltip.empty()) text << '\n' << extras_.get().tooltip;
    return text.str();
}

// Nothing is sent in reply, so a value arriving by event does not echo back to its sender.
void slider::process_event(const event& e) {
    if (e.id != id_ || e.event_type != event_kind::value_changed || e.d_value == value_) return;
    value_ = e.d_value;
    update_value_text();
}

event slider::make_value_event(bool final, bool first) const {
    // The qualifier is needed: inside the class, this method's own name hides the free function.
    event e = velg::make_value_event(*this, final, first);
    e.value_type = value_type_double;
    e.d_value = value_;
    return e;
}

void slider::send_value_event(bool final, bool first) { send_event(make_value_event(final, first)); }

// The slider must already hold the new value, because the event is built from it; only the undo
// copy is rewritten to `before`, which the callback captures by value.
void slider::send_value_event_with_undo(bool final, bool first, double before) {
    event e = make_value_event(final, first);
    e.attach_undo_and_redo([before](event& undo) { undo.d_value = before; });
    send_event(std::move(e));
}

void slider::init_vertex_arrays() {
    // One size serves all looks, so changing the skin type needs no resize.
    vertices_.resize(slider_vertex_count);
}

void slider::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    if (skin_type_ != skin_value_bar && skin_type_ != skin_slider && skin_type_ != skin_scroll_bar) return;
    mapped_vertices<vertex_t2f_v2f> mapped(vertices_);
    if (!mapped) return;
    // A vertical slider fills its horizontal look, which its drawing turns.
    const vec2i size = lengthwise_size();
    const int fill = bar_fill_length(value_, min_value_, max_value_, size.x);
    if (skin_type_ == skin_value_bar)
        fill_value_bar(mapped.get(), position, size, fill);
    else if (skin_type_ == skin_slider)
        fill_track(mapped.get(), position, size, fill);
    else
        fill_scroll_bar(mapped.get(), position, size);
}

// The fill sits one pixel inside the frame: at x 0, width 100 and fill 40 it spans 1 to 41, and
// the end strip spans 98 to 100.
void slider::fill_value_bar(vertex_t2f_v2f* v, vec2i position, vec2i size, int fill) {
    const float x = float(position.x), y = float(position.y), w = float(size.x), h = float(size.y);
    put_frame_quads(v, position, size);
    put_strip(v + 8, x + 1, y + 1, x + 1 + float(fill), y + h - 1);
    put_strip(v + 20, x + w - 2, y, x + w, y + h);
    add_draw_range(5, {20, 4, primitive_triangle_strip});
}

// List n draws vertices 4n to 4n + 3: the whole rectangle, the same inset by one pixel, then the
// fill from the inset's left edge.
void slider::fill_track(vertex_t2f_v2f* v, vec2i position, vec2i size, int fill) {
    for (int list = 0; list < 3; ++list) add_draw_range(list, {4 * list, 4, primitive_triangle_strip});
    const float x = float(position.x), y = float(position.y), w = float(size.x), h = float(size.y);
    const float d = float(fill);
    // Row-major corners: the strip still covers each rectangle.
    const vertex_v2f corners[12] = {{x, y},         {x + w, y},         {x, y + h},         {x + w, y + h},
                                    {x + 1, y + 1}, {x + w - 1, y + 1}, {x + 1, y + h - 1}, {x + w - 1, y + h - 1},
                                    {x + 1, y + 1}, {x + 1 + d, y + 1}, {x + 1, y + h - 1}, {x + 1 + d, y + h - 1}};
    // Only the positions are written; the rest of each vertex stays as it was.
    for (int i = 0; i < 12; ++i) v[i].x = corners[i].x, v[i].y = corners[i].y;
}

slider::scroll_bar_parts slider::get_scroll_bar_parts() const {
    const vec2i size = lengthwise_size();
    // What remains between the two arrows, each as long as the bar is thick plus 5.
    const int track = size.x - 2 * size.y - 10;
    const double ratio = get_visible_ratio();
    // A value dragged beyond the range with ctrl keeps the knob at the end of the track.
    const double shown = std::clamp(value_, 0.0, 1.0);
    scroll_bar_parts parts;
    parts.arrow = size.y + 5;
    // For a 200 by 10 bar with ratio 0.25 and value 0.5, the track is 170, the knob starts at 63 +
    // 15 = 78 and is 42 long. Both products round down, so at value 1 the knob ends at or just
    // before the second arrow.
    parts.knob_start = static_cast<int>((1 - ratio) * shown * track) + parts.arrow;
    parts.knob_length = static_cast<int>(ratio * track);
    return parts;
}

// The parts are offsets along the bar, so x is added to each. The vertex blocks follow one another
// without gaps and fill the whole buffer; a changed block size shifts every later start.
void slider::fill_scroll_bar(vertex_t2f_v2f* v, vec2i position, vec2i size) {
    const int x = position.x, y = position.y, w = size.x, h = size.y;
    const scroll_bar_parts parts = get_scroll_bar_parts();
    const int button = parts.arrow, knob = parts.knob_length, offset = parts.knob_start;
    const auto quad = [&](int list, int first, int x1, int x2) {
        put_strip(v + first, float(x1), float(y), float(x2), float(y + h));
        add_draw_range(list, {first, 4, primitive_triangle_strip});
    };
    // Both separators go to list 2 as two-vertex lines, so that list holds two ranges where the
    // others get one.
    const auto separator = [&](int first, int sx) {
        v[first].x = float(sx), v[first].y = float(y);
        v[first + 1].x = float(sx), v[first + 1].y = float(y + h);
        add_draw_range(2, {first, 2, primitive_lines});
    };
    quad(0, 0, x, x + w);
    quad(1, 4, x, x + button);
    separator(8, x + button);
    quad(3, 10, x + offset, x + offset + knob);
    separator(14, x + w - button);
    quad(4, 16, x + w - button, x + w);
    quad(5, 20, x + w - 2, x + w);
}

}  // namespace kelm::velg
