// How a table draws its children: as any container, with the insertion line of a row move on
// top while selected rows of the table are dragged over it.

#include <algorithm>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

void table::container_draw_children(vec2i position, float alpha) {
    container::container_draw_children(position, alpha);
    const int mode = selection_.get_mode();
    const int rows = row_headers_w_ ? row_headers_w_->get_item_count() : 0;
    if (!drag_over_ || !rows_movable_ || (mode != 1 && mode != 2) || drop_row_ < 0 || drop_row_ > rows || rows == 0)
        return;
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
