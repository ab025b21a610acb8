#include "kelm/gl/ui/velg/icon.h"

#include "kelm/gl/ui/velg/painter.h"
#include "kelm/gl/ui/velg/vertex_fill.h"

namespace kelm::velg {

icon::icon(const std::string& label, int id) : item(label, id) {}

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

}  // namespace kelm::velg
