// How a combo draws its face: a frame lit while the pointer is on it, the field inside it, the
// arrow image at its right end (or stretched over the whole combo for another arrow type) and the
// chosen entry's text. The drop-down list draws itself as a pop-up, kept at the combo.

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/item_text_drawing.h"
#include "kelm/gl/ui/velg/program_mode_restorer.h"
#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/texture_drawing.h"

namespace kelm::velg {
namespace {

constexpr int program_mode_2d = 2;

}  // namespace

void combo::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("combo::on_draw()");
    velg_interface& ui = velg_interface::instance();
    const program_mode_restorer restorer;
    ui.enable_fragment_program(program_mode_2d);
    // The open drop-down follows the combo when its window moves or scrolls.
    place_drop_down();
    const float intensity = hovered_ ? 2.0f : 0.7f;
    ui.apply_base_color(colour_mode::colour_no_texture, alpha, intensity, false);
    get_painter().draw_vertices(vertex_array_, 0, 4, primitive_triangle_strip);
    if (automatic_colors_)
        ui.apply_base_color(colour_mode::colour_no_texture, alpha, 0.35f, false);
    else
        ui.apply_color(get_color(), colour_mode::pure_colour, alpha, 1.0f, false);
    get_painter().draw_vertices(vertex_array_, 4, 4, primitive_triangle_strip);

    const bool standard_arrow = arrow_skin_type_ == skin_combo_arrow;
    if (const skin_image* arrow = ui.get_skin().get_texture(arrow_skin_type_, skin_state_free, 0).image) {
        const vec2i arrow_size = arrow->size();
        const vec2i at = standard_arrow
                             ? vec2i{position.x + size_.x - arrow_size.x, position.y + size_.y / 2 - arrow_size.y / 2}
                             : position;
        draw_skin_image(*arrow, at, standard_arrow ? arrow_size : size_, [&] {
            if (standard_arrow)
                ui.apply_base_color(colour_mode::colour_with_texture_alpha, alpha, intensity, false);
            else
                ui.apply_base_color(colour_mode::keep_white, 1.0f, 1.0f, false);
        });
    }
    if (skin_type_ != skin_combo || display_label_.empty() || !standard_arrow) return;
    const vec2i offset = button_label_offset(get_alignment(), size_, label_size_, get_backend().text_height(font_));
    draw_text_in_colour(text_cache_.edit(), {position.x + offset.x, position.y + offset.y}, display_label_, alpha, font_,
                        own_text_color());
}

}  // namespace kelm::velg
