#pragma once
// edid_ui: the "EDID" window. The operator picks systems and displays, sees the EDID of the
// first picked display (summary, identification fields and the CTA-861 video modes it
// announces), edits it in memory, reads and writes it as a file, and loads it onto (or removes
// it from) the picked displays of every picked system through the display controller's EDID
// callback. Construction and refresh steps are in edid_ui.cpp and edid_ui_refresh.cpp, the event
// handler and its actions in edid_ui_actions.cpp.
//
// Hosting: create it with the node's mosaic_control, insert it into its parent container (which
// owns it from then on), and hand it every velg event whose id it owns (owns_event_id, the ids
// W .. W + 100 of its id W) through handle_event. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/system/display/display_records.h"
#include "kelm/system/display_ui/display_window.h"

namespace kelm::system {

class edid_ui : public display_window {
public:
    // Ids of the window's children and answers, relative to its own id.
    enum offset : int {
        refresh_button = 1,
        read_file_button = 2,
        save_file_button = 3,
        machines_list = 4,
        displays_list = 5,
        selected_systems_label = 6,
        resolutions_panel = 7,
        resolution_box = 8,
        show_enabled_only_toggle = 9,
        select_all_button = 10,
        clear_all_button = 11,
        quick_resolution_toggle = 12,
        quick_refresh_toggle = 13,
        limit_button = 17,
        summary_label = 18,
        manufacturer_field = 19,
        product_name_field = 20,
        product_code_field = 21,
        serial_number_field = 22,
        qavify_button = 23,
        unload_button = 24,
        load_button = 25,
        unload_answer = 26,
        load_answer = 27,
        // The path chosen in the toolkit's own file dialog, opened where the desktop has no
        // file chooser.
        read_file_chosen = 28,
        save_file_chosen = 29,
    };

    // Builds the layout and fills the lists: the local system selected, all its displays
    // selected, no EDID shown yet.
    edid_ui(mosaic_control* control, const std::string& name, int id);

    // Dispatches on the id's offset; true for the offsets 1 to 29. Events of the window itself
    // change nothing.
    bool handle_event(const velg::event& e) override;

    // The machines list again, then the displays, the selected-systems line, the resolutions
    // and the summary, twice over.
    void refresh_all();

    const std::vector<std::string>& get_selected_system_names() const { return selected_systems_; }
    const std::vector<basic_display_data>& get_displays() const { return displays_; }
    const basic_edid_data& get_edid() const { return edid_; }

private:
    // A resolution check box that keeps the VIC it stands for: two VICs may share a label.
    class resolution_check_box;

    void build_layout();
    velg::widget* build_systems_column();
    velg::widget* build_params_panel();
    velg::widget* build_resolution_tools();
    velg::widget* build_infos_panel();
    velg::widget* build_controls_row();

    // Refresh steps (edid_ui_refresh.cpp).
    void fill_machines_list();
    void fetch_system_displays();
    void fill_displays_list();
    void select_display_edid();
    void update_selected_systems_label();
    void fill_resolutions();
    void apply_resolution_filter();
    void sync_quick_toggles();
    void update_edid_infos();
    void update_summary();
    void update_fields();
    std::vector<std::string> get_selected_systems();
    std::vector<uint32_t> get_selected_display_indices();
    std::vector<resolution_check_box*> resolution_boxes();

    // Actions (edid_ui_actions.cpp).
    // Through the desktop's file chooser, else through the toolkit's own dialog, whose answer
    // comes back as the event read_file_chosen or save_file_chosen.
    void read_edid_file();
    void save_edid_file();
    void load_edid_file(const std::string& path);
    void write_edid_file(const std::string& path);
    void ask_for_file(int answer_offset, int mode, const std::string& title, const std::string& confirm_caption);
    void set_resolutions_by_size(const std::string& text, bool value);
    void set_resolutions_by_refresh(const std::string& rate, bool value);
    std::vector<vic_timing> collect_selected_vics();
    void limit_resolutions();
    void edit_manufacturer(const std::string& text);
    void edit_product_name(const std::string& text);
    // Reads the hex text into the little-endian field of `size` bytes at `offset`.
    void edit_number_field(const std::string& text, size_t offset, size_t size);
    void qavify();
    // Then checksums and infos: the checksums repaired and the summary and fields shown again.
    void after_edit();
    // Asks for the answer `answer_offset` about the EDID action named by `action`.
    void ask_confirmation(const std::string& action, int answer_offset);
    // The EDID to load is valid; otherwise the operator is told and false returned.
    bool check_loadable_edid() const;
    void send_edid(const basic_edid_data& record) const;

    std::vector<std::string> selected_systems_;
    std::vector<basic_display_data> displays_;
    basic_edid_data edid_;
};

}  // namespace kelm::system
