#pragma once
// icon: an item that shows an image, stretched over the item or fitted inside it with its shape
// kept, with a placeholder frame while the image has no GL texture yet. A new icon has no image,
// which draws as the placeholder.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

class icon : public item {
public:
    icon(const std::string& label, int id);

    int get_type() const override { return type_id::icon; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    // The icon keeps its own clone of the image (null: no image). With `resize` the icon takes
    // the image's shown size (a ui texture's scaled size), 0 x 0 without an image.
    void set_texture(const gl::texture* image, bool resize = false);
    const gl::texture* get_texture() const { return texture_.get(); }
    // Each frame then shows a clone of the image the source gives (none: no image).
    void set_texture_source(std::function<std::shared_ptr<gl::texture>()> source) {
        texture_source_.edit() = std::move(source);
    }
    bool get_keep_aspect_ratio() const { return keep_aspect_ratio_; }
    // The image is fitted inside the item, centred, with its shape kept.
    void maintain_aspect_ratio(bool keep) { keep_aspect_ratio_ = keep; }
    bool get_texture_option() const { return texture_option_; }
    void set_texture_option(bool option) { texture_option_ = option; }

    const vertex_list<vertex_v2f>& get_vertices() const { return vertices_; }

protected:
    void init_vertex_arrays() override;
    void fill_vertex_arrays(vec2i position, float alpha) override;
    // The image, refreshed from the source first, or the placeholder frame and the label.
    void on_draw(vec2i position, float alpha) override;

    std::shared_ptr<gl::texture> texture_;
    // When set, each frame shows a clone of the texture it gives; few icons have one.
    on_demand<std::function<std::shared_ptr<gl::texture>()>> texture_source_;
    vertex_list<vertex_v2f> vertices_;
    // The vertical flip the image is drawn with.
    bool texture_option_ = false;
    bool keep_aspect_ratio_ = false;
};

}  // namespace kelm::velg
