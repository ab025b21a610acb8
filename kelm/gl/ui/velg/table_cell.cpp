#include "kelm/gl/ui/velg/table_cell.h"

#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {

table_cell_base::table_cell_base() : widget("", invalid_id, true, false, true, {0, 0}) {
    lock_size();
    set_margin(0);
    set_spacing(0);
    forward_mouse_events_ = true;
    set_scroll_policy(scroll_never, scroll_never);
    set_child_alignment(0, 0);
    set_min_size(0, 0);
    unlock_size(true);
}

table_cell::cell_item_container::cell_item_container() : widget("", invalid_id, true, false, true, {0, 0}) {
    lock_size();
    set_layout_mode(layout_horizontal);
    set_spacing(0);
    set_margin(0);
    forward_mouse_events_ = true;
    unlock_size(true);
}

table_cell::table_cell(int id) {
    lock_size();
    set_layout_mode(layout_horizontal);
    item::set_alignment(0, 0);
    vertices_dirty_ = true;

    item_container_ = new cell_item_container();
    icon_ = new icon("", id);
    icon_->set_accept_all_buttons(false);
    icon_->set_texture_option(true);
    icon_->maintain_aspect_ratio(true);
    icon_->set_size(0, 0);
    insert_item(icon_);
    cell_label_ = new label("", id);
    cell_label_->set_accept_all_buttons(false);
    cell_label_->set_alignment(0, 0);
    item_container_->insert_item(cell_label_);
    insert_item(item_container_);

    // Not selected yet: the cell's own colour, with no highlight.
    set_colors(cell_color_, cell_color_);
    unlock_size(true);
}

void table_cell::set_label(const std::string& text) {
    if (text == cell_label_->get_label()) return;
    cell_label_->set_label(text);
    vertices_dirty_ = true;
}

void table_cell::set_alignment(int h, int v) {
    item::set_alignment(h, v);
    cell_label_->set_alignment(h, v);
    vertices_dirty_ = true;
}

}  // namespace kelm::velg
