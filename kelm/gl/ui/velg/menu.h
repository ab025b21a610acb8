#pragma once
// menu: the menu bar that a container carries above its children. Its entries and their
// handling come with the widget classes.

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

class menu : public container {
public:
    menu(const std::string& label, int id);
    int get_type() const override { return type_id::menu; }
};

}  // namespace kelm::velg
