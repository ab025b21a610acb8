#include "kelm/gl/ui/velg/contextual_menu.h"

#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"

namespace kelm::velg {

contextual_menu::contextual_menu(const std::string& label, int id, item* owner) : pop_up_widget(label, id, owner) {
    unclipped_ = true;
    margin_ = 0;
    spacing_ = 0;
    items_w_ = new widget("", invalid_id, true, false, true, {0, 0});
    items_w_->set_draw_frame(true);
    items_w_->set_position(0, 0);
    items_w_->set_accept_all_buttons(false);
    insert_item(items_w_);
}

contextual_menu::~contextual_menu() {
    entries_.clear();
    items_w_ = nullptr;
    clear(false);
}

void contextual_menu::set_caller(int id, const std::string& str_id) {
    caller_id_ = id;
    caller_str_id_ = str_id;
}

bool contextual_menu::mouse_event(const mouse_info& info) {
    if (!KELM_ASSERT(items_w_ != 0, "items_w_ != 0")) return false;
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
    const std::vector<item*> entries = items_w_->get_items();
    for (size_t index = 0; index < entries.size(); ++index) {
        item* entry = entries[index];
        const int type = entry->get_type();
        if (entry != hit || !entry->is_enabled() || (type != type_id::menu_toggle && type != type_id::menu_button))
            continue;
        event e(type, entry->get_id());
        e.event_type = event_kind::action;
        e.i_value = static_cast<int>(index);
        e.caller_id = caller_id_;
        e.caller_string_id = caller_str_id_;
        if (type == type_id::menu_toggle) {
            auto* flipped = static_cast<menu_toggle*>(entry);
            flipped->set_value(!flipped->get_value());
            e.b_value = flipped->get_value();
        }
        entry->send_event(std::move(e));
        return true;
    }
    return false;
}

void contextual_menu::highlight_entries(const item* hit) {
    for (item* entry : items_w_->get_items()) {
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
    if (hit && hit != this && hit != items_w_) highlight_entries(hit);
}

void contextual_menu::mouse_out() {
    if (!KELM_ASSERT(items_w_ != 0, "items_w_ != 0")) return;
    highlight_entries(nullptr);
}

}  // namespace kelm::velg
