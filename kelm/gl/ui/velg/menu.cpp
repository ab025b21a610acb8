/*
 * Runs a menu bar whose entries are toggles and whose sub-menus are pop-ups kept outside the child
 * list. The vectors of sub-menus and toggles grow together, and each entry stores the index by
 * which opening and closing find its sub-menu. A press on an entry opens its sub-menu and records
 * this bar with the interface as the open menu. Pointer moves read that record to switch between
 * entries, and the next press on the bar clears it. Since the container does not know the
 * sub-menus, lookups and recursive settings are passed on to them here.
 */
#include "kelm/gl/ui/velg/menu.h"

#include <algorithm>
#include <utility>

#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// The found item, unless a type is asked for and it has another (which is reported).
item* of_type(item* found, int type) {
    if (!found || type == 0) return found;
    return velg_interface::instance().check_item_type(found, type) ? found : nullptr;
}

}  // namespace

menu::menu(const std::string& label, int id) : container(label, id, true, false, true, {0, 0}) {
    layout_mode_ = layout_horizontal;
}

menu::~menu() {
    // These are plain pointers to entries that the container owns, so they are dropped before
    // clear deletes the entries.
    sub_menu_toggles_.clear();
    clear(false);
    sub_menus_.clear();
    // Only this bar's own open state: another menu open elsewhere stays open.
    velg_interface* ui = velg_interface::existing();
    // The interface may already be gone, hence the null check; if it exists, it must not keep a
    // pointer to a destroyed bar.
    if (ui && ui->get_open_menu() == this) {
        ui->set_open_menu(nullptr);
        ui->set_menu_mode(false);
    }
}

void menu::insert_sub_menu(std::unique_ptr<contextual_menu> sub_menu) {
    if (!sub_menu) return;
    sub_menu->set_placement(placement_absolute);
    sub_menu->hide();
    auto* entry = new sub_menu_toggle(sub_menu->get_label(), invalid_id);
    // The index is taken before the push_back below: with two sub-menus present the new entry gets
    // 2, the place its sub-menu then takes.
    entry->set_sub_menu_index(static_cast<int>(sub_menus_.size()));
    entry->mark_in_workspace(in_workspace_);
    entry->set_placement(placement_layout);
    // Fixes the entry's size within its limits.
    entry->set_size_from_vector(entry->get_size());
    insert_item(entry);
    sub_menus_.push_back(std::move(sub_menu));
    sub_menu_toggles_.push_back(entry);
}

item* menu::get_item(int id, int type) {
    // Type 0 switches off the inner checks, so the type is tested once, on the first match by id.
    // If that match has another type the result is null; later sub-menus are not tried.
    item* found = container::get_item(id, 0);
    for (size_t n = 0; n < sub_menus_.size() && !found; ++n) found = sub_menus_[n]->get_item(id, 0);
    return of_type(found, type);
}

item* menu::get_item_by_str_id(int id, const std::string& str_id, int type) {
    item* found = container::get_item_by_str_id(id, str_id, 0);
    for (size_t n = 0; n < sub_menus_.size() && !found; ++n)
        found = sub_menus_[n]->get_item_by_str_id(id, str_id, 0);
    return of_type(found, type);
}

std::vector<item*> menu::get_items_by_id(int id, int type) const {
    std::vector<item*> found = container::get_items_by_id(id, 0);
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) {
        const std::vector<item*> inside = sub_menu->get_items_by_id(id, 0);
        found.insert(found.end(), inside.begin(), inside.end());
    }
    // Unlike the single lookups, this tests every match, so one of the wrong type does not hide
    // the others.
    std::erase_if(found, [type](item* candidate) { return !of_type(candidate, type); });
    return found;
}

std::vector<item*> menu::get_items() const {
    std::vector<item*> all = container::get_items();
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) all.push_back(sub_menu.get());
    return all;
}

bool menu::contains_item(const item* candidate) const {
    if (container::contains_item(candidate)) return true;
    return std::ranges::any_of(sub_menus_, [candidate](const std::unique_ptr<contextual_menu>& sub_menu) {
        return sub_menu->contains_item(candidate);
    });
}

void menu::set_str_id(const std::string& str_id, bool recursive, bool overwrite) {
    container::set_str_id(str_id, recursive, overwrite);
    if (!recursive) return;
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) sub_menu->set_str_id(str_id, true, overwrite);
}

void menu::set_in_workspace(bool in_workspace) {
    container::set_in_workspace(in_workspace);
    for (const std::unique_ptr<contextual_menu>& sub_menu : sub_menus_) sub_menu->set_in_workspace(in_workspace);
}

void menu::set_visible(bool visible) {
    // This runs for showing as well as hiding; mouse_event relies on it when it calls show() to
    // close the open sub-menu.
    for (sub_menu_toggle* entry : sub_menu_toggles_) close_sub_menu(*entry);
    container::set_visible(visible);
}

bool menu::is_open_menu() const {
    const velg_interface& ui = velg_interface::instance();
    return ui.is_menu_mode() && ui.get_open_menu() == this;
}

sub_menu_toggle* menu::entry_at(vec2i local) {
    // Entries take no buttons: the bar finds them itself.
    const item* hit = get_item_at(local, {false, true, false});
    // A miss, or a hit on something other than an entry, is not in the vector and gives null.
    const auto found = std::ranges::find(sub_menu_toggles_, hit);
    return found == sub_menu_toggles_.end() ? nullptr : *found;
}

void menu::open_sub_menu(sub_menu_toggle& entry) {
    entry.set_value(true);
    contextual_menu& sub_menu = *sub_menus_[static_cast<size_t>(entry.get_sub_menu_index())];
    // Under the entry, where the bar is on the screen; the workspace zoom stays as it is.
    const vec2i bar = get_absolute_position();
    const vec2i at = entry.get_position();
    // With the bar at (100, 50), the entry at (30, 2) and 20 high, and a margin of 2, the sub-menu
    // goes to (128, 74).
    sub_menu.set_position(bar.x + at.x - margin_, bar.y + at.y + margin_ + entry.get_height());
    sub_menu.send_action_event();
    sub_menu.show();
    sub_menu.set_in_workspace(in_workspace_);
    velg_interface::instance().set_active_popup(&sub_menu);
}

// Menu mode and the open-menu record are left alone, so mouse_in can close one entry and open
// another while the bar still counts as open.
void menu::close_sub_menu(sub_menu_toggle& entry) {
    entry.set_value(false);
    sub_menus_[static_cast<size_t>(entry.get_sub_menu_index())]->hide();
}

bool menu::mouse_event(const mouse_info& info) {
    velg_interface& ui = velg_interface::instance();
    switch (info.action) {
        case mouse_press:
        case mouse_double_click:
            // While the bar is open, a press anywhere on it only closes; it does not open the
            // entry under the pointer.
            if (is_open_menu()) {
                ui.set_menu_mode(false);
                show();  // closes the sub-menus
                ui.set_open_menu(nullptr);
                return true;
            }
            if (sub_menu_toggle* entry = entry_at(info.local); entry && entry->is_enabled()) {
                entry->set_highlighted(true);
                // An entry already marked open is not opened again, which would send its action
                // event a second time.
                if (!entry->get_value()) open_sub_menu(*entry);
                ui.set_menu_mode(true);
                ui.set_open_menu(this);
            }
            // A press on a disabled entry or on the bare strip is still consumed, but changes
            // nothing.
            return true;
        // On an entry the release leaves its sub-menu open.
        case mouse_release: return entry_at(info.local) == nullptr;
        case mouse_drag_move: return true;
        default: return false;
    }
}

void menu::mouse_in(vec2i point) {
    const item* hit = get_item_at(point, {false, true, false});
    // Over the bare strip nothing changes: an open sub-menu and the last highlight stay.
    if (!hit || hit == this) return;
    const bool open = is_open_menu();
    sub_menu_toggle* chosen = nullptr;
    for (sub_menu_toggle* entry : sub_menu_toggles_) {
        if (entry == hit) {
            chosen = entry;
            continue;
        }
        entry->set_highlighted(false);
        // The old sub-menu is closed within the loop, before the chosen one is opened at the end.
        if (open && entry->get_value()) close_sub_menu(*entry);
    }
    // A disabled entry gets neither highlight nor sub-menu, though the others have been closed by
    // now and the bar remains the open menu.
    if (!chosen || !chosen->is_enabled()) return;
    chosen->set_highlighted(true);
    if (open && !chosen->get_value()) open_sub_menu(*chosen);
}

void menu::mouse_out() {
    // Only the highlight goes; an open sub-menu stays, so the pointer can leave the bar to reach
    // it.
    for (sub_menu_toggle* entry : sub_menu_toggles_) entry->set_highlighted(false);
}

}  // namespace kelm::velg
