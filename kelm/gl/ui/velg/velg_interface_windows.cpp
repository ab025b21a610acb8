// The interface's window placement on display areas: maximising a top container onto an area
// and restoring it from there. Display areas come from the application (window pixels); with
// none, nothing is maximised.

#include <algorithm>
#include <cstdint>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {
namespace {

// An area at (1920, 0) of 1920 by 1080 has its centre at (2880, 540); odd sizes are halved with
// truncation.
vec2i centre_of(const display_area& area) {
    return {area.x + area.width / 2, area.y + area.height / 2};
}

}  // namespace

// Direction 0 chooses the largest area. Any other value is an offset in the list from the area
// nearest to the container's centre, so neighbours follow list order, not screen position. The
// result is in workspace coordinates.
std::optional<display_area> velg_interface::get_widget_display_rect(const container* top, int direction) const {
    if (!top || display_areas_.empty()) return std::nullopt;
    size_t chosen = 0;
    if (direction == 0) {
        for (size_t n = 1; n < display_areas_.size(); ++n) {
            // Widened before the multiplication, so the product cannot overflow an int.
            const auto area_of = [](const display_area& a) { return int64_t{a.width} * a.height; };
            if (area_of(display_areas_[n]) > area_of(display_areas_[chosen])) chosen = n;
        }
    } else {
        const vec2i at = top->get_position();
        const vec2i size = top->get_size();
        // Converted because the display areas are in window pixels while the container's position
        // is in workspace units.
        const vec2i centre = workspace_to_window({at.x + size.x / 2, at.y + size.y / 2});
        size_t nearest = 0;
        // Squared distances are never negative, so -1 marks that no area has been measured yet.
        int64_t best = -1;
        for (size_t n = 0; n < display_areas_.size(); ++n) {
            const vec2i c = centre_of(display_areas_[n]);
            const int64_t dx = c.x - centre.x;
            const int64_t dy = c.y - centre.y;
            // The strict comparison keeps the earlier area when two are equally near.
            if (best < 0 || dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = n;
            }
        }
        // With three areas and nearest 1, direction 1 gives index 2, while direction 2 gives 3 and
        // so no area; there is no wrapping round.
        const int64_t index = static_cast<int64_t>(nearest) + direction;
        if (index < 0 || index >= static_cast<int64_t>(display_areas_.size())) return std::nullopt;
        chosen = static_cast<size_t>(index);
    }
    const display_area& area = display_areas_[chosen];
    // Both corners are converted and the size is their difference, so the zoom applies to the size
    // as well.
    const vec2i first = window_to_workspace({area.x, area.y});
    const vec2i last = window_to_workspace({area.x + area.width, area.y + area.height});
    return display_area{first.x, first.y, last.x - first.x, last.y - first.y};
}

void velg_interface::maximize(container* top, int direction) {
    if (!top || !top->has_maximise_button()) return;
    const std::optional<display_area> area = get_widget_display_rect(top, direction);
    if (!area) return;
    // Read before the size changes; dispatch_resize_event sets it again once the application has
    // heard of the resize.
    const bool auto_size = top->get_auto_size();
    // Sizes have to be saved before set_size, or the maximised ones would be kept for the restore.
    top->save_size_for_restore();
    top->store_child_sizes();
    top->set_position(area->x, area->y);
    top->set_size(area->width, area->height);
    top->set_maximized(true);
    dispatch_resize_event(*top, auto_size);
}

// The area serves only as a condition here: where maximize would find none for this direction,
// nothing is restored either.
void velg_interface::restore_maximized(container* top, int direction) {
    if (!top || !top->has_maximise_button() || !get_widget_display_rect(top, direction)) return;
    const bool auto_size = top->get_auto_size();
    top->restore_saved_sizes();
    dispatch_resize_event(*top, auto_size);
}

void velg_interface::dispatch_resize_event(container& top, bool auto_size) {
    event resized(top.get_type(), top.get_id());
    resized.event_type = event_kind::resized;
    resized.string_id = top.get_str_id();
    resized.a_data = top.get_width();
    resized.b_data = top.get_height();
    // The application may delete the window when it hears of the resize.
    const item_watch_list watched({&top});
    dispatch_event(std::move(resized));
    // The watch list answers null for a deleted window, which must not be touched any more.
    if (item* alive = watched.at(0)) static_cast<container*>(alive)->set_auto_size(auto_size);
}

// An unknown id is ignored, and any kind other than maximise counts as a restore.
void velg_interface::apply_window_state_event(const event& e) {
    const auto found =
        std::ranges::find_if(top_containers_, [&e](const container* top) { return top->get_id() == e.id; });
    if (found == top_containers_.end()) return;
    if (e.event_type == event_kind::maximise)
        maximize(*found, 0);
    else
        restore_maximized(*found, 0);
}

}  // namespace kelm::velg
