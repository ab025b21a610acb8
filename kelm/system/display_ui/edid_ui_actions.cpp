// The EDID window's event handler and its actions: files, the resolution tools, the edits of the
// identification fields, and loading or unloading the EDID on the picked displays of the picked
// systems.

#include <algorithm>
#include <cctype>

#include "kelm/gl/file_dialogs.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/standard_boxes.h"
#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/desktop_scaling.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display_ui/edid_ui.h"
#include "kelm/system/display_ui/edid_ui_fields.h"
#include "kelm/system/display_ui/edid_ui_resolution_box.h"
#include "kelm/system/system_folders.h"

namespace kelm::system {
namespace {

std::string to_upper(std::string text) {
    // The lambda takes an unsigned char because toupper is undefined for the negative values that
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The length test comes first, as text.size() - end.size() would wrap round for a text shorter
// than the ending.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A change travels down from its source: a system pick refetches the displays, refills their list
// and then the EDID shown; a display pick starts at that last step; a tick on a resolution only
// touches the filter and the quick toggles.
bool edid_ui::handle_event(const velg::event& e) {
    switch (e.id - get_id()) {
        case refresh_button:
            fetch_system_displays();
            refresh_all();
            select_display_edid();
            break;
        case read_file_button: read_edid_file(); break;
        case save_file_button: save_edid_file(); break;
        case machines_list:
            // The selection is stored first because fetch_system_displays reads selected_systems_,
            // not the list; fill_displays_list then needs the fetched displays_, and
            // select_display_edid needs the refilled list.
            selected_systems_ = get_selected_systems();
            // The line names the systems that Load and Unload will address.
            update_selected_systems_label();
            fetch_system_displays();
            fill_displays_list();
            select_display_edid();
            break;
        case displays_list: select_display_edid(); break;
        case selected_systems_label:
        case resolutions_panel:
        case summary_label: break;
        case resolution_box:
            apply_resolution_filter();
            sync_quick_toggles();
            break;
        case show_enabled_only_toggle: apply_resolution_filter(); break;
        case select_all_button:
        case clear_all_button:
            set_resolutions_by_size("", e.id - get_id() == select_all_button);
            apply_resolution_filter();
            sync_quick_toggles();
            break;
        // A quick toggle sets the boxes but leaves the other toggles as the operator put them.
        case quick_resolution_toggle:
            set_resolutions_by_size(e.event_name, e.b_value);
            apply_resolution_filter();
            break;
        case quick_refresh_toggle:
            set_resolutions_by_refresh(e.event_name, e.b_value);
            apply_resolution_filter();
            break;
        case limit_button: limit_resolutions(); break;
        case manufacturer_field: edit_manufacturer(e.s_value); break;
        case product_name_field: edit_product_name(e.s_value); break;
        case product_code_field: edit_number_field(e.s_value, edid_product_code_offset, 2); break;
        case serial_number_field: edit_number_field(e.s_value, edid_serial_number_offset, 4); break;
        case qavify_button: qavify(); break;
        case unload_button: ask_confirmation("unloading", unload_answer); break;
        case load_button:
            if (control_ && check_loadable_edid()) ask_confirmation("loading", load_answer);
            break;
        case unload_answer:
            // Unloading sends an empty EDID with the picked display indices. edid_ keeps its EDID,
            // so the window goes on showing the same one.
            if (e.b_value) send_edid({edid_info(), edid_.displays});
            break;
        case load_answer:
            // The answer arrives as a later event and edid_ may have changed since the question,
            // so the validity test is repeated.
            if (e.b_value && control_ && check_loadable_edid()) send_edid(edid_);
            break;
        case read_file_chosen:
            if (e.b_value) load_edid_file(e.s_value);
            break;
        case save_file_chosen:
            if (e.b_value) write_edid_file(e.s_value);
            break;
        // Offsets 14 to 16 have no case but lie in the window's range, so they return true without
        // any action; the window's own id and ids past save_file_chosen return false.
        default: return e.id > get_id() && e.id <= child_id(save_file_chosen);
    }
    return true;
}

void edid_ui::read_edid_file() {
    if (gl::has_native_file_dialogs())
        load_edid_file(gl::show_open_file_dialog({}, "", nullptr));
    else
        ask_for_file(read_file_chosen, velg::mode_open_file, "Read an EDID from file", "Read");
}

void edid_ui::save_edid_file() {
    if (gl::has_native_file_dialogs())
        write_edid_file(gl::show_save_file_dialog({}, "", nullptr));
    else
        ask_for_file(save_file_chosen, velg::mode_save_file, "Save the EDID to file", "Save");
}

void edid_ui::ask_for_file(int answer_offset, int mode, const std::string& title, const std::string& confirm_caption) {
    // The dialog gets a ready-made event whose id is the answer's offset in this window. The
    // answer is therefore handled in handle_event, which takes the path from s_value and acts only
    // when b_value is set.
    velg::event chosen(velg::type_id::button, child_id(answer_offset));
    chosen.event_type = velg::event_kind::action;  // a box sends only an event whose kind is set
    velg::show_velg_file_dialog(chosen, {}, get_current_directory(), mode, title, confirm_caption, false);
}

void edid_ui::load_edid_file(const std::string& path) {
    if (path.empty()) return;
    // The copy is taken before loading because load_file works on edid_.edid in place and may
    // leave it altered when it fails.
    const edid_info shown = edid_.edid;
    if (!edid_.edid.load_file(path)) {
        // What the loader left is no EDID: the one shown before stays.
        edid_.edid = shown;
        velg::show_information_box("Failed to load EDID file:\n" + path, false, false);
    }
    fill_resolutions();
    update_edid_infos();
}

void edid_ui::write_edid_file(const std::string& path) {
    if (path.empty()) return;
    if (!edid_.edid.save_file(path)) velg::show_information_box("Failed to save EDID file:\n" + path, false, false);
}

// A preset can stand for several sizes, and each is matched against the start of the box labels:
// "1920 x 1080" sets "1920 x 1080 @ 60" and "1920 x 1080 @ 50" alike. Neither the filter nor the
// toggles are updated here; the caller does that.
void edid_ui::set_resolutions_by_size(const std::string& text, bool value) {
    if (!find_child<velg::widget>(resolutions_panel, velg::type_id::widget)) return;
    for (const std::string& size : get_preset_resolutions(text))
        for (resolution_check_box* box : resolution_boxes())
            if (starts_with(box->get_label(), size)) box->set_ticked(value);
}

void edid_ui::set_resolutions_by_refresh(const std::string& rate, bool value) {
    if (!find_child<velg::widget>(resolutions_panel, velg::type_id::widget)) return;
    // The "@ " anchors the whole rate: "@ 20" does not match a label ending in "@ 120", which a
    // bare "20" would.
    const std::string suffix = "@ " + rate;
    for (resolution_check_box* box : resolution_boxes())
        if (ends_with(box->get_label(), suffix)) box->set_ticked(value);
}

std::vector<vic_timing> edid_ui::collect_selected_vics() {
    std::vector<vic_timing> kept;
    for (const resolution_check_box* box : resolution_boxes())
        if (box->is_checked()) kept.push_back(get_vic_timing(box->get_vic()));
    return kept;
}

void edid_ui::limit_resolutions() {
    // Only an EDID without a whole base block is refused; it stays as it was.
    if (!edid_.edid.limit_resolutions(collect_selected_vics())) {
        log_error << "Failed to limit resolutions.";
        velg::show_information_box("Failed to limit resolutions.", true, true);
    }
    // The boxes are kept instead of being refilled from the limited EDID, so an unticked mode can
    // still be ticked again unless the filter hides it.
    edid_.edid.fix_checksums();
    update_edid_infos();
    apply_resolution_filter();
    sync_quick_toggles();
}

void edid_ui::edit_manufacturer(const std::string& text) {
    // The id holds capitals only: a lower-case letter would not fit its five bits.
    edid_.edid.set_manufacturer_id(to_upper(text));
    after_edit();
}

void edid_ui::edit_product_name(const std::string& text) {
    edid_.edid.set_product_name(text);
    after_edit();
}

// Text without a leading hex digit writes nothing, yet after_edit still runs and puts the stored
// number back in the field. "1234" for the product code stores the bytes 34 12 and is then shown
// as 0x1234.
void edid_ui::edit_number_field(const std::string& text, size_t offset, size_t size) {
    if (const std::optional<uint32_t> value = parse_hex_number(text))
        write_edid_number(edid_.edid, offset, size, *value);
    after_edit();
}

void edid_ui::qavify() {
    edid_.edid.qavify();
    after_edit();
}

// Each field edit ends here. Changed bytes make a stored checksum stale, so it is repaired before
// update_edid_infos works out the OK or BAD word. The resolution boxes are left alone.
void edid_ui::after_edit() {
    edid_.edid.fix_checksums();
    update_edid_infos();
}

void edid_ui::ask_confirmation(const std::string& action, int answer_offset) {
    if (!control_) return;
    // Unloading takes the list's present selection; loading keeps the indices already stored in
    // edid_ by select_display_edid.
    if (answer_offset == unload_answer) edid_.displays = get_selected_display_indices();
    const std::string displays =
        edid_.displays.empty() ? "all" : string_utils::join_numbers(edid_.displays, ',');
    const std::string text = "EDID " + action + " requires launching a subprocess with admin privileges.\n\nmachines: " +
                             string_utils::join(selected_systems_, ",") + "\ndisplays: " + displays +
                             "\n\nAre you sure you want to proceed?";
    velg::confirm_event(child_id(answer_offset), "", text, 1, 0, "Yes", "Cancel", true);
}

bool edid_ui::check_loadable_edid() const {
    if (edid_.edid.is_valid()) return true;
    velg::show_information_box(
        "There is no valid EDID to load.\nSelect a display that reports one, or read an EDID from file.", true, true);
    return false;
}

void edid_ui::send_edid(const basic_edid_data& record) const {
    if (!control_) return;
    // Each picked system gets the same record, so the display indices, picked from the first
    // system's list, go to all of them.
    for (const std::string& system : selected_systems_) control_->remote_edid(system, record);
}

}  // namespace kelm::system
