// The interface's hit test at the pointer: which item lies under it, looking at what is drawn
// last first.

#include <algorithm>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
namespace {

constexpr int front_layer = 2;

}  // namespace

item* velg_interface::get_item_under_mouse(const hit_test_options& options, bool bring_to_front) {
    // Items outside the workspace are drawn unzoomed: they see the window-scaled pointer.
    const auto local_point = [this](const container& top) {
        const vec2i pointer = top.is_in_workspace() ? mouse_info_.position : unzoomed_position_;
        return vec2i{pointer.x - top.get_position().x, pointer.y - top.get_position().y};
    };
    // A hit, or a visible container under the pointer that hides everything behind it.
    const auto covers = [&](container& top, item*& hit) {
        const vec2i local = local_point(top);
        hit = top.get_item_at(local, options);
        return hit || (top.is_visible() && top.is_inside(local));
    };
    item* hit = nullptr;
    if (active_pop_up_ && (hit = active_pop_up_->get_item_at(local_point(*active_pop_up_), options))) return hit;
    for (auto box = pop_ups_.rbegin(); box != pop_ups_.rend(); ++box) {
        if (covers(**box, hit)) {
            if (hit && bring_to_front) std::rotate(box.base() - 1, box.base(), pop_ups_.end());
            return hit;
        }
        if (modal_) break;
    }
    if (modal_) return nullptr;
    for (int layer = front_layer; layer >= 0; --layer) {
        for (auto top = top_containers_.rbegin(); top != top_containers_.rend(); ++top) {
            if ((*top)->get_layer() != layer || !covers(**top, hit)) continue;
            // Bringing it forward gives it the focus, whose handlers may delete the hit.
            if (hit && bring_to_front) {
                const item_watch_list found({hit});
                set_foreground_container(*top);
                return found.at(0);
            }
            return hit;
        }
    }
    return nullptr;
}

}  // namespace kelm::velg
