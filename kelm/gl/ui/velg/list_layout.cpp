// The list's layout and drawing: rows as wide as the widest item, indented by depth with a fold
// arrow on every parent, rows under a folded parent hidden; while its own rows are dragged over
// it, the row they would land on or a white insertion bar.

#include <algorithm>
#include <climits>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/log.h"

namespace kelm::velg {
namespace {

// The insertion bar: a white line two pixels thick, built for one frame.
class drop_marker : public line {
public:
    drop_marker(vec2i size, bool vertical) : line("", invalid_id) {
        set_colors({1, 1, 1, 1}, {1, 1, 1, 1});
        line_width_ = 2.0f;
        vertical_ = vertical;
        set_size(size.x, size.y);
    }
};

}  // namespace

void list::layout_children() {
    if (auto_size_mode_) fit_row_widths();
    place_row_parts();
    // The base class comes last, so that it works on rows whose widths and visibility are already
    // settled.
    container::layout_children();
}

void list::fit_row_widths() {
    const std::vector<list_item*> entries = get_list_items();
    if (entries.empty()) return;
    int widest = 0;
    // Two passes are needed: the common width is known only once each entry has taken its
    // automatic one.
    for (list_item* entry : entries) {
        entry->set_auto_size(true);
        widest = std::max(widest, entry->get_width());
    }
    items_size_.x = widest;
    for (list_item* entry : entries) entry->set_size(widest, entry->get_height());
}

void list::place_row_parts() {
    // This is the depth of the folded parent whose subtree is being passed, or INT_MAX when
    // nothing is hidden. With depths 0, 1, 2, 1 and the second row folded, it becomes 1: the third
    // row is deeper and hidden, while the fourth is not and sets it back to INT_MAX.
    int hidden_depth = INT_MAX;
    for (int row = 0; row < get_row_count(); ++row) {
        list_item* entry = get_list_item(row);
        sub_list_button* arrow = get_fold_button(row);
        if (!entry || !arrow) continue;
        item& shown = *items_[static_cast<size_t>(row)];
        const int depth = entry->get_depth();
        if (max_depth_ == 0) {
            arrow->set_visible(false);
            entry->set_position(0, 0);
            entry->update_size();
            shown.set_visible(entry->is_visible());
            continue;
        }
        if (depth <= hidden_depth) hidden_depth = INT_MAX;
        const int x = depth * indent_;
        if (does_item_have_children(entry)) {
            // A folded parent within a hidden subtree must not replace the outer depth, or its
            // later siblings would show again.
            if (depth < hidden_depth && entry->is_folded()) hidden_depth = depth;
            arrow->set_position(x, 0);
            arrow->set_size(items_size_.y, items_size_.y);
            arrow->set_folded(entry->is_folded());
            arrow->set_visible(true);
            entry->set_position(items_size_.y + x, 0);
            entry->update_size();
            shown.set_visible(depth <= hidden_depth);
        } else {
            arrow->set_visible(false);
            // Childless rows leave the arrow's width free, so entries of one depth line up: with
            // an indent of 16 and a row height of 20, depth 2 puts the entry at 52.
            entry->set_position(x + items_size_.y, 0);
            entry->update_size();
            shown.set_visible(entry->is_visible() && depth <= hidden_depth);
        }
    }
}

void list::container_draw_children(vec2i position, float alpha) {
    container::container_draw_children(position, alpha);
    if (!drag_over_ || !internal_drag_ || items_.empty()) return;
    auto_scroll_on_drag();
    const std::vector<list_item*> entries = get_list_items();
    KELM_ASSERT(entries.size() == items_.size(), "list_items.size() == items_.size()");
    // Ctrl may have been released since the last frame, so the old highlight goes in both modes
    // before a new one is set.
    for (list_item* entry : entries) entry->set_drag_over(false);
    if (drops_onto_rows()) {
        item* under = get_item_at(drop_point_, {false, true, true});
        if (std::ranges::find(entries, under) != entries.end()) under->set_drag_over(true);
        return;
    }
    if (!show_drop_marker_) return;
    // The bar lies across the direction of the rows, hence upright when the layout isn't vertical.
    const bool vertical = layout_mode_ != layout_vertical;
    drop_marker marker(vertical ? vec2i{2, items_size_.y} : vec2i{items_size_.x, 2}, vertical);
    const vec2i at = get_drop_marker_position();
    marker.draw({position.x + at.x, position.y + at.y}, alpha);
}

}  // namespace kelm::velg
