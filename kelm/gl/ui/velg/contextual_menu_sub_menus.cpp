// The sub-menus of a contextual menu: entries that open them beside themselves, the hit test and
// the drawing that treat the open ones as part of the menu, and closing them with the menu.

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

void contextual_menu::insert_sub_menu(std::unique_ptr<contextual_menu> sub_menu) {
    if (!sub_menu || !items_w_) return;
    sub_menu->set_placement(placement_absolute);
    sub_menu->hide();
    auto* entry = new sub_menu_toggle(sub_menu->get_label(), invalid_id);
    entry->set_sub_menu_index(static_cast<int>(sub_menus_.size()));
    // Fixes the entry's size within its limits.
    entry->set_size_from_vector(entry->get_size());
    insert_entry(entry);
    sub_menus_.push_back(std::move(sub_menu));
    sub_menu_toggles_.push_back(entry);
}

void contextual_menu::set_visible(bool visible) {
    for (sub_menu_toggle* entry : sub_menu_toggles_) close_sub_menu(*entry);
    pop_up_widget::set_visible(visible);
}

vec2i contextual_menu::point_in(const contextual_menu& sub_menu, vec2i point) const {
    const vec2i menu = get_absolute_position();
    const vec2i sub = sub_menu.get_absolute_position();
    return {point.x + menu.x - sub.x, point.y + menu.y - sub.y};
}

bool contextual_menu::is_inside(vec2i point) const {
    if (items_w_) {
        const vec2i at = items_w_->get_position();
        const vec2i scrolled = items_w_->get_scroll_offset();
        if (items_w_->is_inside({point.x - at.x - scrolled.x, point.y - at.y - scrolled.y})) return true;
    }
    return std::ranges::any_of(sub_menus_, [&](const std::unique_ptr<contextual_menu>& sub_menu) {
        return sub_menu->is_shown() && sub_menu->is_inside(point_in(*sub_menu, point));
    });
}

item* contextual_menu::get_item_at(vec2i point, const hit_test_options& options) {
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) {
        if (!sub_menu->is_shown()) continue;
        if (item* hit = sub_menu->get_item_at(point_in(*sub_menu, point), options)) return hit;
    }
    return pop_up_widget::get_item_at(point, options);
}

bool contextual_menu::contains_item(const item* candidate) const {
    if (pop_up_widget::contains_item(candidate)) return true;
    return std::ranges::any_of(sub_menus_, [candidate](const std::unique_ptr<contextual_menu>& sub_menu) {
        return sub_menu->contains_item(candidate);
    });
}

void contextual_menu::switch_sub_menus(const item* hit) {
    for (sub_menu_toggle* entry : sub_menu_toggles_) {
        if (entry != hit || !entry->is_enabled())
            close_sub_menu(*entry);
        else if (!entry->get_value())
            open_sub_menu(*entry);
    }
}

void contextual_menu::open_sub_menu(sub_menu_toggle& entry) {
    entry.set_value(true);
    contextual_menu& sub_menu = *sub_menus_[static_cast<size_t>(entry.get_sub_menu_index())];
    // Right of the menu, level with the entry, but kept inside the workspace as the menu is: left
    // of the menu when the workspace ends first, lifted when it would reach below it. The
    // workspace zoom stays as it is.
    const vec2i far = velg_interface::instance().get_window_far_corner(in_workspace_);
    const vec2i menu_at = get_absolute_position();
    const vec2i size = sub_menu.get_size();
    vec2i place{menu_at.x + size_.x, entry.get_absolute_position().y};
    if (place.x + size.x > far.x) place.x = menu_at.x - size.x;
    if (place.y + size.y > far.y) place.y = far.y - size.y;
    sub_menu.set_position(place.x, place.y);
    sub_menu.set_in_workspace(in_workspace_);
    sub_menu.send_action_event();
    sub_menu.show();
}

void contextual_menu::close_sub_menu(sub_menu_toggle& entry) {
    entry.set_value(false);
    sub_menus_[static_cast<size_t>(entry.get_sub_menu_index())]->hide();
}

void contextual_menu::on_draw(vec2i position, float alpha) {
    pop_up_widget::on_draw(position, alpha);
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_)
        if (sub_menu->is_visible()) sub_menu->draw(sub_menu->get_position(), alpha);
}

}  // namespace kelm::velg
