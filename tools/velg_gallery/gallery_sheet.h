#pragma once
// One sheet of the gallery: a widget class shown in each state, side by side in cells under
// their captions, drawn by one frame of the interface into an offscreen target and saved as PNG.
// GUI thread, with the GL context current and the GL half installed.

#include <array>
#include <functional>
#include <string>

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {
class widget;
}

namespace kelm::velg::gallery {

enum class widget_state { free, hover, pressed, on, disabled };
inline constexpr std::array all_states{widget_state::free, widget_state::hover, widget_state::pressed,
                                       widget_state::on, widget_state::disabled};
const char* state_name(widget_state state);

// A widget of a class with the flags that the pointer and the keyboard would set for a state:
// hover (the pointer on it), pressed (held down while focused), on (focused; a toggle's value is
// set by its maker) and disabled.
template <typename shown>
class staged : public shown {
public:
    using shown::shown;
    void stage(widget_state state) {
        this->hovered_ = state == widget_state::hover || state == widget_state::pressed;
        this->pressed_ = state == widget_state::pressed;
        this->focused_ = state == widget_state::pressed || state == widget_state::on;
        if (state == widget_state::disabled) this->set_enabled(false);
    }
};

// Makes the class's widget in a state; the sheet owns it.
using widget_maker = std::function<item*(widget_state)>;

// Draws the sheet of the class into `folder`/`name`.png; false when the picture cannot be saved.
bool draw_sheet(const std::string& name, const widget_maker& make, const std::string& folder);

// Fills an empty framed sheet of the given size that already stands at the workspace origin, so
// that pop-ups can be opened over it (through the interface's pointer entries, in sheet pixels).
using scene_builder = std::function<void(widget& sheet)>;
// Draws the scene into `folder`/`name`.png; false when the picture cannot be saved.
bool draw_scene(const std::string& name, vec2i size, const scene_builder& build, const std::string& folder);

struct gallery_scene {
    std::string name;
    vec2i size;
    scene_builder build;
};

}  // namespace kelm::velg::gallery
