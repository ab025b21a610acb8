// The main panel: two warning lines and the systems table. The table is a row of columns, each a
// header over a body whose cells, one per system in the agent's name order and all 20 pixels
// high, line up with the other bodies' cells.

#include <map>
#include <mutex>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log_manager.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/target_settings.h"
#include "kelm/socket/gui/controller_gui.h"
#include "kelm/socket/gui/controller_gui_ids.h"
#include "kelm/socket/gui/controller_gui_items.h"
#include "kelm/string_utils.h"

namespace kelm::socket {
namespace {

using namespace controller_items;

// Decides what make_cells creates and, through cell_type, what update_cell looks up and casts to,
// so the two must agree. The toggle kind also gives its column the select-all header and the
// spacer.
enum class cell_kind { toggle, label, button };

// One column of the table. The body offset must be unique, because find_column stops at the first
// match. A label column as wide as a cell is high (20) gets icon cells, any other width gets text
// cells. A new column also needs a case in update_cell, which otherwise fills it as a status
// column.
struct column {
    int32_t body_offset;
    const char* body_name;
    const char* header;         // a label's text; null for an icon header
    int32_t icon;               // the icon header's element
    const char* icon_tooltip;
    cell_kind cell;
    int width;
};

// Left to right; the spacer follows the Selection column, whose header is the select-all toggle.
const column columns[] = {
    {gui_offset::selection_body, "Selection", nullptr, 0, nullptr, cell_kind::toggle, 20},
    {gui_offset::system_body, "", "System", 0, nullptr, cell_kind::label, 140},
    {gui_offset::ip_address_body, "", "IP Address", 0, nullptr, cell_kind::label, 140},
    {gui_offset::version_body, "", "Version", 0, nullptr, cell_kind::label, 240},
    {gui_offset::update_body, "", nullptr, element_download,
     "Indicates that a newer version of the selected target is available.", cell_kind::button, 20},
    {gui_offset::project_body, "", "Project", 0, nullptr, cell_kind::label, 160},
    {gui_offset::status_body, "", "Status", 0, nullptr, cell_kind::label, 160},
    {gui_offset::node_start_body, "", nullptr, element_node_start, "Run Kestrix on system startup",
     cell_kind::label, 20},
    {gui_offset::target_start_body, "", nullptr, element_target_start, "Run local target when Kestrix starts",
     cell_kind::label, 20},
};

const column* find_column(int32_t body_offset) {
    for (const column& entry : columns)
        if (entry.body_offset == body_offset) return &entry;
    // make_cells and update_cell dereference the result, so only offsets from the table above may
    // reach them. refresh_systems_table keeps to this by taking its offsets from the table itself.
    return nullptr;
}

int cell_type(cell_kind kind) {
    switch (kind) {
        case cell_kind::toggle: return velg::type_id::toggle;
        case cell_kind::button: return velg::type_id::button;
        case cell_kind::label: break;
    }
    return velg::type_id::label;
}

// An image cell keeps its size; only a new element resizes it, to the image and back.
void show_image(velg::item& cell, int32_t element) {
    if (cell.get_skin_type() == element) return;
    cell.set_skin_type(element);
    cell.set_size(cell_height, cell_height);
}

// A label that shows only the image of its element.
velg::label* make_icon(int32_t element) {
    auto* made = new velg::label("", invalid_id);
    // Unlike assign_skin_type in make_label, this sizes the label to the image, so the size has to
    // be set after it to bring the icon back to the 20 pixel row.
    made->set_skin_type(element);
    made->set_size(cell_height, cell_height);
    return made;
}

// A blank header with the icon centred over it; the icon carries the tooltip.
velg::widget* make_icon_header(const column& entry) {
    // Used for columns without header text, whose table entry must then give both an icon and a
    // tooltip. The blank label gives the header its look and the column's width.
    auto* header = make_widget("", invalid_id, velg::layout_vertical, 0, 0);
    header->insert_item(make_label("", invalid_id, element_header, entry.width));
    velg::label* icon = make_icon(entry.icon);
    icon->set_placement(velg::placement_centre);
    icon->set_tooltip(entry.icon_tooltip);
    header->insert_item(icon);
    return header;
}

velg::label* make_warning_line(int32_t id, const std::string& text, const std::string& tooltip) {
    auto* line = new velg::label(text, id);
    line->assign_skin_type(element_warning_line);
    // The width follows the measured text, so the text has to be in place first: a text 130 pixels
    // wide makes a line of 150. Whether the line is shown is left to refresh_warning_lines.
    line->set_width(line->get_label_size().x + 20);
    line->set_alignment(align_start, align_centre);
    line->set_tooltip(tooltip);
    return line;
}

// The cast is unchecked: the type id passed must be the one that belongs to item_type. A failed
// lookup stays null through the cast, so callers test the result.
template <typename item_type>
item_type* find(velg::container& under, int32_t id, int type) {
    return static_cast<item_type*>(under.get_item(id, type));
}

}  // namespace

// Builds only the frame of the table: headers and empty bodies. The cells come from
// refresh_systems_table, which finds the bodies and warning lines by the ids given here; items
// that are never looked up get invalid_id.
velg::widget* controller_gui::create_main_panel() {
    std::lock_guard lock(agent_.mutex_);
    velg::widget* panel = make_widget("", id(gui_offset::main_panel), velg::layout_vertical, 10, 10);
    panel->set_child_alignment(align_start, align_centre);
    velg::widget* messages = make_widget("Messages", id(gui_offset::messages), velg::layout_horizontal, 0, 0);
    messages->insert_item(make_warning_line(id(gui_offset::log_file_warning), "Cannot write to log file",
                                            "Check permissions on the QAV Kestrix logs directory"));
    messages->insert_item(make_warning_line(id(gui_offset::configuration_file_warning), "Cannot save config file",
                                            "Check permissions on the QAV Kestrix installation directory"));
    panel->insert_item(messages);
    // Made directly and not through make_widget because this widget has a title bar.
    auto* systems = new velg::widget("Systems", invalid_id, true, true, true, {0, 0});
    systems->set_margin(10);
    systems->set_spacing(10);
    systems->set_child_alignment(align_start, align_centre);
    panel->insert_item(systems);
    velg::widget* row = make_widget("", invalid_id, velg::layout_horizontal, 0, 0);
    systems->insert_item(row);
    for (const column& entry : columns) {
        velg::widget* made = make_widget("", invalid_id, velg::layout_vertical, 0, 2);
        if (entry.cell == cell_kind::toggle)
            made->insert_item(make_check(id(gui_offset::select_all), false));
        else if (entry.header)
            made->insert_item(make_label(entry.header, invalid_id, element_header, entry.width));
        else
            made->insert_item(make_icon_header(entry));
        // No margin and no spacing, in every body alike, is what keeps the rows level across
        // columns: the third system's cell starts 2 * 20 = 40 pixels below the top of its body,
        // whichever column it is in.
        made->insert_item(make_widget(entry.body_name, id(entry.body_offset), velg::layout_vertical, 0, 0));
        row->insert_item(made);
        if (entry.cell == cell_kind::toggle) {
            auto* spacer = make_widget("", invalid_id, velg::layout_vertical, 0, 0);
            spacer->set_size(2, 2);
            row->insert_item(spacer);
        }
    }
    return panel;
}

// Without force, existing cells are reused and only their contents rewritten; force rebuilds them
// even when the number of systems is unchanged. The mutex is held over all columns, so each is
// filled from the same set of systems and the rows match.
void controller_gui::refresh_systems_table(bool force) {
    std::lock_guard lock(agent_.mutex_);
    // Without the root widget there is nothing to refresh. The two helpers called below use the
    // root without testing it and depend on this check.
    if (!velg::velg_interface::instance().get_item(id(0), velg::type_id::widget)) return;
    refresh_warning_lines();
    for (const column& entry : columns) refresh_column(entry.body_offset, force);
}

// The log file comes first and the configuration second, and true means failure, the reverse of
// the flags read here. refresh_warning_lines unpacks the pair in that order.
std::pair<bool, bool> controller_gui::warning_failures() const {
    return {!log_manager::instance().is_log_file_ok(), !agent_.configuration_saved_};
}

void controller_gui::refresh_warning_lines() {
    auto* root = static_cast<velg::container*>(velg::velg_interface::instance().get_item(id(0), velg::type_id::widget));
    auto* messages = find<velg::container>(*root, id(gui_offset::messages), velg::type_id::widget);
    if (!messages) return;
    const auto [log_failed, save_failed] = warning_failures();
    if (auto* line = find<velg::label>(*messages, id(gui_offset::log_file_warning), velg::type_id::label))
        line->set_visible(log_failed);
    if (auto* line = find<velg::label>(*messages, id(gui_offset::configuration_file_warning), velg::type_id::label))
        line->set_visible(save_failed);
    // The row is shown while at least one of its lines is: a failed log alone shows the row with
    // just the log line in it.
    messages->set_visible(log_failed || save_failed);
}

// Brings one body in step with the agent's systems: the cells are made anew if needed, then each
// is rewritten. The size lock must be released on every path after it is taken, so an early return
// belongs before it.
void controller_gui::refresh_column(int32_t body_offset, bool force) {
    auto* root = static_cast<velg::container*>(velg::velg_interface::instance().get_item(id(0), velg::type_id::widget));
    auto* body = find<velg::container>(*root, id(body_offset), velg::type_id::widget);
    if (!body) return;
    // One layout of the column at the end, not one per cell that changed its size.
    body->lock_size();
    // Comparing counts is enough because update_cell rewrites reused cells. If systems a, b, d
    // become a, c, d, the count stays 3, no cell is made, and the second row simply changes from b
    // to c.
    if (force || static_cast<size_t>(body->get_item_count()) != agent_.systems_.size()) {
        body->clear(false);
        make_cells(*body, body_offset);
    }
    int index = 0;
    // Cells are matched to systems by position alone, so this loop and the one in make_cells must
    // walk the map in the same order.
    for (const auto& [name, system] : agent_.systems_) update_cell(body_offset, *body, index++, system);
    body->unlock_size(true);
}

// Adds one cell per system in map order. Text and icons are placeholders that update_cell replaces
// in the same refresh.
void controller_gui::make_cells(velg::container& body, int32_t body_offset) {
    const column& entry = *find_column(body_offset);
    for (const auto& [name, system] : agent_.systems_) {
        switch (entry.cell) {
            case cell_kind::toggle: {
                // All selection toggles share one id; the string id, set to the system's name,
                // tells which system a toggle belongs to.
                velg::toggle* made = make_check(id(gui_offset::selection_toggle),
                                                agent_.settings_.selected_systems.contains(name));
                made->set_str_id(name);
                body.insert_item(made);
                break;
            }
            case cell_kind::button: {
                auto* made = new velg::button("", id(gui_offset::update_button));
                made->set_size(cell_height, cell_height);
                body.insert_item(made);
                break;
            }
            case cell_kind::label:
                // Width 20, as in the two start columns, gives an icon; the System column's 140
                // gives a text label.
                body.insert_item(entry.width == cell_height ? make_icon(element_plain)
                                                            : make_label("", invalid_id, element_plain, entry.width));
                break;
        }
    }
}

void controller_gui::update_cell(int32_t body_offset, velg::container& body, int index, const system_info& system) {
    const column& entry = *find_column(body_offset);
    // The index counts only items of the given type. A body holds cells of a single kind, so it
    // equals the row number.
    velg::item* cell = body.get_item_at_index_of_type(index, cell_type(entry.cell));
    if (!cell) return;
    switch (body_offset) {
        case gui_offset::selection_body: {
            auto* check = static_cast<velg::toggle*>(cell);
            // Rewritten on each refresh, because a reused toggle may now stand for another system;
            // with the old name it would select the wrong one.
            check->set_str_id(system.name);
            check->set_value(agent_.settings_.selected_systems.contains(system.name));
            return;
        }
        case gui_offset::system_body: {
            const std::string text = is_local(system) ? "(LOCAL) " + system.name : system.name;
            cell->set_label(text);
            cell->set_tooltip("System : " + text);
            return;
        }
        case gui_offset::ip_address_body:
            cell->set_label(system.ip);
            cell->set_tooltip("IP : " + system.ip);
            return;
        case gui_offset::update_body: {
            const int32_t state = update_state(system);
            show_image(*cell, state);
            // at() cannot miss here: update_state returns only the plain, download, warning and
            // valid elements, and the map has all four.
            cell->set_tooltip(update_state_tooltips().at(state));
            return;
        }
        case gui_offset::project_body:
            cell->set_label(system.target_workspace);
            cell->assign_skin_type(element_plain);
            cell->set_tooltip("Project : " + system.target_workspace);
            return;
        case gui_offset::node_start_body:
        case gui_offset::target_start_body: {
            const bool on = body_offset == gui_offset::node_start_body ? system.auto_run : system.auto_run_target;
            show_image(*cell, on ? element_valid : element_not_valid);
            return;
        }
        default: break;
    }
    // Only the version and status bodies get this far, as the other cases return. Both show text
    // whose element and tooltip depend on the system's state, so they share one way of applying
    // it.
    const cell_look look = body_offset == gui_offset::version_body ? version_look(system) : status_look(system);
    cell->set_label(look.text);
    cell->assign_skin_type(look.element);
    cell->set_tooltip(look.tooltip);
}

// The cell shows the target's name in either case; a target that is not installed changes the
// element and the tooltip. Arguments are added to whichever tooltip was chosen, so they stay
// readable next to the warning.
controller_gui::cell_look controller_gui::version_look(const system_info& system) const {
    const std::string name = get_product_display_name(system.target_pvi);
    cell_look look{name, element_plain, "Version : " + name};
    if (!system.target_valid) {
        look.element = element_warning;
        look.tooltip = "Version : The version '" + name + "' is not installed on the " +
                       (is_local(system) ? "" : "remote ") + "system.";
    }
    if (!system.target_args.empty()) look.tooltip += "\nArguments : " + system.target_args;
    return look;
}

// The first condition that holds wins: a running transfer that includes this system hides
// everything else, then comes no running program (blank), a wrong version, a wrong project, and
// last plain running. A system with both version and project wrong therefore reports only the
// version.
controller_gui::cell_look controller_gui::status_look(const system_info& system) const {
    if (agent_.transfer_running_ && agent_.outgoing_transfer_.participants.contains(system.name))
        return {agent_.outgoing_transfer_.status_text, element_plain, agent_.outgoing_transfer_.status_text};
    if (system.exe.empty()) return {"", element_plain, ""};
    const std::string target = get_product_display_name(system.target_pvi);
    // The running file is compared by its bare name and without regard to case: "C:\apps\Demo
    // 2.EXE" becomes "demo 2" and matches a target displayed as "Demo 2".
    if (string_utils::to_lower(target) != string_utils::to_lower(string_utils::remove_extension(get_file_name(system.exe))))
        return {"Version", element_warning,
                "Status : Warning : The current version is not the same as the target version.\nCurrent Product : " +
                    system.exe + "\nTarget Product : " + target};
    if (string_utils::to_lower(system.target_workspace) != string_utils::to_lower(system.project))
        return {"Project", element_warning,
                "Status : Warning : The current project is not the same as the target project.\nCurrent Project : " +
                    system.project + "\nTarget Project : " + system.target_workspace};
    return {"Running", element_plain, ""};
}

// A target that is not installed is reported before upgrades are considered. With an upgrade at
// hand, the icon is download if the target is already the latest installed version, and warning if
// a newer one is installed but not selected.
int32_t controller_gui::update_state(const system_info& system) const {
    if (!system.target_valid) return element_plain;
    if (system.has_upgrade_target(system.target_pvi))
        return system.target_runs_latest_installed ? element_download : element_warning;
    return element_valid;
}

bool controller_gui::is_local(const system_info& system) const { return system.name == agent_.self_.name; }

}  // namespace kelm::socket
