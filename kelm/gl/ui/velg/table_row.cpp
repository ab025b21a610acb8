// A table's body row: its stripe, its selected red and its lighter look under the pointer.

#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {

// The base colours are multiplied by the brightness and the hover lift is added on top: a
// component of 0.2 becomes 2, and 4 under the pointer.
constexpr double row_brightness = 10.0;
constexpr double hover_lift = 2.0;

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
    update_colors();
}

// The index decides the stripe, so a row moved to another place is coloured again.
void table::table_row::set_row_index(int row_index) {
    row_index_ = row_index;
    update_colors();
}

void table::table_row::set_selected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update_colors();
}

void table::table_row::update_colors() {
    // Selection wins over the stripe; otherwise odd and even indexes take their own grey.
    const rgba& base = selected_ ? selected_row_red : row_index_ % 2 != 0 ? row_grey_odd : row_grey_even;
    row_color_ = {base[0] * row_brightness, base[1] * row_brightness, base[2] * row_brightness, 1.0};
    set_colors(row_color_, row_color_);
}

void table::table_row::mouse_in(vec2i point) {
    if (highlight_on_hover_) {
        // The lift starts from the stored row_color_, not from the colours shown, so repeated
        // entries do not add up.
        const rgba lit{row_color_[0] + hover_lift, row_color_[1] + hover_lift, row_color_[2] + hover_lift, 1.0};
        set_colors(lit, lit);
    }
    widget::mouse_in(point);
}

void table::table_row::mouse_out() {
    widget::mouse_out();
    // Restored without asking for the highlight flag, so a row lit before the flag was turned off
    // still loses its lift.
    set_colors(row_color_, row_color_);
}

}  // namespace kelm::velg
