// The tab widget's header and layout: the tab row (or grid) in its clipping box, the arrows that
// scroll it, the action button and the page combo, rebuilt from the enabled pages at every layout
// pass, with the pages placed under it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/saturating_cast.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int skin_scroll_left = 75;
constexpr int skin_scroll_right = 76;
constexpr int skin_action = 77;
constexpr int skin_tab = 78;
constexpr int skin_icon_attached = 101;
constexpr int skin_icon_torn_off = 102;
constexpr int tab_icon_kind = 1;
constexpr double tab_icon_ratio = 0.9;
constexpr int grid_extra_width = 20;

// A tab: a list row with the page's icon and, at its right end, the tear-off (or put-back) image.
class page_tab : public list_item {
public:
    page_tab(const std::string& label, int page_index) : list_item(label, page_index) {}

    // Rewrites everything that depends on the page, ids included, because refresh_tabs reuses rows
    // by position and a row may pass to another page when one dies or is disabled.
    void show_page(const widget& page, int page_index, bool attached) {
        set_tooltip(page.get_tooltip());
        set_icon(page.get_title_icon(), tab_icon_ratio);
        set_label(page.get_label());
        custom_id_ = page_index;
        set_str_id(std::to_string(page_index));
        set_skin_icon(tab_icon_kind, attached ? skin_icon_attached : skin_icon_torn_off);
    }
};

// Serves for both the header and the box that clips the tab list. Scrolling is off in both
// directions because the arrows move the list inside the box.
widget* make_tab_strip() {
    auto* strip = new widget("", invalid_id, true, false, true, {0, 0});
    strip->set_margin(0);
    strip->set_spacing(0);
    strip->set_layout_mode(layout_horizontal);
    strip->set_scroll_policy(scroll_never, scroll_never);
    return strip;
}

button* make_header_button(int skin_type, const std::function<void(event&)>& on_click) {
    auto* made = new button("default button", invalid_id);
    made->set_skin_type(skin_type);
    made->set_callback(on_click);
    return made;
}

// A missing or hidden part takes no room.
int width_if_shown(const item* part) { return part && part->is_visible() ? part->get_width() : 0; }

}  // namespace

// Before the header exists the value is only stored; build_header applies it, as it does the tab
// menu.
void tab_widget::set_tabs_editable(bool editable) {
    tabs_editable_ = editable;
    if (tab_list_) tab_list_->set_editable(editable);
}

void tab_widget::set_tab_menu(std::shared_ptr<contextual_menu> menu) {
    tab_list_menu_ = std::move(menu);
    if (tab_list_) tab_list_->set_rows_contextual_menu(tab_list_menu_);
}

void tab_widget::scroll_tabs_left() {
    if (!tab_list_) return;
    // Stops at the left end: an offset of 60 with tabs of 100 becomes 0.
    tab_header_offset_ = std::max(tab_header_offset_ - tab_button_size_.x, 0);
    move_tab_list();
}

void tab_widget::scroll_tabs_right() {
    if (!tab_list_) return;
    // The furthest offset shows the last tab at the box's right edge: a list of 900 in a box of
    // 300 stops at 600. A list narrower than its box cannot move.
    const int end = std::max(tab_list_->get_width() - tab_box_->get_width(), 0);
    tab_header_offset_ = std::min(tab_header_offset_ + tab_button_size_.x, end);
    move_tab_list();
}

// The offset counts to the right, so the list moves left by it. Callers make sure that the list
// exists.
void tab_widget::move_tab_list() { tab_list_->set_position(-tab_header_offset_, 0); }

void tab_widget::build_header() {
    tab_header_ = make_tab_strip();
    tab_header_->set_position(0, get_title_bar_size().y + 2);
    scroll_left_ = make_header_button(skin_scroll_left, [this](event&) { scroll_tabs_left(); });
    scroll_right_ = make_header_button(skin_scroll_right, [this](event&) { scroll_tabs_right(); });
    // This action event names no page, unlike the one sent when a tab is torn off or put back,
    // which carries the page's index and id.
    action_button_ = make_header_button(skin_action, [this](event&) {
        event e(type_id::tab_widget, id_);
        e.event_type = event_kind::action;
        send_event(std::move(e));
    });
    tab_box_ = make_tab_strip();
    tab_list_ = new list("", invalid_id, true, false, true, {0, 0});
    tab_list_->set_margin(0);
    tab_list_->set_spacing(0);
    tab_list_->set_layout_mode(layout_horizontal);
    tab_list_->set_position(0, 0);
    tab_list_->set_callback([this](event& e) { on_tab_list_event(e); });
    tab_list_->set_editable(tabs_editable_);
    if (tab_list_options_) {
        tab_list_->set_items_draggable(true);
        tab_list_->set_allow_internal_drops(true);
        tab_list_->set_drop_on_items(true);
    }
    tab_list_->set_rows_contextual_menu(tab_list_menu_);
    tab_box_->insert_item(tab_list_);
    tab_combo_ = new combo("", invalid_id);
    tab_combo_->set_callback([this](event& e) { on_tab_combo_event(e); });
    // The order of insertion is the order from left to right, with the arrows on either side of
    // the clipping box.
    for (item* part : std::vector<item*>{scroll_left_, tab_box_, scroll_right_, action_button_, tab_combo_})
        tab_header_->insert_item(part);
    // Goes straight to the container: insert_item of this class would take the header, itself a
    // widget, for a page.
    container::insert_item_at(-1, tab_header_);
}

// Runs inside layout_children, so the size is locked while tabs and minimum widths change, to keep
// those changes from starting another layout pass.
void tab_widget::build_tab_buttons() {
    if (!tab_header_) build_header();
    lock_size();
    refresh_tabs();
    unlock_size(false);
}

// Matches the rows to the living, enabled pages: existing rows are refilled, missing ones appended
// and surplus ones removed from the end. Row numbers and page indexes can differ: with page 1 of
// three disabled, row 1 shows page 2 and carries id 2.
void tab_widget::refresh_tabs() {
    if (!tab_list_) return;
    tab_list_->lock_size();
    int shown = 0;
    for (int index = 0; index < static_cast<int>(pages_.size()); ++index) {
        const widget* living = page_at(index);
        if (!living || !living->is_enabled()) continue;
        const widget& page = *living;
        if (!tab_list_->get_list_item(shown)) {
            auto* tab = new page_tab(page.get_label(), index);
            tab->set_skin_type(skin_tab);
            tab->set_min_size(tab_button_size_.x, tab->get_height());
            tab->set_str_id(std::to_string(index));
            tab_list_->append_list_item(tab);
        }
        // The cast relies on the list holding nothing but page_tab rows, so no other kind of row
        // may be added to it.
        static_cast<page_tab*>(tab_list_->get_list_item(shown))->show_page(page, index, is_attached(&page));
        ++shown;
    }
    while (tab_list_->get_row_count() > shown)
        tab_list_->remove_list_item(tab_list_->get_list_item(tab_list_->get_row_count() - 1));
    tab_list_->unlock_size(true);

    tab_combo_->clear();
    if (tab_header_mode_ == tab_header_row) {
        tab_list_->set_layout_mode(layout_horizontal);
        for (int n = 0; n < static_cast<int>(pages_.size()); ++n)
            if (const widget* page = page_at(n); page && page->is_enabled())
                tab_combo_->insert_item({page->get_label(), n});
        tab_combo_->select_id(current_tab_id_);
        tab_combo_->set_visible(show_page_combo_);
        action_button_->set_visible(show_header_button_);
        // Fitting asks for room for all tabs; otherwise one tab and the visible arrows are enough,
        // and the rest is reached by scrolling. Five tabs of 100 ask for 500 in the first case,
        // and for 140 with two arrows of 20 in the second, before the combo and the action button
        // are added.
        int width = fit_header_ ? tab_list_->get_width()
                                : tab_button_size_.x + width_if_shown(scroll_left_) + width_if_shown(scroll_right_);
        width += width_if_shown(tab_combo_) + width_if_shown(action_button_);
        set_min_width(width);
        return;
    }
    tab_list_->set_layout_mode(layout_grid);
    int width = tab_button_size_.x;
    // Despite its name, the field holds the number of grid columns: three columns of 100 give 3 *
    // 100 + 20 = 320. Without a column count, layout_tab_header gives the grid the tab widget's
    // full width.
    if (tab_list_rows_ > 0) {
        width = std::max(tab_button_size_.x, tab_list_rows_ * tab_list_->get_items_size().x + grid_extra_width);
        for (container* part : std::vector<container*>{tab_box_, tab_list_}) {
            part->set_min_width(width);
            part->set_max_width(width);
        }
    }
    set_min_width(width);
    // A grid has no use for these parts, so the flags that show the combo and the action button
    // have no effect in this mode.
    tab_combo_->set_visible(false);
    for (button* part : {scroll_left_, scroll_right_, action_button_}) part->set_visible(false);
}

// Expects size_.x to be final for this pass and the tabs to be refreshed, since it compares the
// two widths.
void tab_widget::layout_tab_header() {
    if (!tab_header_) return;
    const int width = size_.x;
    tab_header_->set_position(0, get_title_bar_size().y + 2);
    tab_header_->set_min_width(width);
    tab_header_->set_max_width(width);
    if (tab_header_mode_ == tab_header_grid) {
        tab_list_->set_position(0, 0);
        // refresh_tabs has already fixed the width from the column count.
        if (tab_list_rows_ > 0) return;
        for (container* part : std::vector<container*>{tab_box_, tab_list_}) {
            part->set_min_width(width);
            part->set_max_width(width);
        }
        return;
    }
    tab_combo_->set_position(width - tab_combo_->get_width(), 0);
    const int others = width_if_shown(tab_combo_) + width_if_shown(action_button_);
    // Tabs of 350 and a combo of 80 need 430, so a width of 400 brings up the arrows.
    const bool overflow = width < tab_list_->get_width() + others;
    scroll_left_->set_visible(overflow);
    scroll_right_->set_visible(overflow);
    if (!overflow) {
        tab_box_->set_min_width(tab_list_->get_width());
        tab_box_->set_max_width(tab_list_->get_width());
        // The list returns to the start but the offset is kept, to be clamped again at the next
        // overflow.
        tab_list_->set_position(0, 0);
        return;
    }
    // What the arrows, combo and action button leave over: 400 - 20 - 20 - 80 = 280, and never
    // below zero.
    const int room = std::max(width - scroll_left_->get_width() - scroll_right_->get_width() - others, 0);
    tab_box_->set_min_width(room);
    tab_box_->set_max_width(room);
    // A resize or a lost tab can leave the offset past the end. With a list of 350 and room for
    // 280 the limit is 70; the inner maximum keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    tab_header_offset_ = std::clamp(tab_header_offset_, 0, std::max(tab_list_->get_width() - room, 0));
    move_tab_list();
}

void tab_widget::layout_children() {
    compute_title_width();
    // Comes first because it sets the minimum width used to clamp size_.x below. That width then
    // lays out the header, whose height decides where the pages start.
    build_tab_buttons();
    content_size_ = {0, 0};
    const widget* current = get_current_page();
    // A torn-off or missing current page adds no width.
    if (is_attached(current)) content_size_.x = std::max(current->get_width(), 0);
    if (auto_size_) size_.x = clamp_to(content_size_.x, min_size_.x, max_size_.x);
    title_bar_size_.x = size_.x;
    layout_tab_header();
    const float y = static_cast<float>(get_title_bar_size().y + 2) +
                    (tab_header_ ? static_cast<float>(tab_header_->get_height()) : 0.0f);
    // The height without a visible page: a title bar of 22, the gap of 2 and a header of 30 put
    // the pages at 54 and make the content 64 high.
    content_size_.y = static_cast<int>(y + 10.0f);
    for (widget* page : get_pages()) {
        // In fold mode a page keeps the place under its tab.
        if (is_attached(page))
            page->set_position(fold_on_current_tab_ ? page->get_position().x : 0, static_cast<int>(y));
    }
    // A folded page is hidden and adds no height. The sum is formed in 64 bits so that it cannot
    // overflow before it is brought back to int.
    if (is_attached(current) && current->is_visible())
        content_size_.y =
            std::max(content_size_.y, saturating_int(int64_t{current->get_position().y} + current->get_height()));
    if (auto_size_) size_.y = clamp_to(content_size_.y, min_size_.y, max_size_.y);
}

}  // namespace kelm::velg
