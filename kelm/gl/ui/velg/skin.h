#pragma once
// skin: the toolkit's interface images, one per (skin type, state) of the skin table, loaded
// from the skin folder and looked up by every drawing step. The core keeps the images behind
// `skin_image`; the GL half supplies a loader that uploads each file as a mipmapped texture.
// Lookups fall back from the hover and selected states to the free image; a missing image and
// an unknown type are each reported in the log with their own limit. GUI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kelm/gl/ui/velg/skin_table.h"
#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::gl {
class texture;
}

namespace kelm::velg {

// One loaded image, as the drawing half holds it.
class skin_image {
public:
    virtual ~skin_image() = default;
    // The size items draw it at: its pixel size over the scale divisor it was loaded with.
    virtual vec2i size() const = 0;
    // The texture behind the image, for items that show a texture of their own (row and cell
    // icons); null where the image has none.
    virtual const gl::texture* get_texture() const { return nullptr; }
};

// Reads the file at `path` into an image reporting its size over `scale_divisor`; null when the
// file cannot be read or uploaded.
using skin_image_loader = std::function<std::unique_ptr<skin_image>(const std::string& path, int scale_divisor)>;

// What a lookup answers: the image (null for none) and whether the answer is a success.
struct skin_lookup {
    const skin_image* image = nullptr;
    bool found = false;
};

class skin {
public:
    skin() = default;
    virtual ~skin() = default;
    skin(const skin&) = delete;
    skin& operator=(const skin&) = delete;

    // Without a loader the table is still registered, but no image loads.
    void set_image_loader(skin_image_loader loader) { loader_ = std::move(loader); }

    // Drops every image and loads the whole table from `folder` (an empty folder: the working
    // folder). A file that is missing or unreadable is not reported here, only when first asked.
    void load_images(const std::string& folder);
    // Registers the (type, state) on its first load, then loads the file when it exists.
    void load_image(const std::string& path, int skin_type, int state, int scale_divisor);
    // Callers pass variant 0. Image-less types succeed with no image; hover and selected fall
    // back to the free image; anything else missing fails, with at most one warning.
    skin_lookup get_texture(int skin_type, int state, int variant);
    // Ignores a null image; replacing a stored one is reported and the new one kept.
    void set_texture(std::unique_ptr<skin_image> image, int skin_type, int state, int variant);
    void clear_textures() { textures_.clear(); }

    const std::string& get_folder() const { return folder_; }
    int get_image_scale() const { return image_scale_; }

private:
    using image_key = std::pair<int, int>;  // skin type, state
    using variants = std::map<int, std::unique_ptr<skin_image>>;

    // The first registration of a key, kept across reloads for the one-time warning.
    struct registered_image {
        bool warn_pending = true;
        std::string file_name;
    };

    static skin_lookup variant_of(const variants& images, int variant);
    void warn_missing(int skin_type, int state);

    std::string folder_;
    std::map<image_key, variants> textures_;
    int image_scale_ = 4;
    skin_image_loader loader_;
    std::map<image_key, registered_image> registry_;
    // When the unknown-type warning was last logged; shared by every type.
    std::optional<uint64_t> unknown_type_warned_ms_;
};

// The skin folder: KELM_SKINS_DIR when it is set, else "./skin".
std::string default_skin_folder();

}  // namespace kelm::velg
