/*
 * Works out a row's stripe by rescanning its parent's items on each call.
 */
#include "kelm/gl/ui/velg/velg_interface.h"

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

rgba velg_interface::get_item_background_color(const item* target) const {
    if (!target || !target->get_parent()) return row_grey_even;
    int count = 0;
    for (const item* child : target->get_parent()->get_items()) {
        // This precedes the match, so a hidden or line target ends with the even grey.
        if (!child->is_visible() || child->get_type() == type_id::line) continue;
        // With one counted sibling ahead, count is 1: odd grey.
        if (child == target) return count % 2 == 1 ? row_grey_odd : row_grey_even;
        ++count;
    }
    return row_grey_even;
}

}  // namespace kelm::velg
