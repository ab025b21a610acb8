/*
 * Loads a skin's images from a folder by a table and hands them out by type, state and variant.
 * Loading also records which file each type and state expects, so a failed lookup can name it in a
 * warning. Lookups return plain pointers to images the skin owns.
 */
#include "kelm/gl/ui/velg/skin.h"

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/system_folders.h"
#include "kelm/timing/clock.h"

namespace kelm::velg {
namespace {

constexpr uint64_t unknown_type_warning_period_ms = 10000;

}  // namespace

void skin::load_images(const std::string& folder) {
    // The old images go first because set_texture expects an empty slot.
    clear_textures();
    folder_ = folder;
    for (const skin_table_row& row : skin_table())
        load_image(join_path(folder, row.file_name, ""), row.skin_type, row.state,
                   skin_scale_divisor(row, image_scale_));
}

void skin::load_image(const std::string& path, int skin_type, int state, int scale_divisor) {
    // Registered before the file is looked for, so a missing file can still be named later. An
    // entry already there is kept, its warning flag included.
    registry_.try_emplace({skin_type, state}, registered_image{true, get_file_name(path)});
    if (!system::file_exists(path) || !loader_) return;
    set_texture(loader_(path, scale_divisor), skin_type, state, 0);
}

skin_lookup skin::get_texture(int skin_type, int state, int variant) {
    if (is_imageless_skin_type(skin_type)) return {nullptr, true};
    if (const auto found = textures_.find({skin_type, state}); found != textures_.end())
        return variant_of(found->second, variant);
    // Hover and selected fall back to the free image; other states do not. The fallback is for a
    // state without images: a state that has some but lacks the variant gives an empty result
    // without a warning.
    if (state == skin_state_hover || state == skin_state_selected) {
        if (const auto free = textures_.find({skin_type, skin_state_free}); free != textures_.end())
            return variant_of(free->second, variant);
    }
    warn_missing(skin_type, state);
    return {};
}

void skin::set_texture(std::unique_ptr<skin_image> image, int skin_type, int state, int variant) {
    if (!image) return;
    std::unique_ptr<skin_image>& slot = textures_[{skin_type, state}][variant];
    KELM_ASSERT(!slot, "skin::set_texture : texture already exists");
    slot = std::move(image);
}

skin_lookup skin::variant_of(const variants& images, int variant) {
    const auto found = images.find(variant);
    if (found == images.end()) return {};
    return {found->second.get(), true};
}

void skin::warn_missing(int skin_type, int state) {
    const auto registered = registry_.find({skin_type, state});
    if (registered != registry_.end()) {
        registered_image& entry = registered->second;
        if (entry.file_name.empty() || !entry.warn_pending) return;
        // One warning per type and state, since a lookup may be repeated for every frame.
        entry.warn_pending = false;
        log_warning << "Could not find texture for skin : " << skin_type << " (" << entry.file_name << ")";
        return;
    }
    const uint64_t now = get_time_ms();
    // The pause is shared by all unknown types: after a warning at 5000 ms, one at 12000 is
    // dropped and one at 15000 is logged.
    if (unknown_type_warned_ms_ && now - *unknown_type_warned_ms_ < unknown_type_warning_period_ms) return;
    unknown_type_warned_ms_ = now;
    log_warning.repeated() << "Skin type " << skin_type << " could not be found in the list of available skins!";
}

std::string default_skin_folder() {
    const std::string named = system::get_environment_variable("KELM_SKINS_DIR");
    return named.empty() ? "./skin" : named;
}

}  // namespace kelm::velg
