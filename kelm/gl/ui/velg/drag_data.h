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
    int id = invalid_id;       // the dragged entry's id
    std::string name;          // the dragged entry's name, or the labels of several joined by "|"
    std::vector<int> indexes;  // the dragged entries' positions in their source
    std::vector<int> ids;      // and their ids
    item* source = nullptr;  // not owning; cleared when that item dies
    int icon_skin_type = 46;
};

}  // namespace kelm::velg
