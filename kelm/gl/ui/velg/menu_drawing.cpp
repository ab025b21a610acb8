// How a menu bar draws itself: a flat strip darker than the interface colour, kept in the
// container's background array and written again only when its place, size or colour changes,
// its entries clipped to its content, and its own label right-aligned as a caption.

#include <algorithm>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

void menu::container_draw(vec2i position, float alpha) {
    const debug_group_scope group("menu::container_draw()");
    if (size_.x < 1 || size_.y < 1 || minimised_) return;
    velg_interface& ui = velg_interface::instance();
    const float shown_alpha = std::min(alpha, alpha_);
    const float strip_alpha = shown_alpha * ui.get_opacity();
    ui.apply_base_color(colour_mode::colour_no_texture, strip_alpha, 0.4f, false);
    refill_strip(position, rgb_of(ui.get_base_color(), strip_alpha, 0.55));
    get_painter().draw_vertices(background_array_, 0, 4, primitive_triangle_strip);

    const content_clip clip(*this, position);
    if (clip.is_empty()) return;
    container_draw_children(position, shown_alpha);
    if (label_.empty()) return;
    caption_label_.set_label(label_);
    caption_label_.mark_in_workspace(in_workspace_);
    const vec2i size = get_size();
    const vec2i caption = caption_label_.get_size();
    caption_label_.draw({position.x + size.x - caption.x, position.y + (size.y - caption.y) / 2}, shown_alpha);
}

void menu::refill_strip(vec2i position, const vertex_color& colour) {
    // Sized by the first draw; a draw without it has nothing to keep.
    if (background_array_.count() == 0) return;
    // Inside a container the strip keeps off its frame.
    const strip_fill wanted{position, size_, colour, parent_ ? 1 : 0};
    if (filled_strip_ == wanted) return;
    filled_strip_ = wanted;
    fill_colored_strip(background_array_, position, wanted.inset, colour);
}

}  // namespace kelm::velg
