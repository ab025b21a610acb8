/*
 * Builds a pop-up menu around one column widget and turns pointer events into entry actions.
 * Entries are copied into the column and kept at a common width as they arrive. The entries do not
 * handle clicks themselves: the menu hit-tests the release point, finds the entry and has it send
 * its event. That event carries the context id and text stored in the menu, so
 * set_context_recursive has to run before the menu is announced or used.
 */
#include "kelm/gl/ui/velg/contextual_menu.h"

#include <algorithm>

#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"

namespace kelm::velg {
namespace {

constexpr int separator_height = 6;
constexpr rgba separator_colour{1.0, 1.0, 1.0, 0.2};

bool is_entry(const item& candidate) {
    const int type = candidate.get_type();
    return type == type_id::menu_button || type == type_id::menu_toggle;
}

}  // namespace

contextual_menu::contextual_menu(const std::string& label, int id, item* owner) : pop_up_widget(label, id, owner) {
    unclipped_ = true;
    // Written directly, because this class's set_margin and set_spacing go to the column, which
    // does not exist yet.
    margin_ = 0;
    spacing_ = 0;
    items_w_ = new widget("", invalid_id, true, false, true, {0, 0});
    items_w_->set_draw_frame(true);
    items_w_->set_position(0, 0);
    items_w_->set_accept_all_buttons(false);
    insert_item(items_w_);
}

contextual_menu::~contextual_menu() {
    // Cleared first, so that methods testing items_w_ treat the column as gone while clear removes
    // it.
    items_w_ = nullptr;
    clear(false);
}

void contextual_menu::insert_menu_button(const menu_button& button) {
    insert_entry(new menu_button(button));
}

void contextual_menu::insert_menu_button(const menu_toggle& toggle) {
    insert_entry(new menu_toggle(toggle));
}

// With entries 80 wide, a new one of 60 is set to 80; one of 120 raises the widest to 120 and the
// earlier entries follow. An entry of equal width changes nothing.
void contextual_menu::insert_entry(item* entry) {
    entry->set_placement(placement_layout);
    const vec2i size = entry->get_size();
    if (size.x < widest_entry_) {
        entry->set_size(widest_entry_, size.y);
    } else if (size.x > widest_entry_) {
        widest_entry_ = size.x;
        items_w_->lock_size();
        for (item* earlier : items_w_->get_items())
            if (is_entry(*earlier)) earlier->set_size(widest_entry_, earlier->get_height());
        items_w_->unlock_size(false);
    }
    items_w_->insert_item(entry);
}

void contextual_menu::insert_separator() {
    if (!items_w_) return;
    auto* separator = new line("", invalid_id);
    separator->set_size(widest_entry_, separator_height);
    separator->set_colors(separator_colour, separator_colour);
    items_w_->insert_item(separator);
}

void contextual_menu::set_margin(int margin) {
    if (items_w_) items_w_->set_margin(margin);
}

void contextual_menu::set_spacing(int spacing) {
    if (items_w_) items_w_->set_spacing(spacing);
}

void contextual_menu::set_context_recursive(int id, const std::string& text) {
    context_id_ = id;
    context_text_ = text;
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) sub_menu->set_context_recursive(id, text);
}

void contextual_menu::set_visible(bool visible) {
    // Done when showing as well as when hiding, so the menu opens with its sub-menus closed.
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) sub_menu->hide();
    for (menu_toggle* toggle : sub_menu_toggles_) toggle->set_value(false);
    pop_up_widget::set_visible(visible);
}

bool contextual_menu::is_inside(vec2i point) const {
    if (!items_w_) return false;
    const vec2i at = items_w_->get_position();
    const vec2i scrolled = items_w_->get_scroll_offset();
    // Converts from the menu's coordinates to the column's: with the column at 0 and a scroll
    // offset of -20, y 50 becomes 70.
    if (items_w_->is_inside({point.x - at.x - scrolled.x, point.y - at.y - scrolled.y})) return true;
    // A sub-menu is a pop-up of its own, placed in the workspace.
    const vec2i origin = get_absolute_position();
    return std::ranges::any_of(sub_menus_, [&](const std::unique_ptr<contextual_menu>& sub_menu) {
        // Goes through absolute positions: for a menu at (100, 50) and a sub-menu at (220, 70),
        // the point (130, 30) becomes (10, 10).
        const vec2i sub_origin = sub_menu->get_absolute_position();
        return sub_menu->is_shown() &&
               sub_menu->is_inside({point.x + origin.x - sub_origin.x, point.y + origin.y - sub_origin.y});
    });
}

void contextual_menu::send_action_event() {
    send_event(make_menu_entry_event(*this, event_kind::contextual_menu_opened, context_id_, context_text_));
}

bool contextual_menu::mouse_event(const mouse_info& info) {
    if (!KELM_ASSERT(items_w_ != 0, "items_w_ != 0")) return false;
    // The base class goes first; what it handles never reaches an entry.
    if (pop_up_widget::mouse_event(info)) return true;
    switch (info.action) {
        case mouse_press:
        case mouse_double_click:
        case mouse_drag_move: return true;
        case mouse_release: return run_entry_at(info.local);
        default: return false;
    }
}

bool contextual_menu::run_entry_at(vec2i local) {
    // Entries pass over the presses (they take no buttons): the menu finds them itself.
    const item* hit = get_item_at(local, {false, true, false});
    for (item* entry : items_w_->get_items()) {
        if (entry != hit || !entry->is_enabled() || !is_entry(*entry)) continue;
        if (entry->get_type() == type_id::menu_toggle) {
            auto* flipped = static_cast<menu_toggle*>(entry);
            // Flipped before the event is sent, so a receiver that reads the toggle finds the new
            // value.
            flipped->set_value(!flipped->get_value());
            flipped->send_action_event(context_id_, context_text_);
        } else {
            static_cast<menu_button*>(entry)->send_action_event(context_id_, context_text_);
        }
        return true;
    }
    return false;
}

void contextual_menu::highlight_entries(const item* hit) {
    for (item* entry : items_w_->get_items()) {
        // A null or disabled hit lights nothing, which clears the earlier highlight.
        const bool lit = entry == hit && entry->is_enabled();
        if (entry->get_type() == type_id::menu_button)
            static_cast<menu_button*>(entry)->set_highlighted(lit);
        else if (entry->get_type() == type_id::menu_toggle)
            static_cast<menu_toggle*>(entry)->set_highlighted(lit);
    }
}

void contextual_menu::mouse_in(vec2i point) {
    if (!KELM_ASSERT(items_w_ != 0, "items_w_ != 0")) return;
    const item* hit = get_item_at(point, {false, true, false});
    // Over the menu's or column's own background the last highlight stays; over a separator it is
    // cleared.
    if (hit && hit != this && hit != items_w_) highlight_entries(hit);
}

void contextual_menu::mouse_out() {
    if (!KELM_ASSERT(items_w_ != 0, "items_w_ != 0")) return;
    highlight_entries(nullptr);
}

}  // namespace kelm::velg
