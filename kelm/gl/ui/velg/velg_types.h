#pragma once
// Small value types and constants shared by the whole toolkit: pixel pairs, colours, the class
// type ids that events carry and the two item kinds.

#include <array>
#include <cstdint>

#include "kelm/invalid_id.h"

namespace kelm::velg {

using kelm::invalid_id;

// A pair of pixels: a size (x width, y height) or a position (origin top left, y downwards).
struct vec2i {
    int x = 0;
    int y = 0;
    bool operator==(const vec2i&) const = default;
};

// Red, green, blue, alpha in 0 to 1 (values above 1 brighten).
using rgba = std::array<double, 4>;
inline constexpr rgba black{0, 0, 0, 1};

// What get_kind answers; code recurses into an item exactly when it is a container.
inline constexpr int kind_item = 1;
inline constexpr int kind_container = 2;

// What get_type answers, and what events carry in their type field.
namespace type_id {
inline constexpr int button = 2;  // also sub_list_button and table_header::sort_button
inline constexpr int toggle = 3;
inline constexpr int slider = 4;
inline constexpr int slider_ltc = 5;
inline constexpr int pan_zoom_slider = 7;
inline constexpr int widget = 9;  // also table::table_row, table_cell::cell_item_container, windows
inline constexpr int tab_widget = 10;
inline constexpr int combo = 12;
inline constexpr int list = 13;  // also combo::combo_drop_down
inline constexpr int list_item = 14;
inline constexpr int slider_2d = 15;
inline constexpr int widget_gl = 17;
inline constexpr int color_picker = 18;
inline constexpr int message_box = 20;  // also file_dialog
inline constexpr int label = 21;
inline constexpr int line = 22;
inline constexpr int menu = 24;
inline constexpr int sub_menu_toggle = 25;
inline constexpr int contextual_menu = 26;
inline constexpr int menu_button = 28;
inline constexpr int icon = 29;
inline constexpr int menu_toggle = 30;
inline constexpr int time_bar_widget = 34;
inline constexpr int pop_up_widget = 39;
inline constexpr int check_box = 40;
inline constexpr int table = 41;
inline constexpr int table_cell = 49;  // also table_header
}  // namespace type_id

// System cursor ids an item can show while the pointer is over it.
inline constexpr int cursor_arrow = 32512;
inline constexpr int cursor_ibeam = 32513;
inline constexpr int cursor_size_nwse = 32642;
inline constexpr int cursor_size_we = 32644;
inline constexpr int cursor_size_ns = 32645;

}  // namespace kelm::velg
