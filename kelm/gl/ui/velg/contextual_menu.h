#pragma once
// contextual_menu: the pop-up menu opened for an item by a right click; items share it.

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class contextual_menu : public pop_up_widget {
public:
    explicit contextual_menu(item* owner) : pop_up_widget(owner) {}
    int get_type() const override { return type_id::contextual_menu; }
};

}  // namespace kelm::velg
