#pragma once
// contextual_menu: the pop-up menu opened for an item by a right click, or from a menu bar;
// items share it. Its entries stand in a column widget, the menu's one child.

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class contextual_menu : public pop_up_widget {
public:
    // Unclipped, without margin or spacing, holding an empty entries widget.
    contextual_menu(const std::string& label, int id, item* owner);
    // The entries widget and the entries go first.
    ~contextual_menu() override;

    int get_type() const override { return type_id::contextual_menu; }

    widget* get_entries_widget() const { return items_w_; }
    const std::vector<item*>& get_entries() const { return entries_; }
    int get_caller_id() const { return caller_id_; }
    const std::string& get_caller_str_id() const { return caller_str_id_; }
    int get_entries_width() const { return entries_width_; }
    // The item the menu was opened for: its entries' action events name it.
    void set_caller(int id, const std::string& str_id);

    // Presses and moves keep the menu open; a release on an enabled entry runs it (a toggle
    // entry flips first) and answers true, which closes the menu.
    bool mouse_event(const mouse_info& info) override;
    // The entry under the pointer is highlighted, the others not.
    void mouse_in(vec2i point) override;
    void mouse_out() override;

protected:
    // Highlights the entry that is `hit` (when enabled) and no other.
    void highlight_entries(const item* hit);
    bool run_entry_at(vec2i local);
    widget* items_w_ = nullptr;
    std::vector<item*> entries_;
    int caller_id_ = invalid_id;
    std::string caller_str_id_;
    int entries_width_ = 0;
};

}  // namespace kelm::velg
