/*
 * Assembles the widget of one list row as a horizontal strip: fold arrow, item and, if the item
 * has extra texts, a box with one label per text. The constructor does all the work between
 * lock_size and unlock_size. Button handling, column width and column position are read from the
 * owning list at that moment.
 */
#include "kelm/gl/ui/velg/list_row.h"

#include <algorithm>
#include <string>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"

namespace kelm::velg {

list_row::list_row(list& owner, list_item* item, int row)
    : widget(item->get_label(), invalid_id, true, false, false, {0, 0}), arrow(new sub_list_button), entry(item) {
    lock_size();
    set_layout_mode(layout_horizontal);
    set_margin(0);
    set_spacing(0);
    set_child_alignment(1, 1);
    set_scroll_policy(scroll_never, scroll_never);
    forward_mouse_events_ = true;
    arrow->set_visible(false);
    arrow->set_row_index(row);
    arrow->set_accept_all_buttons(owner.get_accept_all_buttons());
    // The callback keeps a reference to the list, so the list must outlive the arrow.
    arrow->set_callback([&owner](event& e) { owner.on_fold_event(e); });
    insert_item(arrow);
    insert_item(entry);
    set_accept_all_buttons(owner.get_accept_all_buttons());
    if (!entry->get_extra_texts().empty()) add_extra_texts(owner);
    unlock_size(true);
}

void list_row::add_extra_texts(const list& owner) {
    const std::vector<std::string>& texts = entry->get_extra_texts();
    const int width = owner.get_extra_text_width();
    const int height = entry->get_height();
    auto* box = new widget("", invalid_id, true, false, false, {0, 0});
    box->set_accept_all_buttons(false);
    box->set_layout_mode(layout_horizontal);
    box->set_child_alignment(2, 1);
    box->set_scroll_policy(scroll_never, scroll_never);
    // Three texts at a column width of 80 give a box 240 wide.
    box->set_size(static_cast<int>(texts.size()) * width, height);
    box->set_auto_size(true);
    box->set_position(owner.get_extra_texts_x(), 0);
    for (size_t n = 0; n < texts.size(); ++n) {
        auto* text = new label(texts[n], static_cast<int>(n) + 1);
        const vec2i low = text->get_min_size();
        const vec2i high = text->get_max_size();
        // Each label's own limits win over the column size; std::clamp needs low to be no greater
        // than high on both axes.
        text->set_size(std::clamp(width, low.x, high.x), std::clamp(height, low.y, high.y));
        text->set_skin_type(entry->get_extra_text_skin_type());
        box->insert_item(text);
    }
    // The box and the row alone: the labels and the item keep their own colours.
    box->set_colors(entry->get_color(), entry->get_second_color());
    set_colors(entry->get_color(), entry->get_second_color());
    insert_item(box);
}

}  // namespace kelm::velg
