// How a label draws itself: its background by skin type (a coloured frame, a skin image or the
// search field), a status icon for the error and warning frames, and its lines of text clipped
// to its rectangle; while it is edited, the caret or the selection under black text.
#include <algorithm>
#include <optional>
#include <cmath>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

// The same three numbers as in has_frame, which decides whether the frame's vertices are filled; a
// new framed type has to be added in both places.
constexpr int skin_black_frame = 15;
constexpr int skin_error_frame = 16;
constexpr int skin_warning_frame = 18;
// Counted in draws of the label, not in time.
constexpr int caret_blink_period = 60;

void base_colour_image_step(float alpha) {
    velg_interface::instance().apply_base_color(colour_mode::texture_only, alpha, 1.0f, false);
}

bool before(const line_and_column& a, const line_and_column& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
}

}  // namespace

void label::on_draw(vec2i position, float alpha) {
    debug_group_scope group("label::on_draw()");
    // An edit replaces the whole normal look, so a status icon is not drawn until it ends.
    if (editable_ && editing_) {
        draw_edited_text(position, alpha);
        return;
    }
    draw_background(position, alpha);
    if (skin_type_ == skin_error_frame || skin_type_ == skin_warning_frame) draw_status_icon(position, alpha);
    if (plain_) draw_clipped_text(position, alpha);
}

void label::draw_background(vec2i position, float alpha) {
    switch (skin_type_) {
        case skin_black_frame:
        case skin_error_frame:
        case skin_warning_frame:
            // No position is passed on: the frame's vertices already contain it from
            // fill_vertex_arrays.
            draw_framed_background(alpha);
            return;
        case skin_label:
            return;
        case skin_search_field:
            draw_search_field(position, alpha);
            return;
        default:
            break;
    }
    velg_interface& ui = velg_interface::instance();
    const skin_image* image = ui.get_skin().get_texture(skin_type_, skin_state_free, 0).image;
    // Without an image only the background is left out; on_draw goes on to the text.
    if (!image) return;
    draw_skin_image(*image, position, size_, [&] {
        if (automatic_colors_)
            ui.apply_base_color(colour_mode::texture_only, alpha, 1.0f, false);
        else
            ui.apply_color(get_color(), colour_mode::keep_white, alpha, 1.0f, false);
    });
}

void label::draw_framed_background(float alpha) {
    static const rgba red{0.9, 0, 0, 1};
    static const rgba orange{0.89, 0.65, 0, 1};
    velg_interface& ui = velg_interface::instance();
    const rgba& frame = skin_type_ == skin_black_frame ? black : skin_type_ == skin_error_frame ? red : orange;
    ui.apply_color(frame, colour_mode::pure_colour, alpha, 1.0f, false);
    // The outer quad is painted in full and the inset one over it, which leaves a border one pixel
    // wide. Swapping the two draws would cover the fill with the frame colour.
    draw_vertex_ranges(0, vertices_);
    const bool search = text_mode_ == text_mode_search;
    const float intensity = search ? 1.0f : 0.6f;
    if (automatic_colors_) {
        // A base component of 0.8 is darkened to 0.44, or stays 0.8 in the search text mode.
        const double k = search ? 1.0 : 0.55;
        const rgba& base = ui.get_base_color();
        ui.apply_color({base[0] * k, base[1] * k, base[2] * k, 1}, colour_mode::pure_colour, alpha, intensity, false);
    } else {
        ui.apply_color(get_color(), colour_mode::colour_no_texture, alpha, intensity, false);
    }
    draw_vertex_ranges(1, vertices_);
}

void label::draw_status_icon(vec2i position, float alpha) const {
    button::draw_status_image(skin_type_, position, size_, 5, alpha);
}

void label::draw_search_field(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    // An edited or filled field turns white and shows its search image as selected, which takes
    // precedence over the hover state.
    const bool active = editing_ || !label_.empty();
    const double frame_grey = button_zone_ == zone_field ? 0.55 : 0.4;
    const rgba frame{frame_grey, frame_grey, frame_grey, 1};
    ui.apply_color(frame, colour_mode::pure_colour, alpha, 1.0f, false);
    // The field's text is drawn in its frame colour.
    extras_.edit().text_color = frame;
    draw_vertex_ranges(0, vertices_);
    const rgba fill = active ? white : rgba{0.1176, 0.1176, 0.1176, 1};
    ui.apply_color(fill, colour_mode::pure_colour, alpha, 1.0f, false);
    draw_vertex_ranges(1, vertices_);

    skin& images = ui.get_skin();
    const int search_state = active ? skin_state_selected : button_zone_ == zone_field ? skin_state_hover : skin_state_free;
    // `edge` is the right limit for the next image. A field at x 10, 200 wide, starts at 207; a
    // search image 16 wide lands at 191, and a clear image 12 wide at 191 - 5 - 12 = 174. If the
    // search image is missing, the clear image is placed from 207 instead.
    int edge = position.x + size_.x - search_icon_gap;
    if (const skin_image* search = images.get_texture(skin_search, search_state, 0).image) {
        const vec2i size = search->size();
        const vec2i at{edge - size.x, position.y + (size_.y - size.y) / 2};
        draw_skin_image(*search, at, size, [alpha] { base_colour_image_step(alpha); });
        edge = at.x;
    }
    // There is nothing to clear in an empty field, so the clear image is left out.
    if (label_.empty()) return;
    const int clear_state = button_zone_ == zone_clear_button ? skin_state_hover : skin_state_free;
    if (const skin_image* clear = images.get_texture(skin_clear_search, clear_state, 0).image) {
        const vec2i size = clear->size();
        draw_skin_image(*clear, {edge - clear_icon_gap - size.x, position.y + (size_.y - size.y) / 2}, size,
                        [alpha] { base_colour_image_step(alpha); });
    }
}

void label::draw_clipped_text(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    painter& gl = get_painter();
    // The scissor and the text colour belong to the shared painter and interface. Both are put
    // back at the end, or the items drawn next would inherit this label's clipping and colour.
    const scissor_state saved = gl.get_scissor();
    if (const std::optional<scissor_state> narrowed =
            ui.narrowed_scissor(saved, position, {position.x + size_.x, position.y + size_.y}, in_workspace_))
        gl.set_scissor(*narrowed);
    const rgba saved_colour = ui.get_text_color();
    if (const rgba* own = own_text_color()) ui.set_text_color(*own);
    // The placeholder stands in for the lines only in the search text mode. Its y is the line's
    // top plus the text height, the same reference draw_lines uses, so the text does not jump when
    // typing starts.
    if (text_mode_ == text_mode_search && label_.empty()) {
        const backend& metrics = get_backend();
        label_extras& search = more_.edit();
        const int width = metrics.text_width(search.placeholder, font_);
        const int height = metrics.text_height(font_);
        ui.draw_text(search.placeholder_cache, static_cast<float>(position.x + line_x(width)),
                     static_cast<float>(position.y + lines_top(1, height) + height), search.placeholder, alpha, font_);
    } else {
        draw_lines(position, alpha);
    }
    ui.set_text_color(saved_colour);
    gl.set_scissor(saved);
}

void label::draw_edited_text(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    painter& gl = get_painter();
    const scissor_state saved = gl.get_scissor();
    // The text being edited may be larger than size_, so it is drawn without the scissor that
    // would cut it off.
    gl.set_scissor({saved.x, saved.y, saved.width, saved.height, false});
    if (skin_type_ == skin_search_field) {
        draw_search_field(position, alpha);
    } else {
        ui.apply_color(white, colour_mode::pure_colour, alpha, 1.0f, false);
        draw_vertex_ranges(0, vertices_);
    }
    // The selection goes on after the background and before the text; drawn later, its filled
    // rectangles would lie over the characters.
    draw_selection(position, alpha);
    const rgba saved_colour = ui.get_text_color();
    // Black replaces the label's own colour during an edit, including the frame grey that
    // draw_search_field stores.
    ui.set_text_color({0, 0, 0, 1});
    if (plain_) draw_lines(position, alpha);
    ui.set_text_color(saved_colour);
    gl.set_scissor(saved);
}

void label::draw_selection(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    const backend& metrics = get_backend();
    // One step per draw drives both the blink and the pulse.
    const int counter = ++cursor_[2];
    const label_layout_settings settings = layout_settings();
    const line_and_column anchor = get_line_and_column(label_, cursor_[0], label_text_lines_, settings);
    const line_and_column caret = get_line_and_column(label_, cursor_[1], label_text_lines_, settings);
    if (cursor_[0] == cursor_[1]) {
        // A caret that blinks: shown for half of each period.
        const float shown = counter % caret_blink_period < caret_blink_period / 2 ? 1.0f : 0.0f;
        ui.apply_base_color(colour_mode::colour_no_texture, alpha * shown, 0.5f, false);
    } else {
        // A selection whose brightness pulses between 0.7 and 0.9.
        const double pulse = (0.5 + 0.25 * std::sin(counter / 15.0)) * 0.4 + 0.6;
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, static_cast<float>(pulse), false);
    }
    // The caret lies before the anchor when the selection was made backwards, so the ends are put
    // in reading order for the loop.
    const line_and_column& start = before(caret, anchor) ? caret : anchor;
    const line_and_column& end = before(caret, anchor) ? anchor : caret;
    const int h = metrics.text_height(font_);
    const int n = static_cast<int>(label_text_lines_.size());
    for (int l = start.line; l <= end.line; ++l) {
        // An empty text has no line; its caret still shows.
        static const label_text_line no_line;
        const label_text_line& line = l >= 0 && l < n ? label_text_lines_[static_cast<size_t>(l)] : no_line;
        const int length = static_cast<int>(line.label_string_.size());
        const int first = std::clamp(l == start.line ? start.column : 0, 0, length);
        const int last = std::clamp(l == end.line ? end.column : length, first, length);
        const std::string& text = line.label_string_;
        const int offset = metrics.text_width(text.substr(0, static_cast<size_t>(first)), font_);
        const int width = metrics.text_width(text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)),
                                             font_);
        int y = position.y + l * h + 1;
        if (v_alignment_ == 0) {
            // Centres the bar like the text. With a height of 40 and one line of 14, c is 12 and
            // the bar starts at 1 + 12 - 1 = 12. lines_top puts the text at 13, so the bar, 16
            // high, extends one pixel above and below it.
            const int c = static_cast<int>(std::trunc((size_.y - n * (h + 2)) * 0.5));
            if (c >= 0 && l * h + 1 + (h + 2) + c <= size_.y) y += c - 1;
        }
        // A zero width becomes one pixel: that is the caret, and it also marks an empty line
        // inside a selection.
        get_painter().fill_rect(static_cast<float>(position.x + line_x(line.width_) + offset), static_cast<float>(y),
                                static_cast<float>(width == 0 ? 1 : width), static_cast<float>(h + 2));
    }
}

void label::draw_lines(vec2i position, float alpha) {
    velg_interface& ui = velg_interface::instance();
    const int h = get_backend().text_height(font_);
    const int n = static_cast<int>(label_text_lines_.size());
    const int top = lines_top(n, h);
    std::vector<font_text>& caches = line_caches_.edit();
    // Cache i belongs to display line i, so the list has to follow the line count before the loop
    // indexes it.
    caches.resize(label_text_lines_.size());
    for (int i = 0; i < n; ++i) {
        const label_text_line& line = label_text_lines_[static_cast<size_t>(i)];
        ui.draw_text(caches[static_cast<size_t>(i)], static_cast<float>(position.x + line_x(line.width_)),
                     static_cast<float>(position.y + top + (i + 1) * h), line.label_string_, alpha, font_);
    }
}

// In a label 100 wide, a text of 40 starts at 30 when centred and at 60 when right-aligned. A text
// of 120 would start at -10 when centred; the margin stops it at text_margin_, so its beginning
// stays visible and its end is clipped.
int label::line_x(int width) const {
    if (h_alignment_ == 0) return std::max(text_margin_, size_.x / 2 - width / 2);
    if (h_alignment_ == 2) return std::max(text_margin_, size_.x - width);
    return text_margin_;
}

// With a height of 40, one line of 14 and the default spacing of 2, the top is 13 when centred, 25
// at the bottom and 2 otherwise. Lines taller than the label start at 0 in the first two cases, so
// the overflow is at the lower edge.
int label::lines_top(int line_count, int line_height) const {
    if (v_alignment_ == 0) return std::max(0, size_.y - line_count * line_height) / 2;
    if (v_alignment_ == 2) return std::max(0, size_.y - line_count * line_height - line_spacing_ / 2);
    return line_spacing_;
}

}  // namespace kelm::velg
