// The display commands a node carries out for any node (EDID override, Mosaic set and unset,
// identification, resurrect) and the callbacks through which the display windows list the
// systems, read what they announced and send them those commands. Nothing is answered: the
// outcome reaches the sender in the node's next announcement.

#include <sstream>

#include "kelm/log.h"
#include "kelm/main_thread_queue.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/string_utils.h"
#include "kelm/system/process_runner.h"
#include "kelm/system/system_folders.h"

namespace kelm::socket {
namespace {

using system::basic_displays_ident_data;
using system::basic_edid_data;
using system::basic_mosaic_data;

constexpr int32_t mosaic_window_offset = 3160;
// 256 blocks; as a byte list ("@00,ff,...") that is one argument of 96 KiB.
constexpr size_t max_peer_edid_size = 32768;

template <typename record_type>
record_type read_record(const std::string& value, void (*reader)(record_type&, std::istream&)) {
    record_type record;
    std::istringstream stream(value);
    reader(record, stream);
    return record;
}

template <typename record_type>
std::string write_record(const record_type& record, std::ostream& (*writer)(const record_type&, std::ostream&)) {
    std::ostringstream stream;
    writer(record, stream);
    return stream.str();
}

// Why a layout from a peer cannot be applied here; empty when it can. The grid must be filled
// from its order, hold no more cells than the node has displays and name only those displays,
// whichever branch then applies it.
std::string find_layout_problem(const basic_mosaic_data& layout, size_t display_count) {
    const uint64_t cells = uint64_t{layout.topo_rows} * layout.topo_cols;
    if (cells > layout.display_order.size())
        return string_format("its display order holds %zu entries for %u x %u displays", layout.display_order.size(),
                             layout.topo_cols, layout.topo_rows);
    if (cells > display_count)
        return string_format("%u x %u displays asked of %zu", layout.topo_cols, layout.topo_rows, display_count);
    for (size_t k = 0; k < cells; ++k)
        if (layout.display_order[k] >= display_count)
            return string_format("display index %u out of range (%zu displays)", layout.display_order[k],
                                 display_count);
    return {};
}

// Why an EDID from a peer may not reach the driver; empty when it may. No EDID at all asks to
// remove the override; anything else must be whole blocks under the EDID header, and no more
// than fits the elevated copy's command line as a byte list.
std::string find_edid_problem(const system::edid_info& edid) {
    if (edid.empty()) return {};
    if (!edid.check_header()) return string_format("%zu bytes that are no EDID", edid.size());
    if (edid.size() > max_peer_edid_size)
        return string_format("%zu bytes, at most %zu taken", edid.size(), max_peer_edid_size);
    return {};
}

// The layout with no more order entries than grid cells: the display control takes no more.
basic_mosaic_data trimmed_to_grid(basic_mosaic_data layout) {
    const uint64_t cells = uint64_t{layout.topo_rows} * layout.topo_cols;
    if (cells < layout.display_order.size()) layout.display_order.resize(cells);
    return layout;
}

// "-set-mosaic topo=2x1 res=1920x1080@60.000 order=0,1" and a line feed: the administrator
// command-file line of a trimmed layout.
std::string set_mosaic_command_text(const basic_mosaic_data& layout) {
    // The rate goes through single precision, as the option reads it back.
    const double hertz = static_cast<double>(static_cast<float>(layout.refresh_rate_mHz) / 1000.0f);
    return string_format("-set-mosaic topo=%ux%u res=%ux%u@%.3f order=", layout.topo_cols, layout.topo_rows,
                         layout.display_w, layout.display_h, hertz) +
           string_utils::join_numbers(layout.display_order) + "\n";
}

}  // namespace

void kestrix::install_display_callbacks() {
    system::mosaic_control& control = mosaic_control_;
    control.set_local_system_callback([this] {
        std::lock_guard lock(mutex_);
        return self_.name;
    });
    control.set_systems_callback([this] {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& [name, system] : systems_) names.push_back(name);
        return names;
    });
    control.set_remote_displays_callback([this](const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto system = systems_.find(name);
        return system == systems_.end() ? std::vector<system::basic_display_data>{} : system->second.displays;
    });
    control.set_remote_mosaic_callback([this](const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto system = systems_.find(name);
        return system == systems_.end() ? basic_mosaic_data{} : system->second.current_mosaic;
    });
    control.set_changed_callback([this] { copy_local_displays(); });
    control.set_remote_edid_callback([this](const std::string& name, const basic_edid_data& data) {
        send_display_command(name, command_edid, write_record(data, &system::write_basic_edid_data));
    });
    control.set_remote_set_mosaic_callback([this](const std::string& name, const basic_mosaic_data& layout) {
        send_display_command(name, command_set_mosaic, write_record(layout, &system::write_basic_mosaic_data));
    });
    control.set_remote_unset_mosaic_callback(
        [this](const std::string& name) { send_display_command(name, command_unset_mosaic, {}); });
    control.set_remote_identify_callback([this](const std::string& name, const basic_displays_ident_data& request) {
        std::lock_guard lock(mutex_);
        // The node's own overlays need no command.
        if (name == self_.name)
            identify_local_displays(request);
        else
            send_display_command(name, command_identify_displays,
                                 write_record(request, &system::write_basic_displays_ident_data));
    });
    control.set_remote_resurrect_callback(
        [this](const std::string& name) { send_display_command(name, command_resurrect_displays, {}); });
}

void kestrix::send_display_command(const std::string& name, int32_t type, const std::string& value) {
    std::lock_guard lock(mutex_);
    const auto system = systems_.find(name);
    if (system != systems_.end()) send_command_to_system(system->second, type, value, {});
}

void kestrix::identify_local_displays(const basic_displays_ident_data& request) {
    std::vector<system::ident_overlay*> overlays;
    for (const auto& overlay : ident_overlays_) overlays.push_back(overlay.get());
    mosaic_control_.identify_displays(overlays, request);
}

void kestrix::handle_edid_command(const std::string& value) {
    const basic_edid_data data = read_record(value, &system::read_basic_edid_data);
    log_warning << "Changing EDID - preparing an admin sub-process.";
    if (const std::string problem = find_edid_problem(data.edid); !problem.empty()) {
        log_error << "Refused to change EDID: " << problem << ".";
        return;
    }
    const std::string displays = string_utils::join_numbers(data.displays);
    system::run_command_options options;
    options.arguments = {system::get_executable_path()};
    if (data.edid.empty()) {
        log_info << "Trying to unload an EDID on displays " << displays;
        options.arguments.push_back("-unload-edid");
    } else {
        log_info << "Trying to load an EDID on displays " << displays;
        std::string bytes;
        if (!data.edid.to_text(bytes, ',')) {
            log_error << "Failed to convert EDID to string; aborting.";
            return;
        }
        options.arguments.insert(options.arguments.end(), {"-read-edid", "@" + bytes, "-load-edid"});
    }
    if (!displays.empty()) options.arguments.push_back(displays);
    // Not waited for: the elevated copy reports in its own log.
    options.run_as_administrator = true;
    if (get_process_runner().run_command(options))
        log_info << "EDID command succeeded.";
    else
        log_error << "EDID command failed.";
}

void kestrix::handle_set_mosaic_command(const std::string& value) {
    const basic_mosaic_data received = read_record(value, &system::read_basic_mosaic_data);
    const basic_mosaic_data layout = trimmed_to_grid(received);
    if (const std::string problem = find_layout_problem(received, self_.displays.size()); !problem.empty()) {
        log_error << "Refused to set mosaic: " << problem << ".";
    } else if (layout.spans_multiple_gpus(self_.displays)) {
        log_warning << "Setting mosaic requires relaunching.";
        // Returns only when the relaunch failed; the command then has no effect.
        relaunch_with_admin_commands(set_mosaic_command_text(layout));
    } else {
        log_info << "Setting mosaic without relaunching.";
        if (!mosaic_control_.set_mosaic(layout)) log_error << "Failed to set mosaic: " << value;
    }
    refresh_mosaic_window();
}

void kestrix::handle_unset_mosaic_command(const std::string&) {
    if (self_.current_mosaic.spans_multiple_gpus(self_.displays)) {
        log_warning << "Unsetting mosaic requires relaunching.";
        relaunch_with_admin_commands("-unset-mosaic\n");
    } else {
        log_info << "Unsetting mosaic without relaunching.";
        if (!mosaic_control_.unset_mosaic()) log_error << "Failed to unset mosaic.";
    }
    refresh_mosaic_window();
}

void kestrix::handle_identify_command(const std::string& value) {
    identify_local_displays(read_record(value, &system::read_basic_displays_ident_data));
}

void kestrix::handle_resurrect_command(const std::string&) {
    log_info << "Resurrecting all displays.";
    if (!mosaic_control_.resurrect_displays()) log_error << "Failed to resurrect all displays.";
    refresh_mosaic_window();
}

void kestrix::refresh_mosaic_window() {
    if (gui_id_ == invalid_id || !environment_.refresh_mosaic_window) return;
    // The window belongs to the GUI thread; the task holds no pointer into the agent.
    run_on_owner_thread(main_thread_queue::instance(),
                        [refresh = environment_.refresh_mosaic_window, id = gui_id_ + mosaic_window_offset] {
                            refresh(id);
                        });
}

}  // namespace kelm::socket
