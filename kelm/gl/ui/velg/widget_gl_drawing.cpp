// How a GL widget draws its children: it shows the image of the application's GL drawing instead.

#include "kelm/gl/ui/velg/texture_drawing.h"
#include "kelm/gl/ui/velg/widget_gl.h"

namespace kelm::velg {
namespace {

constexpr int colorize_texture = 0;

}  // namespace

void widget_gl::container_draw_children(vec2i position, float alpha) {
    if (!get_painter().is_texture_valid(image_.get())) return;
    const vec2i at{position.x + margin_, position.y + get_title_bar_size().y + margin_};
    draw_texture_quad(*image_, at, content_size_, [&] {
        velg_interface::instance().apply_base_color(colorize_texture, alpha, 1.0f, ignore_global_brightness_);
    });
}

}  // namespace kelm::velg
