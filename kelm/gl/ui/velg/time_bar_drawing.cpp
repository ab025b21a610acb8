// How the time bar draws itself, without vertex lists: the black ruler with major and minor
// ticks and a timecode label per division from a little left of what its parent shows, the
// current time as a triangle on the bottom edge, and the reference time in red over a dark box,
// fading in and out over ten frames.

#include <cmath>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba red{1, 0, 0, 1};
constexpr rgba label_box{0, 0, 0, 0.8};
constexpr float fade_step = 0.1f;
// Ticks start this many pixels left of the part of the ruler the parent shows.
constexpr double lead_in = 100;

void fill(double x, double y, double w, double h) { get_painter().fill_rect(float(x), float(y), float(w), float(h)); }

}  // namespace

// The background is painted first, so a bar without a scale still clears its area. The three
// drawing methods depend on the early return below: they divide by the frame count or by the
// step's pixels, and both are above zero only once a step exists. The reference time's fade also
// stands still while there is no step.
void time_bar_widget::draw(vec2i position, float alpha) {
    const debug_group_scope group("time_bar_widget::on_draw()");
    velg_interface::instance().apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
    fill(position.x, position.y, size_.x, size_.y);
    const std::optional<ruler_step> step = get_ruler_step();
    if (!step) return;
    const int64_t frame_count = max_time_frame_.to_frames();
    draw_ticks(position, alpha, *step);
    if (show_current_time_) draw_current_time(position, alpha, frame_count);
    draw_reference_time(position, alpha, frame_count);
}

void time_bar_widget::draw_ticks(vec2i position, float alpha, const ruler_step& step) {
    velg_interface& ui = velg_interface::instance();
    const backend& metrics = get_backend();
    const int h = size_.y;
    const int bottom = position.y + h;
    const int major_top = bottom - h / 3;
    const int parent_width = parent_ ? parent_->get_size().x : 0;
    // The first division to draw, so that a long ruler does not lay out what lies left of the
    // view. With position_.x at -500 and steps of 160 pixels, (500 - 100) / 160 is 2.5 and drawing
    // starts at division 2, offset 320. The lower bound 0 keeps ticks from starting before frame
    // 0.
    const int first = std::max(0, saturating_trunc<int>((-position_.x - lead_in) / step.pixels));
    double offset = first * step.pixels;
    kelm::time tick = max_time_frame_;
    tick.set_frames(first * step.frames);
    // The loop runs one division interval past the parent's right edge, since a label is centred
    // on its tick and may reach back into view. With a parent 800 wide, position_.x 0 and both
    // interval and step at 160, the last tick is at 800. Without a parent the width counts as 0.
    for (size_t i = 0; step.pixels > 0 && parent_width > position_.x + offset - division_interval_; ++i) {
        ui.apply_color(white, colour_mode::pure_colour, alpha, 1.0f, false);
        // Only the drawn position is cut to a whole pixel; offset keeps its fraction, so the
        // rounding does not add up from tick to tick.
        const double x = position.x + std::trunc(offset);
        fill(x, major_top, 1, h / 3);
        // The middle tick is the longer one and marks the half division: a bar 30 high gets ticks
        // of 3, 7 and 3 pixels.
        const int minor[3] = {h / 8, h / 4, h / 8};
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const float minor_x = float(x + quarter * step.pixels / 4);
            fill(minor_x, bottom - minor[quarter - 1], 1, minor[quarter - 1]);
        }
        const std::string text = tick.to_timecode_string();
        const int text_width = metrics.text_width(text, font_);
        // Slots follow the drawing order, not the division: after a scroll slot 0 may stand for
        // another time, so the text is handed over on each draw.
        if (tick_text_caches_.size() < i + 1) tick_text_caches_.resize(i + 1);
        ui.draw_text(tick_text_caches_[i], float(x - text_width / 2), float(major_top - 4), text, alpha, font_);
        tick.set_frames(tick.to_frames() + step.frames);
        offset += step.pixels;
    }
}

void time_bar_widget::draw_current_time(vec2i position, float alpha, int64_t frame_count) {
    const int h = size_.y;
    // Frame 250 of 1000 on a bar 400 wide lies 100 pixels from its left end; the doubles keep the
    // quotient from being cut to 0.
    const float cx = float(position.x + double(current_time_.to_frames()) / double(frame_count) * size_.x);
    const float bottom = float(position.y + h);
    const float major_top = float(position.y + h - h / 3);
    velg_interface::instance().apply_color(current_time_color_, colour_mode::pure_colour, alpha * 0.8f, 1.0f, false);
    get_painter().fill_triangle(cx, bottom, cx + float(h / 4), major_top, cx - float(h / 4), major_top);
}

void time_bar_widget::draw_reference_time(vec2i position, float alpha, int64_t frame_count) {
    // The fade moves on before anything is drawn, so the first visible frame has a tenth of the
    // alpha, and a label that was switched off goes on being drawn until its alpha reaches 0.
    if (show_reference_time_) {
        reference_time_alpha_ = std::min(reference_time_alpha_ + fade_step, 1.0f);
    } else {
        reference_time_alpha_ -= fade_step;
        if (reference_time_alpha_ < 0) reference_time_alpha_ = 0;
    }
    if (reference_time_alpha_ <= 0) return;
    velg_interface& ui = velg_interface::instance();
    const float a = alpha * reference_time_alpha_;
    const double h = size_.y;
    const std::string text = reference_time_.to_timecode_string();
    const double text_width = get_backend().text_width(text, font_);
    const double rx = position.x + double(reference_time_.to_frames()) / double(frame_count) * size_.x;
    ui.apply_color(label_box, colour_mode::pure_colour, a, 1.0f, false);
    // Twice 0.8 of the text width, centred on the mark: a text 50 wide gets a box 80 wide, with 15
    // pixels to spare on each side.
    fill(rx - 0.8 * text_width, position.y, 1.6 * text_width, 0.666 * h);
    ui.apply_color(red, colour_mode::pure_colour, a, 1.0f, false);
    fill(rx, position.y + h - 0.125 * h, 1, 0.125 * h);
    // The text colour belongs to the shared interface, so it is put back afterwards; otherwise
    // text drawn later would turn red too.
    const rgba saved = ui.get_text_color();
    ui.set_text_color(red);
    ui.draw_text(text_cache_.edit(), float(rx - std::trunc(text_width / 2)), float(position.y + size_.y / 2 + 3), text, a,
                 font_);
    ui.set_text_color(saved);
}

}  // namespace kelm::velg
