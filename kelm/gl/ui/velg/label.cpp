/*
 * Keeps a label's text, its laid-out lines, its size and its background vertices in step. A text
 * or mode change first runs layout_text, which refreshes the lines and label_size_, and then
 * update_size, since compute_size reads that measure. While an edit is open, new texts are turned
 * away and the reported size and background grow with the typed text.
 */
#include "kelm/gl/ui/velg/label.h"

#include <algorithm>

#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

bool has_frame(int skin_type) {
    return skin_type == 15 || skin_type == 16 || skin_type == 18;
}

// The looks a label draws itself, text included, without a skin image.
bool draws_own_look(int skin_type) {
    return has_frame(skin_type) || skin_type == skin_label || skin_type == 95 || skin_type == skin_search_field;
}

}  // namespace

// For the looks drawn here plain_ has to be true, because on_draw draws the text only then.
void label::set_skin_type(int skin_type) {
    if (!draws_own_look(skin_type)) {
        item::set_skin_type(skin_type);
        return;
    }
    assign_skin_type(skin_type);
    plain_ = true;
    if (skin_type == skin_search_field) set_alignment(1, 0);
}

label::label(const std::string& text, int id) : item(text, id) {
    set_skin_type(skin_label);
    layout_text();
}

label::~label() {
    // A label that outlives the interface has nobody to tell.
    if (editing_ && velg_interface::existing()) send_text_event();
}

// A text that arrives during an edit is dropped, not kept for later. An equal text returns early
// and saves the layout.
void label::set_label(const std::string& text) {
    if ((editable_ && editing_) || text == label_) return;
    label_ = text;
    display_label_ = text;
    layout_text();
    update_size();
    if (label_as_tooltip_) set_tooltip(text);
}

// With size_ 50 by 16 and a text of 60 by 14, the label reports 68 by 16 while edited.
// fill_vertex_arrays uses the same formula, so the background covers the area that is hit.
vec2i label::get_size() const {
    if (!editing_) return size_;
    return {std::max(size_.x, label_size_.x + 8), std::max(size_.y, label_size_.y)};
}

void label::process_event(const event& e) {
    if (e.id == id_ && e.event_type == event_kind::text_changed) set_label(e.s_value);
}

void label::compute_size() {
    if (!auto_size_) return;
    size_ = {clamp_to(label_size_.x + 8, min_size_.x, max_size_.x), clamp_to(label_size_.y, min_size_.y, max_size_.y)};
}

void label::set_text_mode(int mode) {
    text_mode_ = mode;
    layout_text();
    update_size();
}

// Both layout_text and draw_selection use these settings, so that character indexes are resolved
// under the rules that made the lines.
label_layout_settings label::layout_settings() const {
    label_layout_settings settings;
    settings.text_mode = text_mode_;
    settings.font = font_;
    settings.label_width = size_.x;
    settings.h_alignment = h_alignment_;
    settings.left_margin = text_margin_;
    settings.vertical_margin = line_spacing_;
    return settings;
}

void label::layout_text() {
    label_text_layout layout = layout_label_text(label_, layout_settings());
    label_text_lines_ = std::move(layout.lines);
    label_size_ = layout.size;
}

void label::init_vertex_arrays() {
    // Two strips of four vertices: the outer quad from 0, the inset quad from 4. An edit
    // background uses the first four.
    vertices_.resize(8);
}

void label::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    const bool edited = editable_ && editing_;
    if (skin_type_ != skin_search_field && !edited && !has_frame(skin_type_)) return;
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    // A search field keeps its frame even while edited, because draw_edited_text draws it through
    // draw_search_field, which needs both ranges.
    if (skin_type_ == skin_search_field || !edited) {
        fill_frame_vertices(mapped.get(), position);
        return;
    }
    // The background of the text being edited, at least as large as the text.
    const int x = position.x, y = position.y;
    put_strip(mapped.get(), float(x), float(y), float(x + std::max(size_.x, label_size_.x + 8)),
              float(y + std::max(size_.y, label_size_.y)));
    add_draw_range(0, {0, 4, primitive_triangle_strip});
}

void label::fill_frame_vertices(vertex_v2f* vertices, vec2i position) {
    put_frame_quads(vertices, position, size_);
    add_draw_range(0, {0, 4, primitive_triangle_strip});
    add_draw_range(1, {4, 4, primitive_triangle_strip});
}

}  // namespace kelm::velg
