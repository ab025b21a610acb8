/*
 * Holds a frame count and derives its timecode text and value bar from it. A value event from
 * outside updates value and text; the send methods report the slider's own changes, with the
 * earlier value attached when undo is wanted.
 */
#include "kelm/gl/ui/velg/slider_ltc.h"

#include <algorithm>
#include <cstdint>

#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/value_event.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int skin_slider_ltc = 15;

}  // namespace

// The maximum is checked against the already raised minimum, so min_value_ must stay declared
// before max_value_: a range of -5 to -2 becomes 0 to 0. The value itself is not clamped.
slider_ltc::slider_ltc(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id),
      value_(value),
      min_value_(std::max(min_value, 0.0)),
      max_value_(std::max(max_value, min_value_)) {
    update_value_text();
    set_skin_type(skin_slider_ltc);
    set_size(120, 20);
}

slider_ltc::~slider_ltc() = default;

void slider_ltc::update_value_text() {
    // Only the text loses the fraction: 12.9 shows as frame 12 while value_ keeps 12.9.
    time_.set_frames(saturating_trunc<int64_t>(value_));
    value_text_ = time_.to_timecode_string();
}

void slider_ltc::process_event(const event& e) {
    if (e.id != id_ || e.event_type != event_kind::value_changed || e.d_value == value_) return;
    value_ = e.d_value;
    update_value_text();
}

event slider_ltc::make_value_event(bool final, bool first) const {
    // The qualifier is needed, as this method hides the free function of the same name.
    event e = velg::make_value_event(*this, final, first);
    e.value_type = value_type_double;
    e.d_value = value_;
    return e;
}

void slider_ltc::send_value_event(bool final, bool first) { send_event(make_value_event(final, first)); }

void slider_ltc::send_value_event_with_undo(bool final, bool first, double before) {
    event e = make_value_event(final, first);
    // Attached before sending, because the event is moved away; its own d_value stays the new
    // value.
    e.attach_undo_and_redo([before](event& undo) { undo.d_value = before; });
    send_event(std::move(e));
}

void slider_ltc::init_vertex_arrays() {
    // Three strips of four, drawn by draw_bar_strips() from 0, 4 and 8: frame, inset, bar.
    vertices_.resize(12);
}

void slider_ltc::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    put_frame_quads(mapped.get(), position, size_);
    const int fill = bar_fill_length(value_, min_value_, max_value_, size_.x);
    const float x = float(position.x), y = float(position.y);
    put_strip(mapped.get() + 8, x + 1, y + 1, x + 1 + float(fill), y + float(size_.y) - 1);
}

}  // namespace kelm::velg
