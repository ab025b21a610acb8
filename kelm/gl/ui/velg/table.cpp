#include "kelm/gl/ui/velg/table.h"

#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

constexpr rgba black{0, 0, 0, 1};
constexpr double row_brightness = 10.0;

// An empty, untitled, fixed widget without margin or spacing.
widget* make_bare_widget() {
    auto* bare = new widget("", invalid_id, true, false, true, {0, 0});
    bare->lock_size();
    bare->set_margin(0);
    bare->set_spacing(0);
    bare->unlock_size(true);
    return bare;
}

// A strip of a header group: side by side, never scrolled.
widget* make_strip() {
    widget* strip = make_bare_widget();
    strip->lock_size();
    strip->set_layout_mode(layout_horizontal);
    strip->set_scroll_policy(scroll_never, scroll_never);
    strip->unlock_size(true);
    return strip;
}

}  // namespace

table::table_row::table_row(int row_index) : widget("", invalid_id, true, false, true, {0, 0}), row_index_(row_index) {
    lock_size();
    set_margin(0);
    set_spacing(0);
    set_layout_mode(layout_horizontal);
    set_draw_frame(true);
    set_min_size(0, 0);
    set_scroll_policy(scroll_never, scroll_never);
    unlock_size(true);
    const rgba& stripe = row_index_ % 2 != 0 ? row_grey_odd : row_grey_even;
    row_color_ = {stripe[0] * row_brightness, stripe[1] * row_brightness, stripe[2] * row_brightness, 1.0};
    set_colors(row_color_, row_color_);
}

table::table(const std::string& label, int id) : container(label, id, true, false, true, {0, 0}) {
    set_margin(0);
    set_spacing(0);
    set_child_alignment(1, 0);
    set_scroll_policy(scroll_never, scroll_never);
    create_header_widgets(false);
    create_header_widgets(true);
    create_body_widget();
}

void table::create_header_widgets(bool is_column) {
    widget*& group = is_column ? column_header_strip_w_ : row_header_strip_w_;
    if (group) return;
    widget*& headers = is_column ? column_headers_w_ : row_headers_w_;
    widget*& lines = is_column ? column_lines_w_ : row_lines_w_;
    group = make_bare_widget();
    headers = make_strip();
    headers->set_draw_frame(true);
    headers->set_colors(black, black);
    lines = make_strip();
    lines->set_accept_all_buttons(false);
    group->insert_item(headers);
    group->insert_item(lines);
    insert_item(group);
}

vec2i table::get_body_offset() const {
    if (!body_w_) return {};
    const vec2i at = body_w_->get_position();
    const vec2i scrolled = body_w_->get_scroll_offset();
    return {at.x + scrolled.x, at.y + scrolled.y};
}

void table::create_body_widget() {
    if (body_w_) return;
    body_w_ = make_bare_widget();
    body_w_->set_child_alignment(1, 0);
    body_w_->set_draw_frame(true);
    body_w_->set_background_color({0, 0, 0, 0});
    insert_item(body_w_);
}

}  // namespace kelm::velg
