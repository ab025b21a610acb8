#pragma once
// The back end the GUI installs: font metrics from the font manager, skin image sizes from the
// interface's skin, the system's pointer shapes and modifier keys, and clones of GL texture
// handles. GUI thread only.

#include "kelm/gl/ui/velg/backend.h"

namespace kelm::velg {

class gl_backend : public backend {
public:
    bool has_font(const font_description& font) const override;
    int text_width(const std::string& text, const font_description& font) const override;
    int text_height(const font_description& font) const override;
    std::optional<vec2i> skin_image_size(int skin_type, int state) const override;
    void set_cursor_shape(int cursor_id) override;
    void hide_cursor() override;
    void show_cursor() override;
    // Warps inside the focused window only (the toolkit's own).
    void set_pointer_position(vec2i window_point) override;
    key_modifier_state modifier_keys() const override;
    std::shared_ptr<gl::texture> clone_texture(const gl::texture* image) const override;
    bool is_texture_loaded(const gl::texture* image) const override;
    vec2i texture_size(const gl::texture* image) const override;
};

}  // namespace kelm::velg
