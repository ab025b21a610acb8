#pragma once
// widget_gl: a window that shows an image the application draws with GL into the widget's own
// framebuffer, in place of children. The image and the framebuffer are GL objects of the GL
// half; this core keeps the window's geometry and options.

#include <memory>

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

class widget_gl : public container {
public:
    // No margin; the minimum size of a widget; 320 x 240.
    widget_gl(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    int get_type() const override { return type_id::widget_gl; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    bool ignores_global_brightness() const { return ignore_global_brightness_; }
    // The image of the application's GL drawing, made by the GL half (a rectangle texture).
    void set_image(std::shared_ptr<gl::texture> image) { image_ = std::move(image); }

    // What the window itself does not take, a left press or double-click on the picture is
    // announced to the application.
    bool mouse_event(const mouse_info& info) override;
    // Shows the arrow on leaving, whatever cursor the picture had.
    void mouse_out() override;

    // The image inside the margins below the title bar, over the content size, in place of any
    // children; nothing while it holds no picture.
    void container_draw_children(vec2i position, float alpha) override;
    // The content is the drawing area inside the margins below the title bar; no children are
    // placed, no scroll sliders shown, and the size is the one given.
    void layout_children() override;

protected:
    bool ignore_global_brightness_ = true;
    std::shared_ptr<gl::texture> image_;
};

}  // namespace kelm::velg
