#pragma once
// The two records of the pointer: mouse_data, the raw record of every mouse entry call (for the
// interface's mouse signal and the application's mouse callback), and mouse_info, the current
// record that the interface keeps and hands to every item's mouse_event.

#include <string>
#include <utility>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

// Buttons and pointer actions.
inline constexpr int mouse_button_none = -1;
inline constexpr int mouse_button_left = 0;
inline constexpr int mouse_button_middle = 1;
inline constexpr int mouse_button_right = 2;
inline constexpr int mouse_press = 0;
inline constexpr int mouse_release = 1;
inline constexpr int mouse_hover_move = 2;
inline constexpr int mouse_drag_move = 3;
inline constexpr int mouse_double_click = 4;
inline constexpr int mouse_wheel_forward = 5;
inline constexpr int mouse_wheel_backward = 6;

inline bool is_wheel_action(int action) { return action == mouse_wheel_forward || action == mouse_wheel_backward; }

// The id of records handed to the application because no item took the event.
inline constexpr int no_item_mouse_id = -999999998;

struct mouse_data {
    mouse_data() = default;
    mouse_data(int x_, int y_, int workspace_width_, int workspace_height_, int button_, int action_, int id_,
               std::string name_, bool ctrl_, bool alt_, bool shift_)
        : name(std::move(name_)),
          x(x_),
          y(y_),
          workspace_width(workspace_width_),
          workspace_height(workspace_height_),
          button(button_),
          action(action_),
          id(id_),
          ctrl(ctrl_),
          alt(alt_),
          shift(shift_) {}

    std::string name;  // empty from the interface; a container's string id from a container
    int x = 0;
    int y = 0;
    int workspace_width = 0;
    int workspace_height = 0;
    int button = mouse_button_none;
    int action = mouse_release;
    int id = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

struct mouse_info {
    vec2i down_position;  // last press or double-click, workspace coordinates
    vec2i down_local;     // the same, relative to the receiving item
    vec2i position;       // current pointer, workspace coordinates
    vec2i local;          // the same, relative to the receiving item
    int action = mouse_release;
    int button = mouse_button_left;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// The pointer is over an item of that size: edges included, unlike item::is_inside.
inline bool is_local_inside(const mouse_info& info, vec2i size) {
    return info.local.x >= 0 && info.local.x <= size.x && info.local.y >= 0 && info.local.y <= size.y;
}

}  // namespace kelm::velg
