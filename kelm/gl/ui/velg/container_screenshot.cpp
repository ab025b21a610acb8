// A container's screenshot: the container drawn alone at the origin into an off-screen image of
// its size, written as a PNG file.

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/screenshot_name.h"
#include "kelm/log.h"

namespace kelm::velg {

void container::save_screenshot(const std::string& prefix) {
    const std::string path = prefix + "_" + clean_file_name_part(label_) + ".png";
    update_size();
    const vec2i size = get_size();
    if (!get_painter().save_offscreen_png(path, size.x, size.y, [this] { draw({0, 0}, 1.0f); }))
        log_error << "Could not save the screenshot " << path << " (" << size.x << " x " << size.y << ")";
}

}  // namespace kelm::velg
