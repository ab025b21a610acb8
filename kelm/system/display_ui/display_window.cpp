/*
 * Provides the frame, the list filling and the selection reading that display windows share. A
 * derived window builds itself between two calls: start_layout holds size updates and returns the
 * main row, the window fills that row, and end_layout inserts it and releases the hold. The list
 * helpers write names into rows and read labels or values back from the selected ones.
 */
#include "kelm/system/display_ui/display_window.h"

#include <limits>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display_ui/display_window_panels.h"

namespace kelm::system {
namespace {

constexpr int system_row_width = 130;

}  // namespace

display_window::display_window(mosaic_control* control, const std::string& name, int id)
    : velg::widget(name, id, true, false, true, {0, 0}), control_(control) {
    KELM_ASSERT(control_);
}

bool display_window::owns_event_id(int event_id) const {
    // Both ends are included, so a window of id 500 owns 500 to 600. The sum is formed in 64 bits
    // because an id near the int maximum would overflow.
    return event_id >= get_id() && int64_t{event_id} <= int64_t{get_id()} + display_window_id_span;
}

bool display_window::fill_systems_list(velg::list& systems, const std::vector<std::string>& names,
                                       const std::string& local) {
    systems.clear();
    bool local_listed = false;
    for (const std::string& name : names) {
        auto* row = new velg::list_item(name, -1);
        const bool is_local = name == local;
        row->set_tooltip(is_local ? "(LOCAL) " + name : name);
        row->set_min_size(system_row_width, 0);
        row->set_max_size(system_row_width, unbounded);
        systems.append_list_item(row);
        if (is_local) {
            // The local row is selected by its index, the last one, so this has to come after the
            // append.
            systems.add_selection(systems.get_row_count() - 1);
            local_listed = true;
        }
    }
    return local_listed;
}

std::vector<std::string> display_window::selected_labels(const velg::list& rows) {
    std::vector<std::string> labels;
    for (const velg::list_item* row : rows.get_selected_items()) labels.push_back(row->get_label());
    return labels;
}

std::vector<int32_t> display_window::selected_values(const velg::list& rows) {
    std::vector<int32_t> values;
    for (const velg::list_item* row : rows.get_selected_items()) values.push_back(row->get_custom_id());
    return values;
}

velg::widget* display_window::start_layout(int width, int height) {
    // Pairs with unlock_size in end_layout; a path that skipped that call would leave the size
    // updates held.
    lock_size();
    set_margin(0);
    set_spacing(0);
    set_draw_frame(true);
    set_layout_mode(velg::layout_vertical);
    set_child_alignment(0, 0);  // centred both ways
    set_size(width, height);
    velg::widget* row = make_panel(velg::layout_horizontal);
    row->set_margin(0);
    // Equal minimum and maximum widths pin the row to the window, while its height stays free to
    // follow its content.
    row->set_min_size(width, 0);
    row->set_max_size(width, std::numeric_limits<int>::max());
    return row;
}

void display_window::end_layout(velg::widget* main_row, int width) {
    insert_item(main_row);
    insert_item(make_separator(width));
    unlock_size(true);
}

void display_window::show_selected_systems(velg::label& line, const std::vector<std::string>& names) {
    // Set before the empty test so that both outcomes use the same skin.
    line.set_skin_type(velg::skin_label);
    if (names.empty()) {
        line.set_label("(No system selected)");
        line.set_tooltip("No system selected");
        return;
    }
    line.set_label(string_utils::join(names, ", "));
    line.set_tooltip("Selected systems:\n> " + string_utils::join(names, "\n> "));
}

}  // namespace kelm::system
