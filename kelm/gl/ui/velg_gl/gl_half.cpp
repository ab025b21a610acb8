/*
 * Installs and removes the GL painter, back end, image loader and font program switch, and runs a
 * frame through the recorder. The toolkit draws into the recorder between begin_frame and
 * end_frame, and replay sends the recorded drawing on to the GL painter. The recorder is shared by
 * these functions through installed_recorder().
 */
#include "kelm/gl/ui/velg_gl/gl_half.h"

#include <memory>

#include "kelm/gl/font_manager.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/frame_recorder.h"
#include "kelm/gl/ui/velg_gl/gl_backend.h"
#include "kelm/gl/ui/velg_gl/gl_painter.h"
#include "kelm/gl/ui/velg_gl/gl_skin_image.h"

namespace kelm::velg {
namespace {

// Null before install_gl_half and after uninstall_gl_half; draw_frame dereferences it without a
// test.
std::shared_ptr<frame_recorder>& installed_recorder() {
    static std::shared_ptr<frame_recorder> recorder;
    return recorder;
}

}  // namespace

void install_gl_half() {
    installed_recorder() = std::make_shared<frame_recorder>(std::make_shared<gl_painter>());
    set_painter(installed_recorder());
    set_backend(std::make_shared<gl_backend>());
    velg_interface::instance().get_skin().set_image_loader(load_skin_image);
    gl::font_manager::instance().set_program_switch(
        {[] { return velg_interface::instance().get_program_mode(); },
         [](int32_t mode) { velg_interface::instance().enable_fragment_program(mode); }});
}

void uninstall_gl_half() {
    // Taken out first, as its callbacks reach into the interface that is stripped of its program
    // and textures below.
    gl::font_manager::instance().set_program_switch({});
    if (velg_interface* ui = velg_interface::existing()) {
        ui->disable_fragment_program();
        ui->get_skin().clear_textures();
        ui->get_skin().set_image_loader(nullptr);
    }
    set_painter(nullptr);
    set_backend(nullptr);
    installed_recorder().reset();
}

bool draw_frame(bool redraw, const std::function<void()>& set_up) {
    frame_recorder& recorder = *installed_recorder();
    recorder.begin_frame();
    velg_interface::instance().draw();
    // end_frame stands first in the condition so that it runs even when a redraw is asked for.
    if (!recorder.end_frame() && !redraw) return false;
    set_up();
    recorder.replay();
    return true;
}

}  // namespace kelm::velg
