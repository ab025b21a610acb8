// The Mosaic options: switch the current topology on or off, set a layout, go back to single
// displays. They talk to the NVIDIA driver directly; "-set-mosaic" names displays by their
// position in the display list.

#include <charconv>
#include <cstdio>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/display/nvapi_wrapper.h"
#include "libs/kestrix/display_options.h"

namespace kestrix {
namespace {

using kelm::log_error;
using kelm::log_info;
using kelm::gl::nvapi_mosaic_info;
using kelm::string_utils::join_numbers;

// Shared by the two switch options; a refusal by the driver is logged and gives failed_continue,
// not failed_stop.
option_outcome switch_mosaic(bool enable) {
    if (!kelm::gl::nvapi_wrapper::instance().enable_mosaic(enable)) {
        log_error << (enable ? "Failed to enable mosaic" : "Failed to disable mosaic");
        return option_outcome::failed_continue;
    }
    log_info << (enable ? "Mosaic successfully enabled" : "Mosaic successfully disabled");
    return option_outcome::success;
}

option_outcome enable_mosaic_option(command_context&) { return switch_mosaic(true); }

option_outcome disable_mosaic_option(command_context&) { return switch_mosaic(false); }

// "res=WxH@R": the rate is single precision, so 59.94 gives 60 Hz and 59940 mHz.
bool parse_mosaic_resolution(const std::string& parameter, nvapi_mosaic_info& layout) {
    float rate = 0;
    // All three values are required: "res=1920x1080" yields two and is refused. Width and height
    // may already be overwritten by then, which does no harm because the caller gives up the whole
    // layout.
    if (std::sscanf(parameter.c_str(), "res=%ux%u@%f", &layout.width, &layout.height, &rate) < 3) return false;
    // A rate that does not fit the millihertz field (negative, NaN, huge) is no rate.
    if (!(rate >= 0.0f && rate < 4.0e6f)) return false;
    // Adding 0.999 before the cut lifts a fractional rate to the next whole one and leaves whole
    // rates alone: 29.97 becomes 30.969 and gives 30, 60 becomes 60.999 and gives 60.
    layout.refresh_rate = static_cast<uint32_t>(rate + 0.999f);
    // The bound of 4.0e6 above keeps this product below 4,000,000,000, which fits in 32 bits.
    layout.refresh_rate_mhz = static_cast<uint32_t>(rate * 1000.0f);
    return true;
}

// "order=1,0": each index becomes that display's NVIDIA id.
bool parse_mosaic_order(const std::string& parameter, const kelm::system::display_list& displays,
                        nvapi_mosaic_info& layout) {
    // Drops the six characters of "order=". The ids are appended in the order written, so the
    // list's order is the layout's order.
    for (const std::string& piece : kelm::string_utils::split(parameter.substr(6), ',')) {
        // Signed, so that "-1" still parses as a number and is then refused by the range test.
        int64_t index = -1;
        const char* end = piece.data() + piece.size();
        const auto [stop, error] = std::from_chars(piece.data(), end, index);
        // Text that is not wholly a number is refused like an index out of range.
        const bool is_number = !piece.empty() && error == std::errc() && stop == end;
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one. "1x" stops early and a number too large for 64 bits sets the error; both
        // are logged as the text typed.
        if (!is_number || index < 0 || static_cast<uint64_t>(index) >= displays.size()) {
            log_error << "Display index out of range: " << (is_number ? std::to_string(index) : piece) << " ("
                      << displays.size() << " displays)";
            return false;
        }
        layout.display_ids.push_back(displays[static_cast<size_t>(index)].nvidia_display_id);
    }
    return true;
}

// Reads one parameter into the layout; false with its ERROR logged.
bool parse_mosaic_parameter(const std::string& parameter, const kelm::system::display_list& displays,
                            nvapi_mosaic_info& layout, bool& ordered) {
    if (parameter.starts_with("topo=")) {
        if (std::sscanf(parameter.c_str(), "topo=%ux%u", &layout.columns, &layout.rows) >= 2) return true;
        log_error << "Error parsing topology: " << parameter;
        return false;
    }
    if (parameter.starts_with("res=")) {
        if (parse_mosaic_resolution(parameter, layout)) return true;
        log_error << "Error parsing resolution: " << parameter;
        return false;
    }
    if (parameter.starts_with("order=")) {
        // Tells set_mosaic_option() not to add its default display order to the ids read here.
        ordered = true;
        return parse_mosaic_order(parameter, displays, layout);
    }
    if (parameter.starts_with("bpp=")) {
        if (std::sscanf(parameter.c_str(), "bpp=%u", &layout.bpp) == 1) return true;
        log_error << "Error parsing resolution: " << parameter;
        return false;
    }
    log_error << "Unknown mosaic parameter: " << parameter;
    return false;
}

option_outcome set_mosaic_option(command_context& context) {
    display_state& display = context.display;
    // Comes first because the "order=" indices, the count check and the default order all use this
    // list.
    display.refresh_displays();
    nvapi_mosaic_info layout;
    // These values stand for whatever the parameters leave out: "topo=2x1" alone asks for two
    // displays side by side at 1920x1080, 60 Hz and 32 bpp.
    layout.width = 1920;
    layout.height = 1080;
    layout.refresh_rate = 60;
    layout.bpp = 32;
    layout.rows = 1;
    layout.columns = 1;
    bool ordered = false;
    std::string parameter;
    while (context.take_optional_argument(parameter))
        if (!parse_mosaic_parameter(parameter, display.displays, layout, ordered)) return option_outcome::failed_stop;

    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the check
    // below.
    const uint64_t count = uint64_t{layout.columns} * layout.rows;
    if (display.displays.size() < count) {
        log_error << "Topology uses more displays than available (" << layout.columns << " x " << layout.rows << " = "
                  << count << " > " << display.displays.size() << ")";
        return option_outcome::failed_stop;
    }
    // The default order is the display list's own: "topo=2x1" takes displays 0 and 1. The count
    // check above keeps these indices inside the list.
    if (!ordered)
        for (size_t i = 0; i < count; ++i) layout.display_ids.push_back(display.displays[i].nvidia_display_id);
    log_info << "topo=" << layout.columns << "x" << layout.rows << " res=" << layout.width << "x" << layout.height
             << "@" << layout.refresh_rate << " order=" << join_numbers(layout.display_ids) << " bpp=" << layout.bpp;
    // Parameter and count errors have all returned by now, so a mistyped command never gets as far
    // as setting a layout.
    if (!kelm::gl::nvapi_wrapper::instance().set_mosaic(layout, false)) {
        log_error << "Failed to set mosaic";
        return option_outcome::failed_continue;
    }
    log_info << "Mosaic successfully set";
    return option_outcome::success;
}

option_outcome unset_mosaic_option(command_context&) {
    if (!kelm::gl::nvapi_wrapper::instance().unset_mosaic()) {
        log_error << "Failed to unset mosaic";
        return option_outcome::failed_continue;
    }
    log_info << "Mosaic successfully unset";
    return option_outcome::success;
}

}  // namespace

// Pairs each option's name with its handler. The handlers share one signature, so those that take
// no parameters leave the context unnamed.
option_entries mosaic_options() {
    return {{"-enable-mosaic", enable_mosaic_option},
            {"-disable-mosaic", disable_mosaic_option},
            {"-set-mosaic", set_mosaic_option},
            {"-unset-mosaic", unset_mosaic_option}};
}

}  // namespace kestrix
