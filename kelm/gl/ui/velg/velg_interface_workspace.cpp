// The shortcuts that act on the top containers as a whole: bringing every window back into the
// part of the workspace the window shows, and writing screenshots of them.

#include <vector>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"
#include "kelm/gl/ui/velg/painter_state_keepers.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/system/file_operations.h"

namespace kelm::velg {
namespace {

constexpr int rectangle_program_mode = 1;

const std::string screenshot_folder = "screenshots";

}  // namespace

void velg_interface::bring_containers_into_view(bool) {
    // The left and top limits are the workspace origin whatever the zoom and pan; the far
    // corner of the window gives the other two.
    const vec2i far_corner = window_to_workspace({workspace_width_, workspace_height_});
    for (container* top : top_containers_) {
        vec2i at = top->get_position();
        const vec2i size = top->get_size();
        if (at.x < 0)
            at.x = 0;
        else if (at.x + size.x > far_corner.x)
            at.x = far_corner.x - size.x;
        if (at.y <= 0)
            at.y = 0;
        else if (at.y + size.y > far_corner.y)
            at.y = far_corner.y - size.y;
        top->set_position(at.x, at.y);
    }
}

void velg_interface::take_screenshots(bool every) {
    painter& gl = get_painter();
    const capability_keeper lighting(capability::lighting);
    const capability_keeper depth_test(capability::depth_test);
    const capability_keeper blend(capability::blend);
    const blend_function_keeper blend_function;
    gl.set_enabled(capability::lighting, false);
    gl.set_enabled(capability::depth_test, true);
    gl.set_enabled(capability::blend, true);
    gl.set_blend_function({blend_src_alpha, blend_one_minus_src_alpha});
    disable_fragment_program();
    enable_fragment_program(rectangle_program_mode);
    apply_base_color(colour_mode::blend, 1.0f, 1.0f, false);
    set_brightness(1.0f);
    gl.flush_deferred_deletions();

    const system::directory_result made = system::make_directories(screenshot_folder);
    if (made.code != 0) log_warning << "Could not make the folder " << screenshot_folder << ": " << made.message;
    std::vector<item*> taken;
    if (every)
        taken.assign(top_containers_.begin(), top_containers_.end());
    else if (!top_containers_.empty())
        taken.push_back(top_containers_.back());
    // Drawing one container may delete another.
    const item_watch_list alive(std::move(taken));
    for (size_t n = 0; n < alive.size(); ++n)
        if (auto* top = static_cast<container*>(alive.at(n))) save_container_screenshot(*top);
    disable_fragment_program();
}

void velg_interface::save_container_screenshot(container& top) {
    const vec2i size = top.get_size();
    if (top.get_label().empty() || size.x <= 0 || size.y <= 0) return;
    const vec2i position = top.get_position();
    const bool visible = top.is_visible();
    top.set_position(0, 0);
    top.set_visible(true);
    top.set_alpha(1.0f);
    const item_watch_list alive({&top});
    top.save_screenshot(screenshot_folder + "/");
    if (!alive.at(0)) return;
    top.set_visible(visible);
    top.set_position(position.x, position.y);
}

}  // namespace kelm::velg
