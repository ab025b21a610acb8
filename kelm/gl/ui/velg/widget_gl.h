#pragma once
// widget_gl: a window that shows an image the application draws with GL into the widget's own
// framebuffer, in place of children. The image and the framebuffer are GL objects of the GL
// half; this core keeps the window's geometry and options.

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

class widget_gl : public container {
public:
    // No margin; the minimum size of a widget; 320 x 240.
    widget_gl(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position);

    int get_type() const override { return type_id::widget_gl; }
    bool ignores_global_brightness() const { return ignore_global_brightness_; }

protected:
    bool ignore_global_brightness_ = true;
};

}  // namespace kelm::velg
