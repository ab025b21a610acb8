#pragma once
// The panels that the display windows are built from. Each builder returns a new item that the
// caller inserts into a container, which then owns it. Panels carry invalid_id: they are never
// looked up.

#include <string>

namespace kelm::velg {
class button;
class line;
class list;
class widget;
}  // namespace kelm::velg

namespace kelm::system {

// Item alignments (velg::item::set_alignment): centred, or at the start (left or top).
inline constexpr int align_centre = 0;
inline constexpr int align_start = 1;
// No limit, as a maximum size.
inline constexpr int unbounded = 2147483647;
inline constexpr int tool_button_size = 32;

// An untitled panel of the layout mode (velg::layout_vertical, _horizontal, _grid). Mouse events
// it handles still reach its parent, so a panel never swallows its window's presses.
velg::widget* make_panel(int layout_mode);
// A panel whose first child is the title label, children aligned to the left edge and centred
// across; it keeps the mouse events it handles.
velg::widget* make_titled_panel(const std::string& title, int layout_mode);
// An empty panel of exactly this size: layout never stretches or shrinks it.
velg::widget* make_spacer(int width, int height);
// A horizontal rule `width` x 8, one pixel thick.
velg::line* make_separator(int width);
// A tool button of the skin type, tool_button_size square, with its tooltip.
velg::button* make_tool_button(const std::string& caption, int id, int skin_type, const std::string& tooltip);
// A titled panel holding a 130-wide separator and a list of multiple selection without
// horizontal scroll bar, limited to `max_width` x `max_height` (the systems and displays lists).
velg::widget* make_list_panel(const std::string& title, const std::string& list_name, int list_id, int max_width,
                              int max_height);

}  // namespace kelm::system
