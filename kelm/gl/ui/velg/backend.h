#pragma once
// What the toolkit core needs from the GL layer and the platform, as one narrow seam: font
// metrics, the sizes of skin images, the pointer shape, the live modifier keys and texture clones. The GUI
// installs a back end over the font manager, the skin and the window; unit tests install a
// fixed-metric fake; without either the null back end answers "no font, no image, no keys".
// The clock is the framework's (kelm/timing/clock.h, with the platform's fake clock in tests).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kelm/gl/ui/velg/velg_types.h"
#include "kelm/key_modifier_state.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

// The key of a font: family, size in points, scale and the signed-distance-field flag.
struct font_description {
    std::string family = "default_font";
    int size = 11;
    float scale = 1.0f;
    bool sdf = false;
    bool operator==(const font_description&) const = default;
};

class backend {
public:
    virtual ~backend() = default;

    // False when no font can be had for the description; the metrics below then answer 0.
    virtual bool has_font(const font_description& font) const = 0;
    // Width of the text in pixels (truncated) and the line height in pixels.
    virtual int text_width(const std::string& text, const font_description& font) const = 0;
    virtual int text_height(const font_description& font) const = 0;
    // The displayed size of the skin image of (skin type, state), none when the skin has none.
    virtual std::optional<vec2i> skin_image_size(int skin_type, int state) const = 0;
    // Shows the system cursor with that id (cursor_arrow and its kin).
    virtual void set_cursor_shape(int cursor_id) = 0;
    // The pointer over the toolkit's window: hidden while a value is dragged, then shown again,
    // and moved to a point of the window's client area (never beyond the window).
    virtual void hide_cursor() = 0;
    virtual void show_cursor() = 0;
    virtual void set_pointer_position(vec2i window_point) = 0;
    // The keyboard's modifiers at the moment of the call, not a tracked state.
    virtual key_modifier_state modifier_keys() const = 0;
    // A new handle on the same GL texture, owned by the caller; null for null and without GL.
    virtual std::shared_ptr<gl::texture> clone_texture(const gl::texture* image) const = 0;
    // The texture holds an image (false for null and without GL).
    virtual bool is_texture_loaded(const gl::texture* image) const = 0;
    // The size the image is shown at: a ui texture's size divided by its scale, any other's size
    // in texels; (0, 0) for null, an empty texture and without GL.
    virtual vec2i texture_size(const gl::texture* image) const = 0;
};

// No font, no skin image, no pointer, no key down.
class null_backend : public backend {
public:
    bool has_font(const font_description&) const override { return false; }
    int text_width(const std::string&, const font_description&) const override { return 0; }
    int text_height(const font_description&) const override { return 0; }
    std::optional<vec2i> skin_image_size(int, int) const override { return std::nullopt; }
    void set_cursor_shape(int) override {}
    void hide_cursor() override {}
    void show_cursor() override {}
    void set_pointer_position(vec2i) override {}
    key_modifier_state modifier_keys() const override { return {}; }
    std::shared_ptr<gl::texture> clone_texture(const gl::texture*) const override { return nullptr; }
    bool is_texture_loaded(const gl::texture*) const override { return false; }
    vec2i texture_size(const gl::texture*) const override { return {}; }
};

// The back end in use; the null back end until one is installed.
backend& get_backend();
// Installs a back end for the whole toolkit (null: the null back end again). GUI thread only.
void set_backend(std::shared_ptr<backend> installed);

}  // namespace kelm::velg
