/*
 * Builds the EDID window: lists of systems and displays on the left, resolutions, selection tools
 * and info fields on the right, and the load and unload buttons below them. The constructor
 * creates the whole widget tree first and then runs the refresh steps over it. Widgets that must
 * be found again or that raise events get an id made from the window's id and an offset, while
 * headings, spacers and plain containers carry invalid_id. Small tables supply the info fields and
 * the quick toggles.
 */
#include "kelm/system/display_ui/edid_ui.h"

#include <tuple>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/invalid_id.h"
#include "kelm/system/display_ui/display_window_panels.h"

namespace kelm::system {
namespace {

// Shared by the summary line and the input fields below it, which keeps them equally wide.
constexpr int field_width = 200;
// Skin elements: the clip frame of the labels, the images of the tool buttons.
constexpr int skin_frame = 15;
constexpr int skin_refresh = 32;
constexpr int skin_open_file = 85;
constexpr int skin_save_file = 88;

// Describes one input field; offset is relative to the window's id and becomes a full id through
// child_id.
struct info_field {
    int offset;
    const char* title;
    const char* tooltip;
    const char* validation;
};

// Four hexadecimal digits cover the 16 bits of the product code and eight the 32 bits of the
// serial number. The optional 0x comes on top of that count, so "1F2B" and "0x1F2B" both fit the
// product code. Each pattern also accepts empty text.
const info_field info_fields[] = {
    {edid_ui::manufacturer_field, "Manufacturer", "The manufacturer name.\nUp to 3 ASCII characters.",
     "[\\x00-\\x7F]{0,3}"},
    {edid_ui::product_name_field, "Product Name", "The name of the product.\nUp to 13 ASCII characters.",
     "[\\x00-\\x7F]{0,13}"},
    {edid_ui::product_code_field, "Product Code", "The product code.\nA 16-bit hexadecimal integer.",
     "(?:0[xX])?[[:xdigit:]]{0,4}"},
    {edid_ui::serial_number_field, "Serial Number", "The serial number.\nA 32-bit hexadecimal number.",
     "(?:0[xX])?[[:xdigit:]]{0,8}"},
};

// The toggles made from one of these lists share an id, so the caption or the position is what
// tells them apart; changing a text or the order here affects code that relies on either.
const char* const quick_resolutions[] = {"SD", "HD", "FHD", "QHD", "UHD", "DCI-4K"};
const char* const quick_refresh_rates[] = {"25", "30", "50", "60"};

velg::button* make_button(const std::string& caption, int id, const std::string& tooltip) {
    auto* made = new velg::button(caption, id);
    made->set_tooltip(tooltip);
    return made;
}

velg::label* make_info_field(const info_field& field, int id) {
    // The input field is a label switched to editable below. It starts empty and takes its tooltip
    // and validation pattern from its table row.
    auto* made = new velg::label("", id);
    made->set_text_mode(0);
    made->set_skin_type(skin_frame);
    made->set_alignment(align_start, align_centre);
    made->set_width(field_width);
    made->set_tooltip(field.tooltip);
    made->set_validation_regex(field.validation);
    made->set_editable(true);
    return made;
}

// A grid of toggles, all of one id, in the order given.
template <size_t count>
velg::widget* make_toggle_grid(const char* const (&captions)[count], int id, int width) {
    velg::widget* grid = make_panel(velg::layout_grid);
    // Six resolution toggles of width 50 need 300, so they cannot stand in one row within 180;
    // four refresh toggles of width 30 need 120 and can.
    grid->set_max_size(180, unbounded);
    for (const char* caption : captions) {
        auto* made = new velg::toggle(caption, id, false);
        made->set_width(width);
        grid->insert_item(made);
    }
    return grid;
}

}  // namespace

edid_ui::edid_ui(mosaic_control* control, const std::string& name, int id) : display_window(control, name, id) {
    // The children have to exist before refresh_all, which fills them. The base constructor has
    // already set the id that child_id builds on.
    build_layout();
    refresh_all();
}

void edid_ui::build_layout() {
    velg::widget* main_row = start_layout(window_width, window_height);
    // Insertion order is the order on screen: this column comes first, then the right-hand one,
    // which stacks the systems line, the parameters and the buttons.
    main_row->insert_item(build_systems_column());

    velg::widget* right = make_panel(velg::layout_vertical);
    right->set_margin(0);
    auto* systems_line = new velg::label("", child_id(selected_systems_label));
    systems_line->set_skin_type(skin_frame);
    systems_line->set_width(644);
    right->insert_item(systems_line);
    right->insert_item(build_params_panel());
    right->insert_item(build_controls_row());
    main_row->insert_item(right);
    end_layout(main_row, window_width);
}

velg::widget* edid_ui::build_systems_column() {
    velg::widget* column = make_panel(velg::layout_vertical);
    column->set_margin(0);
    velg::widget* file_row = make_panel(velg::layout_horizontal);
    file_row->set_spacing(4);
    file_row->insert_item(make_tool_button("Refresh", child_id(refresh_button), skin_refresh,
                                           "Refresh all EDID information.\nRecommended when external changes are made."));
    file_row->insert_item(
        make_tool_button("", child_id(read_file_button), skin_open_file, "Read an EDID from file..."));
    file_row->insert_item(
        make_tool_button("", child_id(save_file_button), skin_save_file, "Save the EDID to file..."));
    column->insert_item(file_row);
    // The last two arguments are the list's maximum width and height. The panel is titled
    // "Systems", but the list inside it is named "Machines".
    column->insert_item(make_list_panel("Systems", "Machines", child_id(machines_list), 98, 296));
    column->insert_item(make_list_panel("Displays", "Displays", child_id(displays_list), 130, 256));
    return column;
}

velg::widget* edid_ui::build_params_panel() {
    auto* params = new velg::widget("Params", invalid_id, true, false, true, {0, 0});
    params->set_layout_mode(velg::layout_horizontal);
    params->set_margin(10);
    params->set_spacing(10);
    params->set_min_size(0, 326);

    velg::widget* resolutions = make_titled_panel("Resolutions", velg::layout_vertical);
    // Replaces the start alignment that make_titled_panel sets, so the box area and the toggle
    // under it are centred.
    resolutions->set_child_alignment(align_centre, align_centre);
    // This container starts empty and, unlike the panel around it, has an id of the window's
    // range, so it can be found again when the resolutions are filled in.
    auto* boxes = new velg::widget("Resolutions", child_id(resolutions_panel), true, false, true, {0, 0});
    // Equal minimum and maximum heights hold the area at 256 however many resolutions it contains;
    // only its width may grow.
    boxes->set_min_size(0, 256);
    boxes->set_max_size(unbounded, 256);
    resolutions->insert_item(boxes);
    auto* enabled_only = new velg::toggle("Show Enabled Only", child_id(show_enabled_only_toggle), false);
    enabled_only->set_tooltip("Control whether or not to show only enabled resolutions.");
    resolutions->insert_item(enabled_only);
    params->insert_item(resolutions);

    params->insert_item(build_resolution_tools());
    params->insert_item(build_infos_panel());
    return params;
}

velg::widget* edid_ui::build_resolution_tools() {
    auto* tools = new velg::widget("Resolution Tools", invalid_id, true, false, true, {0, 0});
    tools->set_layout_mode(velg::layout_vertical);
    tools->insert_item(make_button("Select All", child_id(select_all_button), "Select all resolutions currently listed."));
    tools->insert_item(make_spacer(1, 8));
    tools->insert_item(
        make_button("Clear All", child_id(clear_all_button), "Unselect every resolution from the list."));
    tools->insert_item(make_spacer(1, 8));
    tools->insert_item(new velg::label("Quick Resolutions", invalid_id));
    // One id serves the whole grid, so every toggle in it arrives at the window under the same
    // offset.
    tools->insert_item(make_toggle_grid(quick_resolutions, child_id(quick_resolution_toggle), 50));
    tools->insert_item(make_spacer(1, 8));
    tools->insert_item(new velg::label("Quick Refresh Rates", invalid_id));
    tools->insert_item(make_toggle_grid(quick_refresh_rates, child_id(quick_refresh_toggle), 30));
    tools->insert_item(make_spacer(1, 8));
    tools->insert_item(make_button("Limit Resolutions", child_id(limit_button),
                                   "Modify the EDID to keep only the selected resolutions."));
    return tools;
}

velg::widget* edid_ui::build_infos_panel() {
    auto* infos = new velg::widget("EDID Infos", invalid_id, true, false, true, {0, 0});
    infos->set_layout_mode(velg::layout_vertical);
    auto* summary = new velg::label("", child_id(summary_label));
    summary->set_width(field_width);
    summary->set_alignment(align_start, align_centre);
    infos->insert_item(summary);
    // The table's order is the order on screen. A further field needs a row in info_fields with an
    // offset of its own, and no change to this loop.
    for (const info_field& field : info_fields) {
        velg::widget* titled = make_titled_panel(field.title, velg::layout_vertical);
        titled->insert_item(make_info_field(field, child_id(field.offset)));
        infos->insert_item(titled);
    }
    infos->insert_item(make_spacer(1, 10));
    infos->insert_item(make_button("QAVify", child_id(qavify_button), "Tweak some info fields to show it comes from QAV."));
    return infos;
}

velg::widget* edid_ui::build_controls_row() {
    auto* controls = new velg::widget("EDID Controls", invalid_id, true, false, true, {0, 0});
    controls->set_layout_mode(velg::layout_horizontal);
    // Empty space 397 wide that pushes the two buttons to the right.
    controls->insert_item(make_spacer(397, 1));
    // The braced list can be iterated only if both tuples deduce to the same type. The literals
    // decay to const char*, so their different lengths do not matter, but the two offsets must
    // share a type.
    for (const auto& [caption, offset, tooltip] :
         {std::tuple{"Unload EDID", unload_button,
                     "Unload the EDID on all selected displays of all selected machines."},
          std::tuple{"Load EDID", load_button, "Load the EDID on all selected displays of all selected machines."}}) {
        velg::button* made = make_button(caption, child_id(offset), tooltip);
        made->set_auto_size(false);
        controls->insert_item(made);
    }
    return controls;
}

void edid_ui::refresh_all() {
    // The second pass repeats the steps on what the first one left, so a step that reads a widget
    // filled later in the sequence then finds it filled. Each step therefore has to replace its
    // earlier content and not add to it.
    for (int pass = 0; pass < 2; ++pass) {
        fill_machines_list();
        fill_displays_list();
        update_selected_systems_label();
        fill_resolutions();
        update_edid_infos();
    }
}

}  // namespace kelm::system
