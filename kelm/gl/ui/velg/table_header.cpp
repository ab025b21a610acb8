#include "kelm/gl/ui/velg/table_header.h"

#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {

table_header::sort_button::sort_button() : button("default button", invalid_id) {
    set_visible(false);
    plain_ = false;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_sort_indicator, 1);
    if (image && image->x > 0 && image->y > 0) set_size(image->x, image->y);
    assign_skin_type(skin_sort_indicator);
    set_size(14, 14);
    forward_mouse_events_ = true;
}

table_header::table_header(int id) : table_cell(id) {
    lock_size();
    set_layout_mode(layout_vertical);
    sort_button_ = new sort_button();
    // The indicator goes before the text.
    item_container_->lock_size();
    item_container_->remove_item(cell_label_, false);
    item_container_->insert_item(sort_button_);
    item_container_->insert_item(cell_label_);
    item_container_->unlock_size(true);
    unlock_size(true);
}

void table_header::update_sort_button() {
    if (sort_state_ == 0) {
        sort_button_->set_visible(false);
        return;
    }
    sort_button_->set_skin_type(sort_state_ == 1 ? skin_sort_indicator : skin_sort_descending);
    sort_button_->set_visible(sort_button_visible_);
}

}  // namespace kelm::velg
