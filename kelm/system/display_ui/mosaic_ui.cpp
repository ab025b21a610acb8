// The Mosaic window's frame: its widget tree, the machines list with the selected-systems line,
// reading the selected system and the dispatch of its events.

#include "kelm/system/display_ui/mosaic_ui.h"

#include <algorithm>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/log.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/display_window_panels.h"

namespace kelm::system {
namespace {

// Builds the window as two columns, tools and machines list on the left and the layout editor on
// the right, then turns events into calls on them. The items needed later are not kept as members:
// each has an id at a fixed offset from the window's, by which find_child finds it and
// handle_event recognises its events. Picking a machine sets selected_system_, whose records are
// read through the control into displays_ and current_mosaic_ before the editor's choices are
// refilled. The item tree must exist before the machines list is filled.
constexpr int right_column_width = 644;
constexpr int param_width = 100;
constexpr int grid_height = 248;
// Width of the empty item in front of the three buttons: of the column's 644 it leaves 369 for
// them, before margins and spacing.
constexpr int controls_spacer = 275;

// Skin elements.
constexpr int skin_refresh_button = 32;
constexpr int skin_identify_toggle = 193;
constexpr int skin_plain = 15;

struct param_list {
    const char* title;
    int offset;
    const char* tooltip;
};

// The order here is the order on screen, and it follows how the choices depend on each other:
// picking in one list refills the next. Only the offset links a combo to its events, so a new
// entry also needs its own case in handle_event.
const param_list param_lists[] = {
    {"Num Displays", mosaic_offset::num_displays, "Total number of displays to use in the mosaic"},
    {"Topology (W x H)", mosaic_offset::topology, "Topology arrangement (W x H) of all the displays of the mosaic"},
    {"Resolution", mosaic_offset::resolution, "Resolution of each display in the mosaic"},
    {"Refresh Rate", mosaic_offset::refresh_rate, "Refresh rate of the mosaic"},
};

// For pure containers: with invalid_id they cannot be found by an offset, so anything looked up
// later needs an id from child_id instead.
velg::widget* make_named_widget(const std::string& name, int layout_mode) {
    auto* made = new velg::widget(name, invalid_id, true, false, true, {0, 0});
    made->set_layout_mode(layout_mode);
    return made;
}

velg::button* make_control_button(const std::string& caption, int id, const std::string& tooltip, bool auto_size) {
    auto* made = new velg::button(caption, id);
    made->set_tooltip(tooltip);
    made->set_auto_size(auto_size);
    return made;
}

}  // namespace

std::string query_local_system_name(const mosaic_control* control) {
    return control ? control->get_local_system() : std::string();
}

std::vector<basic_display_data> query_system_displays(const mosaic_control* control, const std::string& name) {
    return control ? control->get_remote_displays(name) : std::vector<basic_display_data>{};
}

basic_mosaic_data query_system_mosaic(const mosaic_control* control, const std::string& name) {
    return control ? control->get_remote_mosaic(name) : basic_mosaic_data{};
}

mosaic_ui::mosaic_ui(mosaic_control* control, const std::string& name, int id)
    : display_window(control, name, id) {
    // Has to come first: fill_machines_list looks the list up by its id and gives up when it is
    // not there.
    build_layout();
    fill_machines_list();
}

// The names are read from the rows of the machines list, so this must happen in the destructor's
// body, while the base class and its items still exist. It covers unselected systems too, because
// an overlay may be left from an earlier selection.
mosaic_ui::~mosaic_ui() { show_display_idents(false, get_all_systems()); }

void mosaic_ui::build_layout() {
    velg::widget* row = start_layout(window_width, window_height);
    // Names the window's own id for drops. A cell dropped on the grid arrives in handle_event as a
    // drop event with offset 0, which swaps the cells.
    set_drop_acceptance(true, {get_id()}, {});
    velg::widget* left = make_panel(velg::layout_vertical);
    left->set_margin(0);
    left->insert_item(build_tools_bar());
    left->insert_item(make_list_panel("Systems", "Machines", child_id(mosaic_offset::machines), 98, 296));
    row->insert_item(left);

    velg::widget* right = make_panel(velg::layout_vertical);
    right->set_margin(0);
    auto* selected = new velg::label("", child_id(mosaic_offset::selected_systems));
    // The same width as the grid below, so that the line and the grid match however many names are
    // shown.
    selected->set_width(right_column_width);
    selected->set_skin_type(skin_plain);
    right->insert_item(selected);
    right->insert_item(build_params_panel());
    right->insert_item(build_layout_panel());
    right->insert_item(build_controls_panel());
    row->insert_item(right);
    end_layout(row, window_width);
}

velg::widget* mosaic_ui::build_tools_bar() {
    velg::widget* bar = make_panel(velg::layout_horizontal);
    bar->set_spacing(4);
    bar->insert_item(make_tool_button("Refresh", child_id(mosaic_offset::refresh), skin_refresh_button,
                                      "Refreshes all system display information.\n"
                                      "Recommended when new displays are connected."));
    auto* identify = new velg::toggle("Identify Displays", child_id(mosaic_offset::identify), false);
    // Overlays may already be up when the window is built, so the toggle starts from the control's
    // state. Without a control it keeps the false it was constructed with.
    if (control_) identify->set_value(control_->is_identification_shown());
    // Drawn as the skin's image of its state.
    identify->set_skin_type(skin_identify_toggle);
    identify->set_size(tool_button_size, tool_button_size);
    identify->set_tooltip("Adds a window to every display to help identify them");
    bar->insert_item(identify);
    velg::button* resurrect = make_tool_button("R", child_id(mosaic_offset::resurrect), skin_plain,
                                               "Resurrect any disconnected display and\n"
                                               "resets the desktop scaling factor to 100%.");
    // This is a copy of the button's font, so the new size takes effect only through set_font. It
    // is derived from the button's side, less 8, to let the single letter nearly fill the square.
    velg::font_description font = resurrect->get_font();
    font.size = tool_button_size - 8;
    resurrect->set_font(font);
    resurrect->set_size(tool_button_size, tool_button_size);
    bar->insert_item(resurrect);
    return bar;
}

// The combos are created without entries. They get them from the fill methods, which find each one
// by the offset given here.
velg::widget* mosaic_ui::build_params_panel() {
    velg::widget* params = make_named_widget("Params", velg::layout_horizontal);
    params->set_margin(10);
    params->set_spacing(10);
    for (const param_list& entry : param_lists) {
        velg::widget* panel = make_titled_panel(entry.title, velg::layout_vertical);
        auto* choice = new velg::combo("", child_id(entry.offset));
        choice->set_width(param_width);
        choice->set_tooltip(entry.tooltip);
        panel->insert_item(choice);
        params->insert_item(panel);
    }
    return params;
}

velg::widget* mosaic_ui::build_layout_panel() {
    velg::widget* panel = make_named_widget("Mosaic", velg::layout_vertical);
    // Both this panel and the grid inside it forward the mouse, so that a press on a cell can
    // reach the window's mouse_event, where dragging starts.
    panel->set_forward_mouse_events(true);
    panel->set_margin(0);
    panel->set_spacing(0);
    auto* total = new velg::label("", child_id(mosaic_offset::total_resolution));
    total->set_tooltip("Expected final resolution of the configured mosaic");
    panel->insert_item(total);
    // Created without cells: rebuild_layout_grid puts them in once a layout is known. The fixed
    // size set below is what the cells share, so more columns or rows make smaller cells, not a
    // larger window.
    auto* grid = new velg::widget("Mosaic Layout", child_id(mosaic_offset::layout_grid), true, false, true, {0, 0});
    grid->set_forward_mouse_events(true);
    grid->set_layout_mode(velg::layout_grid);
    grid->set_margin(0);
    grid->set_spacing(3);
    grid->set_size(right_column_width, grid_height);
    panel->insert_item(grid);
    return panel;
}

// Reset Layout only puts the editor back, while the other two act on the selected systems and pass
// through confirm_or_run first.
velg::widget* mosaic_ui::build_controls_panel() {
    velg::widget* controls = make_named_widget("Mosaic Controls", velg::layout_horizontal);
    controls->insert_item(make_spacer(controls_spacer, 1));
    controls->insert_item(make_control_button("Reset Layout", child_id(mosaic_offset::reset_layout),
                                              "Reverts back mosaic layout to initial values", true));
    controls->insert_item(make_control_button("Disable Mosaic", child_id(mosaic_offset::disable),
                                              "Deactivates the mosaic as configured", false));
    controls->insert_item(make_control_button("Enable Mosaic", child_id(mosaic_offset::enable),
                                              "Activates the mosaic as configured", false));
    return controls;
}

// Null when the list is not found, which the callers turn into an empty result. The cast holds
// because the search asks for items of the list type only.
const velg::list* mosaic_ui::machines_list() const {
    const std::vector<velg::item*> found = get_items_by_id(child_id(mosaic_offset::machines), velg::type_id::list);
    return found.empty() ? nullptr : static_cast<const velg::list*>(found.front());
}

// Returns the labels as they stand in the rows, so a "(LOCAL) " prefix is still on them.
std::vector<std::string> mosaic_ui::get_all_systems() const {
    std::vector<std::string> names;
    const velg::list* rows = machines_list();
    if (!rows) return names;
    for (const velg::list_item* row : rows->get_list_items()) names.push_back(row->get_label());
    return names;
}

std::vector<std::string> mosaic_ui::get_selected_systems() const {
    const velg::list* rows = machines_list();
    return rows ? selected_labels(*rows) : std::vector<std::string>{};
}

// Compares label texts, not rows: if two rows had the same label and one were selected, neither
// would be returned. The order of the list is kept.
std::vector<std::string> mosaic_ui::get_unselected_systems() const {
    const std::vector<std::string> selected = get_selected_systems();
    std::vector<std::string> names;
    for (const std::string& name : get_all_systems())
        if (std::find(selected.begin(), selected.end(), name) == selected.end()) names.push_back(name);
    return names;
}

void mosaic_ui::fill_machines_list() {
    if (!control_) return;
    auto* rows = find_child<velg::list>(mosaic_offset::machines, velg::type_id::list);
    if (!KELM_ASSERT(rows, "machines_l")) return;
    // The selected-systems line and selected_system_ are updated only if fill_systems_list returns
    // true. The records are read again below in either case, since they can change while the list
    // stays the same.
    if (fill_systems_list(*rows, control_->get_systems(), query_local_system_name(control_)))
        update_selected_systems();
    read_selected_system();
}

// The last of the selected labels becomes the system the editor works on. With nothing selected
// the line is still updated, but selected_system_ keeps its former value, so the editor goes on
// showing that system.
void mosaic_ui::update_selected_systems() {
    if (!machines_list()) return;
    const std::vector<std::string> names = get_selected_systems();
    if (auto* line = find_child<velg::label>(mosaic_offset::selected_systems, velg::type_id::label))
        show_selected_systems(*line, names);
    if (!names.empty()) {
        selected_system_ = names.back();
        // The prefix is 8 characters with its space, so "(LOCAL) alpha" becomes "alpha", the plain
        // name that the queries are then made with.
        if (selected_system_.starts_with("(LOCAL) ")) selected_system_.erase(0, 8);
    }
    read_selected_system();
}

// Both records are replaced together, before the counts are filled, so that the editor never mixes
// the displays of one system with the mosaic of another.
void mosaic_ui::read_selected_system() {
    if (!control_) return;
    displays_ = query_system_displays(control_, selected_system_);
    current_mosaic_ = query_system_mosaic(control_, selected_system_);
    fill_display_counts();
}

// Returns true for an event it has dealt with. The id less the window's own gives the offset: in a
// window with id 5000, an event from 5004 is the topology list. Lists send other kinds of event
// too, and those are passed over through the chosen flag.
bool mosaic_ui::handle_event(const velg::event& e) {
    const bool chosen = e.event_type == velg::event_kind::selection_changed;
    switch (e.id - get_id()) {
        case 0:
            if (e.event_type == velg::event_kind::drop) swap_dragged_cells();
            return e.event_type == velg::event_kind::drop;
        case mosaic_offset::machines:
            if (!chosen) return false;
            // Switches to the new system and reads its displays first, because the display order
            // and the grid below are built for that system.
            update_selected_systems();
            fill_display_counts();
            reset_display_order();
            update_relaunch_hints();
            rebuild_layout_grid();
            return true;
        case mosaic_offset::num_displays:
            if (chosen) fill_topologies();
            return chosen;
        case mosaic_offset::topology:
            if (!chosen) return false;
            // The choice is read before the lists and the grid that depend on it are renewed. The
            // new shape also drops the operator's arrangement of the displays.
            read_topology();
            fill_resolutions();
            reset_display_order();
            update_relaunch_hints();
            rebuild_layout_grid();
            return true;
        case mosaic_offset::resolution:
            if (!chosen) return false;
            read_resolution();
            fill_refresh_rates();
            rebuild_layout_grid();
            return true;
        case mosaic_offset::refresh_rate:
            if (!chosen) return false;
            read_refresh_rate();
            update_total_resolution();
            return true;
        case mosaic_offset::refresh:
            // Asked for before the reads below, so that they do not return records taken ahead of
            // it.
            if (control_) control_->refresh();
            update_selected_systems();
            read_selected_system();
            return true;
        case mosaic_offset::cell_display: choose_cell_display(e); return false;
        case mosaic_offset::reset_layout:
            reset_display_order();
            update_relaunch_hints();
            rebuild_layout_grid();
            return true;
        case mosaic_offset::identify: update_display_idents(); return true;
        case mosaic_offset::resurrect: resurrect_displays(); return true;
        case mosaic_offset::disable: confirm_or_run(mosaic_offset::disable_answer, false); return true;
        case mosaic_offset::enable: confirm_or_run(mosaic_offset::enable_answer, true); return true;
        // Both buttons of the confirmation box send this id, and b_value tells them apart. A
        // refusal is still consumed, with nothing done.
        case mosaic_offset::disable_answer:
            if (e.b_value) run_and_report(false);
            return true;
        case mosaic_offset::enable_answer:
            if (e.b_value) run_and_report(true);
            return true;
        // Goes straight to the action, with no relaunch question and no failure box.
        case mosaic_offset::forced_disable: disable_mosaic(); return true;
        default: return false;
    }
}

}  // namespace kelm::system
