/*
 * Adds sorting to a table cell. The table sets the sortable flag, state and callback separately,
 * and update_sort_button must run afterwards to bring the indicator in line with them. The
 * indicator is made on demand inside the cell's text container, so asking for it also makes the
 * cell's content. A pointer over it is passed to the container and from there to the header.
 */
#include "kelm/gl/ui/velg/table_header.h"

#include <algorithm>

#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {
namespace {

constexpr int sort_button_size = 14;
// Room beside the text: 4 pixels on either side.
constexpr int text_margins = 8;

}  // namespace

table_header::sort_button::sort_button() : button("default button", invalid_id) {
    set_visible(false);
    plain_ = false;
    const std::optional<vec2i> image = get_backend().skin_image_size(skin_sort_indicator, 1);
    if (image && image->x > 0 && image->y > 0) set_size(image->x, image->y);
    assign_skin_type(skin_sort_indicator);
    set_size(sort_button_size, sort_button_size);
    forward_mouse_events_ = true;
}

void table_header::sort_button::mouse_in(vec2i point) {
    item::mouse_in(point);
    if (parent_) parent_->mouse_in(point);
}

void table_header::sort_button::mouse_out() {
    item::mouse_out();
    if (parent_) parent_->mouse_out();
}

table_header::table_header(int id) : table_cell(id) {
    lock_size();
    set_layout_mode(layout_vertical);
    unlock_size(true);
}

// False even while no indicator exists, so the label never takes the whole room that the indicator
// may need later.
bool table_header::has_text_only() const {
    return false;
}

table_header::sort_button* table_header::get_sort_button() const {
    make_content();
    if (!sort_button_) {
        // The indicator goes before the text; hidden, it takes no room until then.
        sort_button_ = new sort_button();
        item_container_->insert_item_at(0, sort_button_);
    }
    return sort_button_;
}

void table_header::set_width(int width) {
    // The header's text is measured in the font the table's headers are drawn with.
    const font_description header_font{"arial", 16, 1.0f, false};
    const int text = get_backend().text_width(get_text(), header_font);
    // With a text 40 pixels wide the least width is 14 + 40 + 8 = 62, so a request for 50 gives 62
    // and one for 80 stays 80.
    set_size(std::max(width, sort_button_size + text + text_margins), get_height());
    vertices_dirty_ = true;
}

bool table_header::mouse_event(const mouse_info& info) {
    // The press is consumed even without a callback, so the table gets no press event for it; the
    // release still goes the usual way.
    if (info.action == mouse_press && info.button == mouse_button_left && sortable_) {
        if (sort_callback_) sort_callback_();
        return true;
    }
    return table_cell::mouse_event(info);
}

void table_header::update_cell_colors() {
    rgba colour = get_cell_color();
    if (hovered_ && (sortable_ || active_))
        for (int channel = 0; channel < 3; ++channel) colour[static_cast<size_t>(channel)] += 1.0;
    set_colors(colour, colour);
}

void table_header::update_sort_button() {
    if (sort_state_ == 0) {
        // One never shown is not made to be hidden.
        if (sort_button_) sort_button_->set_visible(false);
        return;
    }
    // State 1 takes the first image and any other non-zero state the second.
    get_sort_button()->set_skin_type(sort_state_ == 1 ? skin_sort_indicator : skin_sort_descending);
    sort_button_->set_visible(sortable_);
}

}  // namespace kelm::velg
