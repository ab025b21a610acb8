#pragma once
// A back end with fixed metrics: every byte of a text is the same number of pixels wide and
// every font the same height. Unit tests and benchmarks lay out with it; it also records the
// last cursor shape asked for, the pointer's visibility and moves, and answers with settable
// modifier keys, skin image sizes and texture clones.

#include <map>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/backend.h"

namespace kelm::velg {

class fixed_metrics_backend : public backend {
public:
    fixed_metrics_backend(int char_width, int line_height) : char_width_(char_width), line_height_(line_height) {}

    bool has_font(const font_description&) const override { return true; }
    int text_width(const std::string& text, const font_description& font) const override;
    int text_height(const font_description& font) const override;
    std::optional<vec2i> skin_image_size(int skin_type, int state) const override;
    void set_cursor_shape(int cursor_id) override { cursor_id_ = cursor_id; }
    void hide_cursor() override { cursor_hidden_ = true; }
    void show_cursor() override { cursor_hidden_ = false; }
    void set_pointer_position(vec2i window_point) override { pointer_moves_.push_back(window_point); }
    key_modifier_state modifier_keys() const override { return modifiers_; }
    // Answers with the clone set for the next call, remembering which image it was asked for.
    std::shared_ptr<gl::texture> clone_texture(const gl::texture* image) const override;
    // Any texture other than null counts as loaded.
    bool is_texture_loaded(const gl::texture* image) const override { return image != nullptr; }
    // The size set for the texture, (0, 0) for any other.
    vec2i texture_size(const gl::texture* image) const override;

    void set_skin_image_size(int skin_type, int state, vec2i size) { skin_images_[{skin_type, state}] = size; }
    void set_modifier_keys(key_modifier_state modifiers) { modifiers_ = modifiers; }
    int get_cursor_shape() const { return cursor_id_; }
    bool is_cursor_hidden() const { return cursor_hidden_; }
    // Every window point the pointer was moved to, in order.
    const std::vector<vec2i>& get_pointer_moves() const { return pointer_moves_; }
    void set_texture_clone(std::shared_ptr<gl::texture> clone) { texture_clone_ = std::move(clone); }
    const gl::texture* get_cloned_image() const { return cloned_image_; }
    void set_texture_size(const gl::texture* image, vec2i size) { texture_sizes_[image] = size; }

private:
    int char_width_;
    int line_height_;
    std::map<std::pair<int, int>, vec2i> skin_images_;
    key_modifier_state modifiers_;
    int cursor_id_ = cursor_arrow;
    bool cursor_hidden_ = false;
    std::vector<vec2i> pointer_moves_;
    std::map<const gl::texture*, vec2i> texture_sizes_;
    std::shared_ptr<gl::texture> texture_clone_;
    mutable const gl::texture* cloned_image_ = nullptr;
};

}  // namespace kelm::velg
