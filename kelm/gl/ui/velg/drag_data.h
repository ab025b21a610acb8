#pragma once
// The payload of a drag: where it comes from, what it carries and the skin image drawn at the
// pointer while it lasts.

#include <string>
#include <vector>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

class item;

struct drag_data {
    int type_id = invalid_id;  // the source's drag type, compared with an item's accepted types
    std::string type_name;     // its drag name, compared with an item's accepted names
    int id = invalid_id;
    std::string text;
    std::vector<int> values;
    std::vector<int> ids;
    item* source = nullptr;  // not owning; cleared when that item dies
    int icon_skin_type = 46;
};

}  // namespace kelm::velg
