#pragma once
// mosaic_ui: the Mosaic window. The operator picks systems of the installation in its machines
// list, composes a Mosaic layout from the displays of the last one picked (number of displays,
// columns x rows, resolution, refresh rate and which display sits in which grid cell, cells
// swapped by dragging) and enables, disables or resets it on every picked system, brings
// detached displays back or shows identification overlays on them. The local system is driven
// through the window's mosaic_control, every other one (and the local one for a layout across
// several GPUs) through the agent's callbacks in that object.
//
// Where it lives: the System Configuration dialog creates it with the id GUI base + 3160 in its
// "Mosaic" tab and hands it every event of ids W .. W + 100 (handle_event); the agent asks for
// refresh_systems after it carried out a display command. GUI thread only. The layout editor's
// steps are in mosaic_layout_editor.cpp, the actions in mosaic_ui_actions.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/system/display/display_records.h"
#include "kelm/system/display_ui/display_window.h"

namespace kelm::system {

// Children and events of the window, as offsets from its id.
namespace mosaic_offset {
inline constexpr int machines = 1;
inline constexpr int selected_systems = 2;
inline constexpr int num_displays = 3;
inline constexpr int topology = 4;
inline constexpr int resolution = 5;
inline constexpr int refresh_rate = 6;
inline constexpr int refresh = 7;
inline constexpr int total_resolution = 8;
inline constexpr int layout_grid = 9;
inline constexpr int cell_display = 10;
inline constexpr int reset_layout = 11;
inline constexpr int identify = 12;
inline constexpr int resurrect = 13;
inline constexpr int disable = 14;
inline constexpr int enable = 15;
inline constexpr int disable_answer = 16;
inline constexpr int enable_answer = 17;
inline constexpr int forced_disable = 18;
// Cell k of the grid and the items inside it that are no display choice: first_cell + k.
inline constexpr int first_cell = 36;
}  // namespace mosaic_offset

inline constexpr const char* enable_failure_text =
    "Failed to enable mosaic.\n\nMaybe your resolution/refresh rate is set too high for some display\n"
    "or some display has a resolution of 0,0, meaning they are disabled \nin the Display control panel."
    "                                                       ";
inline constexpr const char* disable_failure_text = "Failed to disable the mosaic.";
inline constexpr const char* relaunch_question =
    "The current configuration requires relaunching to apply.\n\nDo you want to relaunch the application now?";

// "59.94 Hz" from 59940 mHz and " Hz": whole hertz, then up to three decimals without a last zero.
std::string format_refresh_rate(uint32_t millihertz, const std::string& suffix);
// The topology entries for a number of displays: "c x r" with the id (r << 16) | c for c and r
// from 1 to 8 whose product is the number, c ascending, then r.
std::vector<velg::combo_item> topology_items(int display_count);
// The entry chosen first among those: 2 x 2 for 4, 3 x 2 for 6, 2 x 4 for 8, else the last (-1: none).
int default_topology_index(int display_count, int item_count);
// Adds a "*" to the label, or takes a final one away; nothing for a null item.
void set_label_star(velg::item* target, bool on);

// The agent's answers through the window's control; empty without control or callback.
std::string query_local_system_name(const mosaic_control* control);
std::vector<basic_display_data> query_system_displays(const mosaic_control* control, const std::string& name);
basic_mosaic_data query_system_mosaic(const mosaic_control* control, const std::string& name);

class mosaic_ui : public display_window {
public:
    mosaic_ui(mosaic_control* control, const std::string& name, int id);
    // Hides the identification overlays of every listed system.
    ~mosaic_ui() override;

    bool handle_event(const velg::event& e) override;
    // Lists the systems again and selects the local one.
    void refresh_systems() { fill_machines_list(); }

    // Ctrl+Alt+Shift+Backspace disables the Mosaic of the selected systems at once.
    bool key_event(int virtual_key, int& key_state) override;
    // A press on a grid cell starts dragging it; the release swaps it with the cell below.
    bool mouse_event(const velg::mouse_info& info) override;
    // The container's layout, then the grid's cells sized to share the grid.
    void layout_children() override;

    // The machines list.
    std::vector<std::string> get_all_systems() const;
    std::vector<std::string> get_selected_systems() const;
    std::vector<std::string> get_unselected_systems() const;
    void fill_machines_list();
    void update_selected_systems();
    void read_selected_system();

    // The layout editor.
    void fill_display_counts();
    void fill_topologies();
    void read_topology();
    void fill_resolutions();
    bool read_resolution();
    void fill_refresh_rates();
    bool read_refresh_rate();
    void update_total_resolution();
    void reset_display_order();
    bool update_relaunch_hints();
    void rebuild_layout_grid();
    void size_layout_cells();
    bool swap_dragged_cells();
    void choose_cell_display(const velg::event& e);

    // The actions; false without control or when a local change failed.
    bool enable_mosaic();
    bool disable_mosaic();
    bool resurrect_displays();
    void update_display_idents();
    void show_display_idents(bool show, const std::vector<std::string>& names);

    const std::string& get_selected_system() const { return selected_system_; }
    const std::vector<basic_display_data>& get_displays() const { return displays_; }
    const basic_mosaic_data& get_current_mosaic() const { return current_mosaic_; }
    const basic_mosaic_data& get_configured_mosaic() const { return configured_mosaic_; }
    bool is_relaunch_required() const { return relaunch_required_; }

private:
    const velg::list* machines_list() const;
    void build_layout();
    velg::widget* build_tools_bar();
    velg::widget* build_params_panel();
    velg::widget* build_layout_panel();
    velg::widget* build_controls_panel();
    velg::widget* make_cell(int column, int row, uint32_t display);
    // The grid cell an item belongs to, or -1.
    int cell_of(const velg::item* candidate) const;
    bool is_local_system(const std::string& name, const std::string& local) const;
    // Disable or Enable: asks first when the change needs a relaunch.
    void confirm_or_run(int answer_offset, bool enable);
    void run_and_report(bool enable);

    std::string selected_system_;
    std::vector<basic_display_data> displays_;
    basic_mosaic_data current_mosaic_;
    basic_mosaic_data configured_mosaic_;
    bool relaunch_required_ = false;
    bool sizing_cells_ = false;
};

}  // namespace kelm::system
