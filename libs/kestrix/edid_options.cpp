// The EDID options: the active EDID is read from a file or a byte list, or taken from a display,
// then printed, edited and saved.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/edid_file.h"
#include "kelm/system/display/edid_report.h"
#include "kelm/system/display/vic_timing.h"
#include "libs/kestrix/display_options.h"

namespace kestrix {
namespace {

using kelm::log_error;
using kelm::log_info;
using kelm::system::vic_timing;

// Fills the active EDID that the later options print, edit, save or load. Each failure stops the
// walk, so those options do not go on to work with an EDID that was not read.
option_outcome read_edid_option(command_context& context) {
    display_state& display = context.display;
    std::string path;
    if (!context.take_required_argument(path)) {
        log_error << "Missing source path argument";
        return option_outcome::failed_stop;
    }
    // Recorded before any check, so it names the last source asked for, even when reading it
    // fails.
    display.source_path = path;
    // Has to precede the look at the first character, since front() on an empty string is
    // undefined.
    if (path.empty()) {
        log_error << "Received unexpected empty EDID path";
        return option_outcome::failed_stop;
    }
    // The "@" marks a comma-separated byte list and is cut off before parsing. A file whose own
    // name begins with "@" can be given as "./@name".
    if (path.front() == '@') {
        log_info << "Loading EDID from bytes";
        if (!kelm::system::parse_edid_text(display.active_edid, path.substr(1), ',')) {
            log_error << "Failed to load EDID from bytes";
            return option_outcome::failed_stop;
        }
        log_info << "EDID successfully loaded " << display.active_edid.size() << " bytes";
        return option_outcome::success;
    }
    log_info << "Loading EDID file: " << path;
    if (!display.active_edid.load_file(path)) {
        log_error << "Failed to load EDID file: " << path;
        return option_outcome::failed_stop;
    }
    log_info << "EDID successfully loaded: " << path;
    return option_outcome::success;
}

option_outcome save_edid_option(command_context& context) {
    display_state& display = context.display;
    std::string path;
    if (!context.take_required_argument(path)) {
        log_error << "Missing destination path argument";
        return option_outcome::failed_stop;
    }
    display.destination_path = path;
    log_info << "Saving EDID file: " << path;
    if (!display.active_edid.save_file(path)) {
        log_error << "Failed to save EDID file: " << path;
        // A failed save leaves the active EDID usable, so the walk goes on; only a missing
        // argument stops it.
        return option_outcome::failed_continue;
    }
    log_info << "EDID sucessfully saved to file: " << path;
    return option_outcome::success;
}

option_outcome use_edid_option(command_context& context) {
    display_state& display = context.display;
    std::string argument;
    if (!context.take_required_argument(argument)) {
        log_error << "Missing display index argument";
        return option_outcome::failed_stop;
    }
    // The list is used as the last enumerating option left it.
    const int index = std::atoi(argument.c_str());
    // With an empty list every index is refused, so an enumerating option such as
    // "-print-displays" must come earlier in the same walk. With three displays, 0 to 2 are
    // accepted. The sign is tested before the cast to the unsigned size.
    if (index < 0 || static_cast<size_t>(index) >= display.displays.size()) {
        log_error << "Invalid display index of " << index;
        log_error << "Valid range is [0, " << display.displays.size() << "]";
        return option_outcome::failed_stop;
    }
    display.active_edid = display.displays[static_cast<size_t>(index)].edid;
    log_info << "Using EDID of display " << index;
    return option_outcome::success;
}

option_outcome print_edid_option(command_context& context) {
    std::ostringstream report;
    kelm::system::print_edid(context.display.active_edid, report);
    log_info << "\n" << report.str();
    return option_outcome::success;
}

struct resolution {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The keys are lower case because parse_resolution lowers its text before the lookup: "FHD" and
// "fhd" find the same entry. "qhd" and "wqhd" are two names for one size.
const std::map<std::string, resolution>& resolution_names() {
    static const std::map<std::string, resolution> names = {
        {"sd", {720, 480}},     {"hd", {1280, 720}},   {"fhd", {1920, 1080}}, {"qhd", {2560, 1440}},
        {"wqhd", {2560, 1440}}, {"uhd", {3840, 2160}}, {"dci4k", {4096, 2160}},
    };
    return names;
}

bool is_table_vic(uint8_t vic) {
    // Refuses 0, the gap from 128 to 192 and everything from 220 up.
    return (vic >= 1 && vic <= 127) || (vic >= 193 && vic <= 219);
}

// "1920x1080@30", or a name with an optional rate ("fhd", "uhd@30"); the rate is 60 unless given.
// False with the ERROR logged for anything else and for a format that has no VIC.
bool parse_resolution(const std::string& piece, vic_timing& timing) {
    std::string text = kelm::string_utils::to_lower(piece);
    unsigned width = 0, height = 0, rate = 60;
    int consumed = -1;
    // %n stores how many characters were read and is not counted in the result, so 3 means that
    // all three numbers were found. Comparing it with the length refuses trailing text:
    // "1920x1080@30" reads 12 of 12 characters, while "1920x1080@30hz" reads 12 of 14 and falls
    // through to the names, where it is not found.
    if (std::sscanf(text.c_str(), "%ux%u@%u%n", &width, &height, &rate, &consumed) != 3 ||
        consumed != static_cast<int>(text.size())) {
        // The scan may have stored a rate before it was rejected, so the default is put back.
        rate = 60;
        if (const size_t at = text.find('@'); at != std::string::npos) {
            // For "uhd@30" the rate becomes 30 and the text is cut to "uhd", which gives
            // 3840x2160. A bare "1920x1080" also arrives here, having no rate to scan, and is
            // refused because it is not a name; sizes in figures need their rate.
            rate = static_cast<unsigned>(std::atoi(text.c_str() + at + 1));
            text.resize(at);
        }
        const auto found = resolution_names().find(text);
        if (found == resolution_names().end()) {
            log_error << "Unrecognized resolution specification: " << piece;
            return false;
        }
        width = found->second.width;
        height = found->second.height;
    }
    timing = kelm::system::find_vic(width, height, rate, false, false);
    if (!is_table_vic(timing.vic)) {
        log_error << "Rejected VIC for resolution " << width << "x" << height << "@" << rate;
        return false;
    }
    return true;
}

option_outcome limit_vic_option(command_context& context) {
    std::string list;
    if (!context.take_required_argument(list)) {
        log_error << "Missing resolution information";
        return option_outcome::failed_stop;
    }
    std::vector<vic_timing> timings;  // duplicates stay
    for (const std::string& piece : kelm::string_utils::split(list, ',')) {
        vic_timing timing;
        // Every piece is parsed before the EDID is touched, so one bad piece in "fhd,foo" leaves
        // the EDID unchanged.
        if (!parse_resolution(piece, timing)) return option_outcome::failed_stop;
        timings.push_back(timing);
    }
    log_info << timings.size() << " VICs:";
    for (const vic_timing& timing : timings) log_info << kelm::system::vic_timing_to_text(timing);
    if (!context.display.active_edid.limit_resolutions(timings)) {
        log_error << "Failed to limit EDID resolutions";
        return option_outcome::failed_stop;
    }
    log_info << "EDID successfully modified with limited resolution";
    return option_outcome::success;
}

option_outcome qavify_option(command_context& context) {
    // Works in place on the walk's active EDID; the result reaches a file or a display only
    // through a later option such as "-save-edid" or "-load-edid".
    if (!context.display.active_edid.qavify()) {
        log_error << "Failed to QAVify EDID";
        return option_outcome::failed_stop;
    }
    log_info << "EDID successfully QAVified";
    return option_outcome::success;
}

option_outcome fix_option(command_context& context) {
    if (!context.display.active_edid.fix_checksums()) {
        log_error << "Failed to recalculate EDID checksums";
        // Stopping keeps a following save or load from using an EDID whose checksums could not be
        // recalculated.
        return option_outcome::failed_stop;
    }
    log_info << "EDID checksums successfully recalculated";
    return option_outcome::success;
}

}  // namespace

// The short and long spellings are separate entries with the same handler, so a new alias needs
// only another row.
option_entries edid_options() {
    return {{"-re", read_edid_option},       {"-read-edid", read_edid_option}, {"-se", save_edid_option},
            {"-save-edid", save_edid_option}, {"-ue", use_edid_option},         {"-use-edid", use_edid_option},
            {"-pe", print_edid_option},       {"-print-edid", print_edid_option}, {"-limit-vic", limit_vic_option},
            {"-qavify", qavify_option},       {"-fix", fix_option}};
}

}  // namespace kestrix
