/*
 * Answers the toolkit's questions about fonts, skin images, textures and the pointer by passing
 * each one on to the font manager, the skin, the texture itself or the system's tools. The class
 * keeps no state, so an answer holds for the moment of the call. Fonts go through to_gl_font, the
 * conversion the painter also uses, so text is measured with the font it is drawn in.
 */
#include "kelm/gl/ui/velg_gl/gl_backend.h"

#include "kelm/gl/font_manager.h"
#include "kelm/gl/texture.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/gl_painter.h"
#include "kelm/system/desktop_tools.h"

namespace kelm::velg {

bool gl_backend::has_font(const font_description& font) const {
    return gl::font_manager::instance().get_font(to_gl_font(font)) != nullptr;
}

int gl_backend::text_width(const std::string& text, const font_description& font) const {
    return gl::font_manager::instance().get_text_width(text, to_gl_font(font));
}

int gl_backend::text_height(const font_description& font) const {
    return gl::font_manager::instance().get_text_height(to_gl_font(font));
}

std::optional<vec2i> gl_backend::skin_image_size(int skin_type, int state) const {
    // Without an interface there is no skin to ask. That case and a state without an image give
    // the same nullopt.
    velg_interface* ui = velg_interface::existing();
    if (!ui) return std::nullopt;
    const skin_lookup found = ui->get_skin().get_texture(skin_type, state, 0);
    if (!found.image) return std::nullopt;
    return found.image->size();
}

void gl_backend::set_cursor_shape(int cursor_id) { system::cursor_tools::instance().set_cursor_shape(cursor_id); }

void gl_backend::hide_cursor() { system::cursor_tools::instance().hide_cursor(); }

void gl_backend::show_cursor() { system::cursor_tools::instance().show_cursor(); }

void gl_backend::set_pointer_position(vec2i window_point) {
    system::cursor_tools::instance().set_cursor_position(window_point.x, window_point.y, 0);
}

key_modifier_state gl_backend::modifier_keys() const { return system::get_key_modifier_state(); }

std::shared_ptr<gl::texture> gl_backend::clone_texture(const gl::texture* image) const {
    if (!image) return nullptr;
    return image->clone();
}

bool gl_backend::is_texture_loaded(const gl::texture* image) const { return image && image->is_valid(); }

vec2i gl_backend::texture_size(const gl::texture* image) const {
    if (!image) return {};
    // Asked through its own type, so a width() or height() that texture_ui declares is the one
    // called, even if the base's is not virtual.
    if (const auto* scaled = dynamic_cast<const gl::texture_ui*>(image)) return {scaled->width(), scaled->height()};
    return {image->width(), image->height()};
}

}  // namespace kelm::velg
