// The interface's drag and drop: the drag starts with a payload, the drop target follows the
// pointer while the button stays down and takes the drop at the release. There is no cancel:
// only the release ends a drag. Every call into an item may delete items, the next target or the
// target itself included, so the walks ask a watch list before each call.

#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

bool velg_interface::begin_drag(const drag_data& drag) {
    if (drag_active_) return false;
    drag_data_ = drag;
    drag_active_ = true;
    drop_accepted_ = false;
    return true;
}

bool velg_interface::track_drag() {
    if (!drag_active_) return false;
    if (mouse_info_.action == mouse_drag_move)
        update_drop_target();
    else if (mouse_info_.action == mouse_release)
        finish_drag();
    return false;
}

void velg_interface::refresh_drop_target() {
    if (drag_active_ && drop_target_) drop_target_->drag_enter(drag_data_, drop_point_of(*drop_target_));
}

vec2i velg_interface::drop_point_of(const item& target) const {
    const vec2i origin = target.get_absolute_position();
    return {mouse_info_.position.x - origin.x, mouse_info_.position.y - origin.y};
}

void velg_interface::update_drop_target() {
    const item_watch_list old_target({drop_target_});
    const item_watch_list candidates = item_watch_list::parent_chain(get_item_under_mouse({false, true, true}));
    item* target = nullptr;
    for (size_t n = 0; n < candidates.size(); ++n) {
        item* candidate = candidates.at(n);
        // A dead candidate leaves the walk at its parent's place, which a later entry still holds.
        if (!candidate) continue;
        const bool accepted = candidate->accept_drop(drag_data_, drop_point_of(*candidate));
        // One that accepted and died in the asking is passed over like one that refused.
        drop_accepted_ = accepted && candidates.at(n);
        if (drop_accepted_) {
            target = candidates.at(n);
            break;
        }
    }
    drop_target_ = target;
    const item_watch_list new_target({target});
    if (item* old = old_target.at(0); old && old != target) old->drag_leave();
    target = new_target.at(0);
    if (!target || !target->is_enabled()) {
        drop_target_ = nullptr;
        return;
    }
    drop_target_ = target;
    target->drag_enter(drag_data_, drop_point_of(*target));
}

void velg_interface::finish_drag() {
    if (item* target = drop_target_) target->drop(drag_data_, drop_point_of(*target));
    drop_target_ = nullptr;
    drag_active_ = false;
    drop_accepted_ = false;
}

}  // namespace kelm::velg
