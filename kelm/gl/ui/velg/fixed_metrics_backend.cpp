/*
 * Answers measuring questions by arithmetic on the two constructor numbers and the others from
 * what the setters stored, so a layout can be worked out by hand.
 */
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"

namespace kelm::velg {

// The fraction is cut: at width 7 and scale 1.5, "abc" gives 31.5, so 31.
int fixed_metrics_backend::text_width(const std::string& text, const font_description& font) const {
    return static_cast<int>(static_cast<float>(text.size()) * static_cast<float>(char_width_) * font.scale);
}

int fixed_metrics_backend::text_height(const font_description& font) const {
    return static_cast<int>(static_cast<float>(line_height_) * font.scale);
}

std::optional<vec2i> fixed_metrics_backend::skin_image_size(int skin_type, int state) const {
    const auto found = skin_images_.find({skin_type, state});
    if (found == skin_images_.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<gl::texture> fixed_metrics_backend::clone_texture(const gl::texture* image) const {
    // Recorded before the null check: a null request replaces the remembered image too.
    cloned_image_ = image;
    return image ? texture_clone_ : nullptr;
}

vec2i fixed_metrics_backend::texture_size(const gl::texture* image) const {
    const auto found = texture_sizes_.find(image);
    return found == texture_sizes_.end() ? vec2i{} : found->second;
}

}  // namespace kelm::velg
