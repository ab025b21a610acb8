#pragma once
// display_window: what the EDID and Mosaic windows share. Each is a fixed widget without title
// bar, placed as a tab by the System Configuration dialog, that drives displays through the
// node's mosaic_control (not owned: the agent's object outlives every window). Its children
// carry the window's id W plus a small offset and are found again by id and type whenever they
// are needed, never kept as pointers; the controller hands the window every event whose id lies
// in W .. W + 100. The window layouts themselves belong to each window's own files.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {
class label;
class list;
}  // namespace kelm::velg

namespace kelm::system {

class mosaic_control;

// Event ids W .. W + this belong to the window of id W.
inline constexpr int display_window_id_span = 100;

class display_window : public velg::widget {
public:
    // Visible, no title bar, fixed, at (0, 0). A null control is reported (assertion "control_")
    // and the window is built all the same; what needs the control then does nothing.
    display_window(mosaic_control* control, const std::string& name, int id);

    mosaic_control* get_control() const { return control_; }
    // True when the id lies in W .. W + 100.
    bool owns_event_id(int event_id) const;
    // The window's reaction to an event of its range; true when the offset is one it knows.
    virtual bool handle_event(const velg::event& e) = 0;

protected:
    // Both windows' size.
    static constexpr int window_width = 786;
    static constexpr int window_height = 380;

    int child_id(int offset) const { return get_id() + offset; }
    // The windows' common frame, with size updates held: a framed vertical stack of the size
    // given, its children centred; the main row it returns (not yet inserted) spans the width.
    velg::widget* start_layout(int width, int height);
    // Inserts the main row and the separator under it, and lays the window out once.
    void end_layout(velg::widget* main_row, int width);
    // The descendant of id W + offset and the type id, or null.
    template <typename child_type>
    child_type* find_child(int offset, int type) {
        return static_cast<child_type*>(get_item(child_id(offset), type));
    }
    // Every descendant of id W + offset and the type id, in tree order.
    template <typename child_type>
    std::vector<child_type*> find_children(int offset, int type) const {
        std::vector<child_type*> found;
        for (velg::item* child : get_items_by_id(child_id(offset), type))
            found.push_back(static_cast<child_type*>(child));
        return found;
    }

    // The rows of a systems list: one per name, value -1, tooltip "(LOCAL) name" for the local
    // system, which alone is selected (without an event). True when the local system is listed.
    static bool fill_systems_list(velg::list& systems, const std::vector<std::string>& names,
                                  const std::string& local);
    // The labels, or the values, of the selected rows in selection order.
    static std::vector<std::string> selected_labels(const velg::list& rows);
    static std::vector<int32_t> selected_values(const velg::list& rows);
    // The names joined by ", " (or "(No system selected)"), with one name a line in the tooltip.
    static void show_selected_systems(velg::label& line, const std::vector<std::string>& names);

    mosaic_control* control_;
};

}  // namespace kelm::system
