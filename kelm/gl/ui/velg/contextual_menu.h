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

protected:
    widget* items_w_ = nullptr;
    std::vector<item*> entries_;
    int caller_id_ = invalid_id;
    std::string caller_str_id_;
    int entries_width_ = 0;
};

}  // namespace kelm::velg
