// The Mosaic window's layout editor: the four parameter lists, the expected total resolution
// and the display grid, from which it composes configured_mosaic_. Nothing is applied here.

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/display_identification.h"
#include "kelm/system/display_ui/display_window_panels.h"
#include "kelm/system/display_ui/mosaic_ui.h"

namespace kelm::system {
namespace {

constexpr int max_topology_side = 8;
constexpr uint32_t default_refresh_mHz = 60000;
constexpr const char* default_resolution = "3840 x 2160";
constexpr int skin_drag_icon = 80;
constexpr double cell_brightness = 4.0;
// Room for the two lines of a display's information.
constexpr int info_width = 160;
constexpr int info_height = 36;

// Each text must keep the "W x H" form that read_resolution parses, and default_resolution must be
// among them to be found. The first entry is the fallback when a kept text is not in the list.
const char* const resolutions[] = {"4096 x 2160", "3840 x 2160", "2560 x 1440", "1920 x 1200",
                                   "1920 x 1080", "1600 x 1200", "1680 x 1050", "1400 x 1050",
                                   "1280 x 1024", "1440 x 900",  "1024 x 768",  "1280 x 720"};

// Rates are kept in millihertz, so 59.94 Hz is the whole number 59940 and can serve as a combo id.
const uint32_t refresh_rates_mHz[] = {240000, 239760, 120000, 119880, 90000, 89910, 75000, 60000, 59940,
                                      50000,  48000,  47952,  30000,  29970, 25000, 24000, 23976};

// Mouse presses and releases on a cell's parts reach the window.
template <typename item_type>
item_type* passing_mouse(item_type* made) {
    made->set_forward_mouse_events(true);
    return made;
}

}  // namespace

// Splits the rate into whole hertz and thousandths and drops one trailing zero: 59940 gives
// "59.94", 23976 gives "23.976" and 60000 gives "60". The zero padding keeps the decimals in
// place: 60050 gives "050", then "05", hence "60.05".
std::string format_refresh_rate(uint32_t millihertz, const std::string& suffix) {
    std::string text = std::to_string(millihertz / 1000);
    if (const uint32_t thousandths = millihertz % 1000; thousandths != 0) {
        std::string decimals = string_format("%03u", thousandths);
        if (decimals.back() == '0') decimals.pop_back();
        text += "." + decimals;
    }
    return text + suffix;
}

// Offers each grid with exactly that many cells, by rising column count: 4 gives "1 x 4", "2 x 2"
// and "4 x 1". A count such as 11 gives none, since neither side may pass 8. The id packs the rows
// from bit 16 up and the columns below, so 2 x 2 is 0x20002; read_topology unpacks it.
std::vector<velg::combo_item> topology_items(int display_count) {
    std::vector<velg::combo_item> items;
    for (int columns = 1; columns <= max_topology_side; ++columns)
        for (int rows = 1; rows <= max_topology_side; ++rows)
            if (columns * rows == display_count)
                items.push_back({std::to_string(columns) + " x " + std::to_string(rows), (rows << 16) | columns});
    return items;
}

// The positions rest on the order of topology_items: index 1 is 2 x 2 for four displays and 2 x 4
// for eight, index 2 is 3 x 2 for six. Otherwise the last entry is taken, the one with the most
// columns, such as 3 x 1 for three. The result -1 means there is nothing to select.
int default_topology_index(int display_count, int item_count) {
    if (item_count == 0) return -1;
    if (display_count == 4 || display_count == 8) return 1;
    if (display_count == 6) return 2;
    return item_count - 1;
}

void set_label_star(velg::item* target, bool on) {
    if (!target) return;
    const std::string& label = target->get_label();
    const bool starred = label.ends_with('*');
    if (on && !starred) target->set_label(label + "*");
    if (!on && starred) target->set_label(label.substr(0, label.size() - 1));
}

void mosaic_ui::fill_display_counts() {
    auto* counts = find_child<velg::combo>(mosaic_offset::num_displays, velg::type_id::combo);
    if (!KELM_ASSERT(counts, "num_displays_c")) return;
    counts->clear();
    const int count = static_cast<int>(displays_.size());
    for (int n = 1; n <= count; ++n) counts->insert_item({std::to_string(n), n});
    if (count > 0) counts->select_id(count);
    fill_topologies();
}

// Runs the whole chain below the display count: topology, display order, resolution, rate, total
// and grid. read_topology must come before reset_display_order, which takes its size from it, and
// the grid comes last because its cells print positions worked out from the chosen resolution. An
// arrangement made by hand is lost.
void mosaic_ui::fill_topologies() {
    auto* counts = find_child<velg::combo>(mosaic_offset::num_displays, velg::type_id::combo);
    auto* topologies = find_child<velg::combo>(mosaic_offset::topology, velg::type_id::combo);
    if (!KELM_ASSERT(counts && topologies, "num_displays_c && topology_c")) return;
    const int count = counts->get_current_id();
    topologies->clear();
    const std::vector<velg::combo_item> items = topology_items(count);
    for (const velg::combo_item& entry : items) topologies->insert_item(entry);
    if (const int index = default_topology_index(count, static_cast<int>(items.size())); index >= 0)
        topologies->select_index(index);
    read_topology();
    reset_display_order();
    fill_resolutions();
    rebuild_layout_grid();
}

void mosaic_ui::read_topology() {
    configured_mosaic_.topo_cols = 1;
    configured_mosaic_.topo_rows = 1;
    auto* topologies = find_child<velg::combo>(mosaic_offset::topology, velg::type_id::combo);
    if (!topologies) return;
    const int value = topologies->get_current_id();
    if (value < 0) return;
    configured_mosaic_.topo_cols = static_cast<uint32_t>(value) & 0xFFFF;
    configured_mosaic_.topo_rows = (static_cast<uint32_t>(value) >> 16) & 0xFFFF;
}

void mosaic_ui::reset_display_order() {
    const uint32_t cells = configured_mosaic_.topo_cols * configured_mosaic_.topo_rows;
    // Row by row, cell k gets display k, so a 2 x 2 grid gives 0, 1, 2, 3. The hints follow
    // because the configured layout they may judge has changed.
    configured_mosaic_.display_order.resize(cells);
    for (uint32_t k = 0; k < cells; ++k) configured_mosaic_.display_order[k] = k;
    update_relaunch_hints();
}

void mosaic_ui::fill_resolutions() {
    auto* choice = find_child<velg::combo>(mosaic_offset::resolution, velg::type_id::combo);
    if (!KELM_ASSERT(choice, "display_resolution_c")) return;
    // The text is saved before clear so that refilling keeps the operator's choice. The items all
    // have the id -1, so they can only be found again by text.
    std::string kept = choice->get_current_text();
    if (kept.empty()) kept = default_resolution;
    choice->clear();
    for (const char* text : resolutions) choice->insert_item({text, -1});
    if (!choice->select_text(kept)) choice->select_index(0);
    read_resolution();
    fill_refresh_rates();
}

bool mosaic_ui::read_resolution() {
    // Zeroed first, so a text that fails to parse leaves 0 x 0 and not the former size.
    configured_mosaic_.display_w = 0;
    configured_mosaic_.display_h = 0;
    auto* choice = find_child<velg::combo>(mosaic_offset::resolution, velg::type_id::combo);
    if (!KELM_ASSERT(choice, "display_resolution_c")) return false;
    unsigned width = 0;
    unsigned height = 0;
    if (!KELM_ASSERT(std::sscanf(choice->get_current_text().c_str(), "%u x %u", &width, &height) == 2,
                     "Error parsing display resolution"))
        return false;
    configured_mosaic_.display_w = width;
    configured_mosaic_.display_h = height;
    return true;
}

void mosaic_ui::fill_refresh_rates() {
    auto* choice = find_child<velg::combo>(mosaic_offset::refresh_rate, velg::type_id::combo);
    if (!KELM_ASSERT(choice, "refresh_rate_c")) return;
    const int kept = choice->get_current_id();
    choice->clear();
    for (const uint32_t rate : refresh_rates_mHz)
        choice->insert_item({format_refresh_rate(rate, " Hz"), static_cast<int>(rate)});
    if (!choice->select_id(kept)) choice->select_id(static_cast<int>(default_refresh_mHz));
    read_refresh_rate();
    update_total_resolution();
}

bool mosaic_ui::read_refresh_rate() {
    auto* choice = find_child<velg::combo>(mosaic_offset::refresh_rate, velg::type_id::combo);
    if (!KELM_ASSERT(choice, "refresh_rate_c")) return false;
    configured_mosaic_.refresh_rate_mHz = static_cast<uint32_t>(choice->get_current_id());
    return true;
}

void mosaic_ui::update_total_resolution() {
    auto* total = find_child<velg::label>(mosaic_offset::total_resolution, velg::type_id::label);
    if (!KELM_ASSERT(total, "total_resolution_l")) return;
    const basic_mosaic_data& layout = configured_mosaic_;
    // Widened to 64 bits before multiplying. A 2 x 2 grid of 3840 x 2160 at 60000 mHz reads "7680
    // x 4320 @ 60".
    total->set_label(std::to_string(uint64_t{layout.display_w} * layout.topo_cols) + " x " +
                     std::to_string(uint64_t{layout.display_h} * layout.topo_rows) + " @ " +
                     format_refresh_rate(layout.refresh_rate_mHz, ""));
}

bool mosaic_ui::update_relaunch_hints() {
    if (!control_) return false;
    velg::item* disable = get_item(child_id(mosaic_offset::disable), velg::type_id::button);
    velg::item* enable = get_item(child_id(mosaic_offset::enable), velg::type_id::button);
    // A change of a layout across several GPUs needs the program relaunched.
    const bool changing_current = current_mosaic_.enabled;
    // With a layout enabled the next step is to disable it, so the current one is judged and only
    // the disable button can get the star; otherwise the configured one is judged for the enable
    // button.
    relaunch_required_ = (changing_current ? current_mosaic_ : configured_mosaic_).spans_multiple_gpus(displays_);
    set_label_star(disable, changing_current && relaunch_required_);
    set_label_star(enable, !changing_current && relaunch_required_);
    return relaunch_required_;
}

// Builds the cell for one grid position: its pixel offset at the top left, and in the centre a
// combo to choose the display, followed by that display's data. The display must be a valid index
// into displays_, which rebuild_layout_grid tests beforehand.
velg::widget* mosaic_ui::make_cell(int column, int row, uint32_t display) {
    // Cells are numbered row by row: with 3 columns, row 1 and column 2 give 5. The cell, its
    // inner widget and its labels all carry the id made from this number, so cell_of finds the
    // same cell from any of them.
    const int k = row * static_cast<int>(configured_mosaic_.topo_cols) + column;
    const int cell_id = child_id(mosaic_offset::first_cell + k);
    const rgba_color hue = hue_color(display, static_cast<uint32_t>(displays_.size()), 1.0);
    const velg::rgba colour{hue.red * cell_brightness, hue.green * cell_brightness, hue.blue * cell_brightness, 1.0};
    auto* cell = passing_mouse(new velg::widget("", cell_id, true, false, true, {0, 0}));
    cell->set_layout_mode(velg::layout_vertical);
    cell->set_child_alignment(align_centre, align_centre);
    cell->set_draw_frame(true);
    cell->set_colors(colour, colour);
    cell->set_text_color({cell_brightness * (1 - hue.red), cell_brightness * (1 - hue.green),
                          cell_brightness * (1 - hue.blue), 1.0});

    auto* position = passing_mouse(new velg::label(
        "( " + std::to_string(uint64_t{static_cast<uint32_t>(column)} * configured_mosaic_.display_w) + " , " +
            std::to_string(uint64_t{static_cast<uint32_t>(row)} * configured_mosaic_.display_h) + " )",
        cell_id));
    position->set_placement(velg::placement_top_left);
    cell->insert_item(position);

    auto* inner = passing_mouse(new velg::widget("", cell_id, true, false, true, {0, 0}));
    inner->set_margin(0);
    inner->set_spacing(0);
    inner->set_layout_mode(velg::layout_vertical);
    inner->set_child_alignment(align_centre, align_centre);
    inner->set_placement(velg::placement_centre);
    auto* choice = new velg::combo("", child_id(mosaic_offset::cell_display));
    // The combos share one id, so the cell number travels as the string id, which
    // choose_cell_display parses.
    choice->set_str_id(std::to_string(k));
    choice->set_alignment(align_centre, align_centre);
    for (size_t d = 0; d < displays_.size(); ++d)
        choice->insert_item({"DISPLAY" + std::to_string(d), static_cast<int>(d)});
    choice->select_id(static_cast<int>(display));
    inner->insert_item(choice);
    const basic_display_data& shown = displays_[display];
    auto* info = passing_mouse(new velg::label("", cell_id));
    info->set_text_mode(2);
    info->set_alignment(align_centre, align_centre);
    info->set_size(info_width, info_height);
    info->set_label(string_format("GPU#%u Disp#%u,%u\n%u x %u", shown.gpu_idx, shown.display_idx, shown.monitor_idx,
                                  shown.w, shown.h));
    inner->insert_item(info);
    cell->insert_item(inner);
    return cell;
}

void mosaic_ui::rebuild_layout_grid() {
    auto* grid = find_child<velg::widget>(mosaic_offset::layout_grid, velg::type_id::widget);
    if (!grid) return;
    grid->lock_size();
    grid->clear(false);
    const std::vector<uint32_t>& order = configured_mosaic_.display_order;
    for (uint32_t row = 0; row < configured_mosaic_.topo_rows; ++row)
        for (uint32_t column = 0; column < configured_mosaic_.topo_cols; ++column) {
            const size_t k = size_t{row} * configured_mosaic_.topo_cols + column;
            // Display numbers past displays_ get no cell, which also guards the lookup in
            // make_cell. The break leaves only the current row.
            if (k >= order.size() || order[k] >= displays_.size()) break;
            grid->insert_item(make_cell(static_cast<int>(column), static_cast<int>(row), order[k]));
        }
    grid->unlock_size(true);
    update_display_idents();
}

void mosaic_ui::layout_children() {
    display_window::layout_children();
    // Runs after the base class has laid out the window, since the cells are measured from the
    // grid's width and height.
    size_layout_cells();
}

void mosaic_ui::size_layout_cells() {
    auto* grid = find_child<velg::widget>(mosaic_offset::layout_grid, velg::type_id::widget);
    // The grid's own update lays the window out again: once is enough.
    if (!grid || sizing_cells_) return;
    sizing_cells_ = true;
    grid->lock_size();
    const uint32_t columns = std::max(configured_mosaic_.topo_cols, 1u);
    const uint32_t rows = std::max(configured_mosaic_.topo_rows, 1u);
    // Space for one cell after both margins, one spacing per cell and 10 for a scroll bar. Size
    // 1000, margin 5, spacing 4 and 2 columns leave 1000 - 10 - 8 = 982, so 491 each. A vertical
    // bar takes from the width, a horizontal one from the height.
    const auto room = [&](int size, int scroll_bar, uint32_t count) {
        const int64_t free = int64_t{size} - 2 * int64_t{grid->get_margin()} -
                             int64_t{count} * grid->get_spacing() - (scroll_bar ? 10 : 0);
        return static_cast<int>(static_cast<uint32_t>(free) / count);
    };
    const int width = room(grid->get_width(), grid->is_v_scrolling(), columns);
    const int height = room(grid->get_height(), grid->is_h_scrolling(), rows);
    // The list is held as a copy because the loop takes each cell out of the grid; the second loop
    // puts them back in the same order.
    const std::vector<velg::item*> cells = grid->get_items();
    for (velg::item* cell : cells) {
        // Held at that size: a cell would otherwise shrink to its content when it is placed.
        cell->set_min_size(width, height);
        cell->set_max_size(width, height);
        cell->set_size(width, height);
        grid->remove_item(cell, false);
    }
    for (velg::item* cell : cells) grid->insert_item(cell);
    grid->unlock_size(true);
    // Placed anew at their new size, also when the grid's own size stayed.
    grid->layout_children();
    sizing_cells_ = false;
}

// Puts the chosen display into cell k and keeps each display in at most one cell. With the order
// 0, 1 and three displays, choosing 1 in cell 0 swaps to 1, 0, while choosing 2 there replaces the
// entry and gives 2, 1.
void mosaic_ui::choose_cell_display(const velg::event& e) {
    std::vector<uint32_t>& order = configured_mosaic_.display_order;
    size_t k = 0;
    const char* end = e.string_id.data() + e.string_id.size();
    const auto [stop, error] = std::from_chars(e.string_id.data(), end, k);
    if (error != std::errc() || stop != end || k >= order.size() || e.i_value < 0) return;
    const auto chosen = static_cast<uint32_t>(e.i_value);
    const auto found = std::find(order.begin(), order.end(), chosen);
    if (found == order.end()) {
        order[k] = chosen;
        // Needed only in this branch: a new display enters the layout and may sit on another GPU,
        // while a swap keeps the same set of displays.
        update_relaunch_hints();
    } else {
        std::swap(*found, order[k]);
    }
    rebuild_layout_grid();
}

// The cell index of a grid item, or -1 when the item is none of the grid's cells.
int mosaic_ui::cell_of(const velg::item* candidate) const {
    if (!candidate) return -1;
    const int64_t k = int64_t{candidate->get_id()} - get_id() - mosaic_offset::first_cell;
    return k >= 0 && k < static_cast<int64_t>(configured_mosaic_.display_order.size()) ? static_cast<int>(k) : -1;
}

// A press on a cell starts a drag unless one is active; a release goes to swap_dragged_cells,
// which takes the focused cell as the source, so the focus must stay there during the drag. The
// event goes on to the base class in either case.
bool mosaic_ui::mouse_event(const velg::mouse_info& info) {
    velg::velg_interface& ui = velg::velg_interface::instance();
    if (info.action == velg::mouse_press && cell_of(ui.get_focused_item()) >= 0 && !ui.is_drag_active()) {
        velg::drag_data drag;
        drag.type_id = get_id();
        drag.icon_skin_type = skin_drag_icon;
        ui.begin_drag(drag);
    } else if (info.action == velg::mouse_release) {
        swap_dragged_cells();
    }
    return display_window::mouse_event(info);
}

bool mosaic_ui::swap_dragged_cells() {
    velg::velg_interface& ui = velg::velg_interface::instance();
    velg::hit_test_options options;
    options.accept_all_buttons_only = true;
    const int source = cell_of(ui.get_focused_item());
    const int target = cell_of(ui.get_item_under_mouse(options));
    if (source < 0 || target < 0 || source == target) return false;
    std::swap(configured_mosaic_.display_order[static_cast<size_t>(source)],
              configured_mosaic_.display_order[static_cast<size_t>(target)]);
    rebuild_layout_grid();
    // The rebuild made new cells, so the item under the mouse is looked up again for the focus;
    // the window itself takes it when there is none.
    velg::item* under = ui.get_item_under_mouse(options);
    ui.set_focus(under ? under : this);
    return true;
}

}  // namespace kelm::system
