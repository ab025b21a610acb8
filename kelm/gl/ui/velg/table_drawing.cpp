// How a table draws: it rebuilds while dirty, moves its header strips with the body's scrolling,
// draws as any container, and draws the insertion line of a row move on top while selected rows
// of the table are dragged over it.

#include <algorithm>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

// How far the body's content is scrolled on one axis: 0 or negative.
int scrolled_by(int content, int shown, const slider* bar, bool in_use) {
    if (!in_use || !bar) return 0;
    return static_cast<int>(static_cast<double>(content - shown) * -bar->get_value());
}

}  // namespace

void table::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("table::on_draw()");
    if (cells_dirty_) rebuild_cells();
    const vec2i content = body_w_->get_content_size();
    const vec2i shown = body_w_->get_size();
    const int dx = scrolled_by(content.x, shown.x, body_w_->get_horizontal_scroll_slider(), body_w_->is_h_scrolling());
    const int dy = scrolled_by(content.y, shown.y, body_w_->get_vertical_scroll_slider(), body_w_->is_v_scrolling());
    for (widget* strip : {column_headers_w_, column_lines_w_}) strip->set_position(dx, 0);
    for (widget* strip : {row_headers_w_, row_lines_w_}) strip->set_position(0, dy);
    container::on_draw(position, alpha);
}

void table::container_draw_children(vec2i position, float alpha) {
    container::container_draw_children(position, alpha);
    if (!drag_over_ || !rows_movable_ || !selects_rows(selection_.get_mode())) return;
    if (drop_row_ < 0 || drop_row_ > get_row_count()) return;
    auto_scroll_on_drag();
    const int rows = get_row_count();
    if (rows == 0) return;
    const item* row = body_w_->get_item_at_index(std::min(drop_row_, rows - 1));
    if (!row) return;
    int y = position.y + get_body_offset().y + row->get_position().y + row->get_scroll_offset().y;
    // After the last row the line sits just above its bottom edge.
    y += drop_row_ == rows ? row->get_height() - 2 : 1;
    velg_interface& ui = velg_interface::instance();
    const line_width_keeper width;
    painter& gl = get_painter();
    gl.set_line_width(2.0f * ui.get_zoom() * ui.get_scale());
    ui.apply_color(white, colour_mode::colour_no_texture, alpha, 1.0f, false);
    gl.draw_line(float(position.x), float(y), float(position.x + row->get_width()), float(y));
}

}  // namespace kelm::velg
