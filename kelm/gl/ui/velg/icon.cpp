#include "kelm/gl/ui/velg/icon.h"

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/program_mode_restorer.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {
namespace {


// Where an image is drawn.
struct placed_image {
    float x, y, width, height;
};

// A wide image (as wide as high or wider) fitted inside the room at (x, y); a tall one is the
// same with the axes swapped.
placed_image fit_wide(float x, float y, float w, float h, float tw, float th) {
    placed_image placed{x, y, w, th / tw * w};
    if (placed.height > h) {
        placed.height = h;
        placed.width = tw / th * h;
        placed.x += (w - placed.width) * 0.5f;
    }
    placed.y += (h - placed.height) * 0.5f;
    return placed;
}

// An image of `texels` inside an item of `room` at `at`: stretched over it, or fitted inside it
// with its shape kept and centred.
placed_image place_image(vec2i at, vec2i room, vec2i texels, bool keep_shape) {
    const float x = float(at.x), y = float(at.y), w = float(room.x), h = float(room.y);
    const float tw = float(texels.x), th = float(texels.y);
    if (!keep_shape) return {x, y, w, h};
    if (tw >= th) return fit_wide(x, y, w, h, tw, th);
    const placed_image swapped = fit_wide(y, x, h, w, th, tw);
    return {swapped.y, swapped.x, swapped.height, swapped.width};
}

void draw_strip(const vertex_list<vertex_v2f>& vertices, int first) {
    get_painter().draw_vertices(vertices, first, 4, primitive_triangle_strip);
}

}  // namespace

icon::icon(const std::string& label, int id) : item(label, id) {}

void icon::set_texture(const gl::texture* image, bool resize) {
    texture_ = get_backend().clone_texture(image);
    if (!resize) return;
    const vec2i shown = get_backend().texture_size(texture_ ? image : nullptr);
    set_size(shown.x, shown.y);
}

void icon::init_vertex_arrays() {
    vertices_.resize(8);
}

void icon::fill_vertex_arrays(vec2i position, float alpha) {
    item::fill_vertex_arrays(position, alpha);
    if (get_painter().is_texture_valid(texture_.get())) return;
    mapped_vertices<vertex_v2f> mapped(vertices_);
    if (!mapped) return;
    // Bottom-left first on each quad: the placeholder frame of an image that is not ready.
    const float x = float(position.x), y = float(position.y), w = float(size_.x), h = float(size_.y);
    put_strip(mapped.get(), x, y + h, x + w, y);
    put_strip(mapped.get() + 4, x + 1, y + h - 1, x + w - 1, y + 1);
}

void icon::on_draw(vec2i position, float alpha) {
    const debug_group_scope group("icon::on_draw()");
    if (const auto& source = texture_source_.get()) {
        const std::shared_ptr<gl::texture> given = source();
        texture_ = get_backend().clone_texture(given.get());
    }
    velg_interface& ui = velg_interface::instance();
    painter& gl = get_painter();
    if (gl.is_texture_valid(texture_.get())) {
        const vec2i texels = get_backend().texture_size(texture_.get());
        // An image without texels has no shape to keep.
        if (keep_aspect_ratio_ && (texels.x <= 0 || texels.y <= 0)) return;
        const program_mode_restorer restorer;
        ui.enable_fragment_program_for_texture(texture_.get());
        ui.apply_base_color(colour_mode::texture_only, alpha, 1.0f, true);
        const placed_image placed = place_image(position, get_size(), texels, keep_aspect_ratio_);
        gl.draw_texture_at(*texture_, placed.x, placed.y, placed.width, placed.height, texture_option_);
        return;
    }
    if (automatic_colors_) {
        ui.apply_color(black, colour_mode::pure_colour, alpha, 1.0f, false);
        draw_strip(vertices_, 0);
        ui.apply_color(white, colour_mode::pure_colour, alpha, 0.6f, false);
    } else {
        ui.apply_color(get_color(), colour_mode::pure_colour, alpha * 0.8f, 1.0f, false);
        draw_strip(vertices_, 0);
        ui.apply_color(get_second_color(), colour_mode::pure_colour, alpha, 1.0f, false);
    }
    draw_strip(vertices_, 4);
    if (!plain_ || label_.empty()) return;
    const backend& metrics = get_backend();
    const int w = size_.x, h = size_.y;
    const int text_width = metrics.text_width(label_, font_);
    ui.draw_text(text_cache_.edit(), float(position.x + (w - 2) / 2 - text_width / 2),
                 float(position.y + (h - 2) / 2 + metrics.text_height(font_) / 2), label_, alpha, font_);
}

}  // namespace kelm::velg
