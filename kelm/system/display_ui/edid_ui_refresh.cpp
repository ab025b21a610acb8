// The EDID window's refresh steps: the lists, the selected-systems line, the resolution boxes,
// the quick toggles and the summary and fields of the EDID shown.

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <tuple>

#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/desktop_scaling.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/display_window_panels.h"
#include "kelm/system/display_ui/edid_ui.h"
#include "kelm/system/display_ui/edid_ui_fields.h"
#include "kelm/system/display_ui/edid_ui_resolution_box.h"

namespace kelm::system {
namespace {

constexpr int display_row_width = 130;
constexpr int resolution_box_width = 130;

std::string display_tooltip(const basic_display_data& display) {
    return string_format("DISPLAY%d\nMONITOR%d\nGPU#%d,%d\n%dx%d@%d,%d", display.display_idx, display.monitor_idx,
                         display.gpu_idx, display.gpu_out_idx, display.w, display.h, display.x, display.y);
}

// Largest first: width, then height, then rate, then VIC.
bool shows_before(const vic_timing& a, const vic_timing& b) {
    // Swapping to "greater than" on the whole tuple sorts downwards. The VIC comes last so that
    // modes with the same label keep a fixed order, which std::sort alone does not promise: 76
    // stands before 16.
    return std::tie(a.width, a.height, a.refresh, a.vic) > std::tie(b.width, b.height, b.refresh, b.vic);
}

// How many boxes of a size or rate text there are, and how many of them are checked.
struct box_count {
    int total = 0;
    int checked = 0;
};

}  // namespace

// Once the list is filled, the selection is read back from it and the displays are fetched for it.
// The displays list is not refilled here; the caller must go on with fill_displays_list and
// select_display_edid.
void edid_ui::fill_machines_list() {
    if (!control_) return;
    if (auto* machines_l = find_child<velg::list>(machines_list, velg::type_id::list); KELM_ASSERT(machines_l))
        fill_systems_list(*machines_l, control_->get_systems(), control_->get_local_system());
    selected_systems_ = get_selected_systems();
    fetch_system_displays();
}

void edid_ui::fetch_system_displays() {
    if (!control_) return;
    // Only the first picked system is asked for its displays; with none picked displays_ becomes
    // empty. Without a control the early return keeps the old displays_.
    displays_ = selected_systems_.empty() ? std::vector<basic_display_data>{}
                                          : control_->get_remote_displays(selected_systems_.front());
}

void edid_ui::fill_displays_list() {
    auto* displays_l = find_child<velg::list>(displays_list, velg::type_id::list);
    if (!KELM_ASSERT(displays_l)) return;
    displays_l->clear();
    for (const basic_display_data& display : displays_) {
        auto* row = new velg::list_item("DISPLAY" + std::to_string(display.display_idx),
                                        static_cast<int>(display.display_idx));
        row->set_tooltip(display_tooltip(display));
        row->set_min_size(display_row_width, 0);
        row->set_max_size(display_row_width, unbounded);
        displays_l->append_list_item(row);
    }
    // All visible rows start selected, but edid_ is not touched here: select_display_edid must run
    // next, or the EDID shown would belong to the former list.
    displays_l->select_all_visible();
}

// Takes the EDID afresh from displays_, so edits made in memory and an EDID read from file are
// dropped whenever the display selection changes or a refresh runs. With no display selected the
// EDID stays empty and the summary reads "No EDID".
void edid_ui::select_display_edid() {
    edid_.displays = get_selected_display_indices();
    edid_.edid = edid_info();
    if (!edid_.displays.empty()) {
        // The list's value is the display index, taken as a position in the reported list.
        const uint32_t first = edid_.displays.front();
        if (first < displays_.size())
            edid_.edid = displays_[first].edid;
        else
            KELM_ASSERT(false, "Selected an invalid display");
    }
    fill_resolutions();
    update_edid_infos();
}

void edid_ui::update_selected_systems_label() {
    if (auto* line = find_child<velg::label>(selected_systems_label, velg::type_id::label))
        show_selected_systems(*line, selected_systems_);
}

// Rebuilds one box per progressive mode of the EDID, in sorted order. The label format matters
// beyond display: sync_quick_toggles splits it at " @ ", and set_resolutions_by_size and
// set_resolutions_by_refresh match its two ends.
void edid_ui::fill_resolutions() {
    auto* res_w = find_child<velg::widget>(resolutions_panel, velg::type_id::widget);
    if (!KELM_ASSERT(res_w)) return;
    res_w->clear(true);
    std::vector<vic_timing> timings = edid_.edid.get_vics();
    std::sort(timings.begin(), timings.end(), shows_before);
    res_w->lock_size();
    for (const vic_timing& timing : timings) {
        // An interlaced mode gets no box, so collect_selected_vics cannot return it.
        if (timing.interlaced) continue;
        auto* box = new resolution_check_box(
            string_format("%u x %u @ %u", timing.width, timing.height, timing.refresh), child_id(resolution_box),
            timing.vic);
        box->set_min_size(resolution_box_width, 0);
        res_w->insert_item(box);
    }
    res_w->unlock_size(true);
    sync_quick_toggles();
}

void edid_ui::apply_resolution_filter() {
    auto* res_w = find_child<velg::widget>(resolutions_panel, velg::type_id::widget);
    auto* show_enabled_only_t = find_child<velg::toggle>(show_enabled_only_toggle, velg::type_id::toggle);
    if (!KELM_ASSERT(res_w && show_enabled_only_t)) return;
    const bool enabled_only = show_enabled_only_t->get_value();
    res_w->lock_size();
    // A ticked box is shown in either state of the toggle, an unticked one only while the toggle
    // is off.
    for (resolution_check_box* box : resolution_boxes()) box->set_visible(box->is_checked() || !enabled_only);
    res_w->unlock_size(true);
}

// Counts boxes and ticks per size and per rate, then derives each toggle from the counts. With
// 1920 x 1080 at 60 ticked under VICs 16 and 76 and at 50 unticked, the size counts 2 of 3 and the
// rate 60 counts 2 of 2, so the 60 toggle is on and the 50 toggle off.
void edid_ui::sync_quick_toggles() {
    std::map<std::string, box_count> counts;
    for (const resolution_check_box* box : resolution_boxes()) {
        const std::vector<std::string> parts = string_utils::split_at(box->get_label(), " @ ");
        if (!KELM_ASSERT(parts.size() == 2)) continue;
        for (const std::string& part : parts) {
            // Sizes and rates share one map without mixing, as a size text contains " x " and a
            // rate is a bare number.
            ++counts[part].total;
            if (box->is_checked()) ++counts[part].checked;
        }
    }
    for (velg::toggle* quick : find_children<velg::toggle>(quick_resolution_toggle, velg::type_id::toggle)) {
        const auto group = resolution_presets().find(quick->get_label());
        if (group == resolution_presets().end()) continue;
        bool present = false;
        bool all_checked = true;
        for (const std::string& size : group->second) {
            const box_count& count = counts[size];
            // A preset size that has no box does not hold the toggle back; only when all its sizes
            // are missing is the toggle disabled and off.
            if (count.total == 0) continue;
            present = true;
            all_checked = all_checked && count.checked == count.total;
        }
        quick->set_enabled(present);
        quick->set_value(present && all_checked);
    }
    for (velg::toggle* quick : find_children<velg::toggle>(quick_refresh_toggle, velg::type_id::toggle)) {
        const box_count& count = counts[quick->get_label()];
        quick->set_enabled(count.total > 0);
        quick->set_value(count.total > 0 && count.checked == count.total);
    }
}

void edid_ui::update_edid_infos() {
    update_summary();
    update_fields();
}

void edid_ui::update_summary() {
    auto* summary = find_child<velg::label>(summary_label, velg::type_id::label);
    if (!summary) return;
    if (edid_.edid.empty()) {
        // Nothing read yet is no EDID with a bad checksum.
        summary->set_label("No EDID");
        summary->set_tooltip("No EDID has been read yet.");
        return;
    }
    const edid_summary shown = summarise_edid(edid_.edid);
    summary->set_label(string_format("EDID v%s - %zuB - ChkSum %s", shown.version.c_str(), edid_.edid.size(),
                                     shown.checksum_word.c_str()));
    summary->set_tooltip(string_format("EDID version %s\nTotal size of %zu bytes\nChecksum is %s (0x%02X)",
                                       shown.version.c_str(), edid_.edid.size(), shown.checksum_word.c_str(),
                                       unsigned{shown.checksum_byte}));
}

// After an edit this replaces the typed text with what the bytes now hold, so "1f" in the serial
// number field comes back as 0x0000001F.
void edid_ui::update_fields() {
    const edid_info& edid = edid_.edid;
    const auto number_text = [&edid](const char* format, size_t offset, size_t size) {
        // A number the EDID is too short to hold gives an empty text, not a zero that could pass
        // for a stored value.
        const std::optional<uint32_t> value = read_edid_number(edid, offset, size);
        return value ? string_format(format, *value) : std::string();
    };
    const std::pair<int, std::string> shown[] = {
        {manufacturer_field, edid.get_manufacturer()},
        {product_code_field, number_text("0x%04X", edid_product_code_offset, 2)},
        {serial_number_field, number_text("0x%08X", edid_serial_number_offset, 4)},
        {product_name_field, edid.get_product_name()},
    };
    for (const auto& [offset, text] : shown) {
        auto* field = find_child<velg::label>(offset, velg::type_id::label);
        if (!field) continue;
        field->set_enabled(!edid.empty());
        field->set_label(text);
    }
}

std::vector<std::string> edid_ui::get_selected_systems() {
    auto* machines_l = find_child<velg::list>(machines_list, velg::type_id::list);
    return machines_l ? selected_labels(*machines_l) : std::vector<std::string>{};
}

std::vector<uint32_t> edid_ui::get_selected_display_indices() {
    std::vector<uint32_t> indices;
    if (auto* displays_l = find_child<velg::list>(displays_list, velg::type_id::list))
        for (const int32_t value : selected_values(*displays_l)) indices.push_back(static_cast<uint32_t>(value));
    return indices;
}

std::vector<edid_ui::resolution_check_box*> edid_ui::resolution_boxes() {
    // The boxes all carry the one id resolution_box and are told apart by their VIC. Another kind
    // of check box must not use that id, as the results are handled as resolution_check_box.
    return find_children<resolution_check_box>(resolution_box, velg::type_id::check_box);
}

}  // namespace kelm::system
