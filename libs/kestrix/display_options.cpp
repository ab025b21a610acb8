// The options that list the machine's displays, save their EDIDs, load and remove EDID overrides
// and set the desktop scaling factor.

#include "libs/kestrix/display_options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/edid_report.h"
#include "kelm/system/display/mosaic_control.h"
#include "kelm/system/display/nvapi_wrapper.h"

namespace kestrix {
namespace {

using kelm::log_error;
using kelm::log_info;
using kelm::system::display_info;

option_outcome print_displays_option(command_context& context) {
    display_state& display = context.display;
    // The refreshed list stays in the walk's state, where a later "-use-edid 1" looks up its
    // index.
    display.refresh_displays();
    std::ostringstream report;
    display.displays.print(report);
    log_info << "\n" << report.str();
    return option_outcome::success;
}

option_outcome print_displays_edid_option(command_context& context) {
    display_state& display = context.display;
    display.refresh_displays();
    for (const display_info& info : display.displays.displays()) {
        // A fresh stream for each display, so that each report is logged on its own under its
        // display's name.
        std::ostringstream report;
        kelm::system::print_edid(info.edid, report);
        log_info << "\nEDID for " << info.name << " (" << info.get_name() << ")\n" << report.str();
    }
    return option_outcome::success;
}

// The label names the file, and part of it comes from the monitor (its friendly name or EDID
// product name): separators and control characters must not reach the path.
std::string edid_file_name(const display_info& info) {
    std::string name = info.get_name();
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
    // be negative and be replaced as control characters. A label "A/B" becomes "A_B.txt".
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '_');
    return name + ".txt";
}

bool save_display_edid(const display_info& info, const std::string& path) {
    // Only the generated name is cleaned; a path from the command line is used exactly as given.
    const std::string file = path.empty() ? edid_file_name(info) : path;
    log_info << "Saving EDID: " << file;
    if (!info.edid.save_file(file)) {
        log_error << "Failed to save EDID file: " << file;
        return false;
    }
    log_info << "EDID successfully saved to file: " << file;
    return true;
}

// A selector that is wholly an unsigned decimal number.
bool parse_display_number(const std::string& selector, size_t& number) {
    // from_chars accepts no sign or leading space, and the test for stop == end refuses trailing
    // text. "2" is therefore a number, while "2a", "-1" and a value too large for size_t are not,
    // and dump_edid_option then compares them with the display names.
    const char* end = selector.data() + selector.size();
    const auto [stop, error] = std::from_chars(selector.data(), end, number);
    return !selector.empty() && error == std::errc() && stop == end;
}

// Takes an optional selector and, only after one, an optional path. No selector or "all" saves
// every display under its generated name, a number picks one display by its place in the list, and
// other text is compared with the displays' names. The list is enumerated afresh first, so the
// number refers to the displays as they are now.
option_outcome dump_edid_option(command_context& context) {
    display_state& display = context.display;
    display.refresh_displays();
    std::string selector, path;
    if (context.take_optional_argument(selector)) context.take_optional_argument(path);
    const auto& displays = display.displays.displays();
    bool saved = true;
    size_t number = 0;
    if (selector.empty() || selector == "all") {
        // The save stands to the left of && so that it still runs after an earlier one has failed;
        // the other way round, the first failure would skip the remaining displays.
        for (const display_info& info : displays) saved = save_display_edid(info, {}) && saved;
    } else if (parse_display_number(selector, number)) {
        // Must come before the subscript below: with two displays, 0 and 1 pass and 2 is refused.
        if (number >= displays.size()) {
            log_error << "Invalid display index of " << number;
            log_error << "Valid range is [0, " << displays.size() << "]";
            return option_outcome::failed_continue;
        }
        saved = save_display_edid(displays[number], path);
    } else {
        for (const display_info& info : displays)
            if (info.name == selector) saved = save_display_edid(info, path) && saved;
    }
    return saved ? option_outcome::success : option_outcome::failed_continue;
}

// "-load-edid" and "-unload-edid": the record's display indices from the optional list.
kelm::system::basic_edid_data edid_record(command_context& context, kelm::system::edid_info edid, bool& listed,
                                          std::string& list) {
    // The EDID is received by value, so moving it into the record leaves the caller's active EDID
    // intact. The display list starts empty and stays so without an argument, which the callers
    // log as all displays; "0,2" fills it with 0 and 2.
    kelm::system::basic_edid_data record{std::move(edid), {}};
    listed = context.take_optional_argument(list);
    if (listed)
        for (const std::string& piece : kelm::string_utils::split(list, ','))
            record.displays.push_back(static_cast<uint32_t>(std::atoi(piece.c_str())));
    return record;
}

// An empty or broken EDID would remove or garble the overrides it is loaded onto.
bool has_valid_active_edid(const display_state& display) {
    // Asked by the options that write the active EDID to a display. Unloading does not ask, since
    // it sends an empty EDID on purpose.
    if (display.active_edid.is_valid()) return true;
    log_error << "The active EDID is empty or invalid";
    return false;
}

option_outcome load_edid_option(command_context& context) {
    display_state& display = context.display;
    bool listed = false;
    std::string list;
    // Built before the validity check so that the log line can name the displays even when the
    // load is then refused.
    const auto record = edid_record(context, display.active_edid, listed, list);
    log_info << (listed ? "Loading EDID to displays " + list : std::string("Loading EDID to all displays"));
    if (!has_valid_active_edid(display)) {
        log_error << "Failed to load EDID unto displays";
        // Stops the walk, so options after a failed load do not run as if the override were in
        // place; a failed unload lets them continue.
        return option_outcome::failed_stop;
    }
    if (!display.mosaic().set_edid(record)) {
        log_error << "Failed to load EDID unto displays";
        return option_outcome::failed_stop;
    }
    log_info << "EDID successfully loaded unto displays";
    return option_outcome::success;
}

option_outcome unload_edid_option(command_context& context) {
    bool listed = false;
    std::string list;
    // The empty EDID is what makes this a removal: the call to set_edid is the same one that loads
    // an override.
    const auto record = edid_record(context, {}, listed, list);
    log_info << (listed ? "Unloading EDID from displays " + list : std::string("Unloading EDID from all displays"));
    if (!context.display.mosaic().set_edid(record)) {
        log_error << "Failed to unload EDID from displays";
        return option_outcome::failed_continue;
    }
    log_info << "EDID successfully unloaded from displays";
    return option_outcome::success;
}

// "-set-edid" and "-unset-edid": the GPU index and the output number.
bool take_gpu_output(command_context& context, uint32_t& gpu, uint32_t& output) {
    std::string argument;
    if (!context.take_required_argument(argument)) {
        log_error << "Missing GPU index";
        return false;
    }
    // The same string is reused for the second argument, so the GPU index has to be converted
    // before the next take. If the output number is missing, gpu has already been written, but
    // both callers return without using it.
    gpu = static_cast<uint32_t>(std::atoi(argument.c_str()));
    if (!context.take_required_argument(argument)) {
        log_error << "Missing display index";
        return false;
    }
    output = static_cast<uint32_t>(std::atoi(argument.c_str()));
    return true;
}

option_outcome set_edid_option(command_context& context) {
    uint32_t gpu = 0, output = 0;
    if (!take_gpu_output(context, gpu, output)) return option_outcome::failed_stop;
    log_info << "Setting EDID Override GPU=" << gpu << " Display=" << output;
    const kelm::system::edid_info& edid = context.display.active_edid;
    // The order of the two conditions keeps an empty or invalid EDID from reaching the driver,
    // because || skips set_edid when the check fails. The pointer passed refers to the active
    // EDID's own bytes, which nothing changes during this call.
    if (!has_valid_active_edid(context.display) ||
        !kelm::gl::nvapi_wrapper::instance().set_edid(gpu, output, edid.bytes().data(), edid.size())) {
        log_error << "Failed to set EDID";
        return option_outcome::failed_continue;
    }
    log_info << "EDID successfully set";
    return option_outcome::success;
}

// Needs only the GPU index and the output number; the active EDID is neither read nor changed.
option_outcome unset_edid_option(command_context& context) {
    uint32_t gpu = 0, output = 0;
    if (!take_gpu_output(context, gpu, output)) return option_outcome::failed_stop;
    log_info << "Clearing EDID Override GPU=" << gpu << " Display=" << output;
    if (!kelm::gl::nvapi_wrapper::instance().unset_edid(gpu, output)) {
        log_error << "Failed to unset EDID";
        return option_outcome::failed_continue;
    }
    log_info << "EDID successfully unset";
    return option_outcome::success;
}

option_outcome set_scaling_factor_option(command_context& context) {
    std::string argument;
    if (!context.take_required_argument(argument)) {
        log_error << "Missing scaling factor argument";
        return option_outcome::failed_stop;
    }
    // atoi stops at the first character that is not a digit, so "150%" gives 150 and "1.5" gives
    // 1. The range is not checked here; a value that set_desktop_scaling refuses stops the walk.
    const int32_t value = std::atoi(argument.c_str());
    log_info << "Setting desktop scaling factor: " << value;
    if (!context.display.mosaic().set_desktop_scaling(value)) {
        log_error << "Failed to set desktop scaling factor";
        return option_outcome::failed_stop;
    }
    return option_outcome::success;
}

}  // namespace

option_entries display_options() {
    option_entries entries = {
        {"-print-displays", print_displays_option},
        {"-print-displays-edid", print_displays_edid_option},
        {"-dump-edid", dump_edid_option},
        {"-load-edid", load_edid_option},
        {"-unload-edid", unload_edid_option},
        {"-set-edid", set_edid_option},
        {"-unset-edid", unset_edid_option},
        {"-set-scaling-factor", set_scaling_factor_option},
    };
    // The groups are copied rather than moved, since the elements of an initializer list are
    // const. A new group has to be added here to become part of the display options.
    for (auto&& group : {edid_options(), mosaic_options()}) entries.insert(entries.end(), group.begin(), group.end());
    return entries;
}

}  // namespace kestrix
