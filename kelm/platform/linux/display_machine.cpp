/*
 * Reads and edits the JSON document that stands for a machine's displays. Small tolerant readers
 * turn an absent or mistyped member into a default, so the functions built on them follow nested
 * paths without checking each step. NVIDIA displays are collected afresh from the document at each
 * call and joined to adapters by name. A layout written by lay_out_grids comes back through
 * current_grids by way of the adapters' "attached" and "mode" members and the "mosaic" array, so a
 * change to one function must be matched in the other.
 */
#include "kelm/platform/linux/display_machine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace kelm::platform::machine_detail {
namespace {

// Static storage lets object_member hand out a reference even when nothing is found, and a further
// lookup in this null finds null again.
const json& null_json() {
    static const json value;
    return value;
}

const json& empty_array() {
    static const json value = json::array();
    return value;
}

nv_mosaic_display_setting mode_setting(const json& mode) {
    nv_mosaic_display_setting setting;
    setting.width = static_cast<uint32_t>(read_number(object_member(mode, "width")));
    setting.height = static_cast<uint32_t>(read_number(object_member(mode, "height")));
    setting.bpp = static_cast<uint32_t>(read_number(object_member(mode, "bits_per_pixel")));
    setting.freq = static_cast<uint32_t>(read_number(object_member(mode, "frequency")));
    // Without "frequency_mhz" the rate follows from the whole hertz: a "frequency" of 60 gives
    // 60000.
    setting.rrx1k = static_cast<uint32_t>(read_number(object_member(mode, "frequency_mhz"), setting.freq * 1000ull));
    return setting;
}

json adapter_mode(int64_t x, int64_t y, const nv_mosaic_display_setting& setting) {
    return {{"x", x},
            {"y", y},
            {"width", setting.width},
            {"height", setting.height},
            {"bits_per_pixel", setting.bpp},
            {"frequency", setting.freq},
            {"frequency_mhz", setting.rrx1k ? setting.rrx1k : setting.freq * 1000ull}};
}

}  // namespace

// A negative integer comes back wrapped, -1 as 2^64 - 1, and callers that expect a sign cast it
// back. A floating-point number is neither integer nor text and so gives the fallback.
uint64_t read_number(const json& value, uint64_t fallback) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) return static_cast<uint64_t>(value.get<int64_t>());
    if (!value.is_string()) return fallback;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty()) return fallback;
    size_t used = 0;
    try {
        // Base 0 lets the prefix decide: "0x10" reads as 16, "10" as ten, and a leading zero means
        // octal, so "010" reads as 8.
        const uint64_t number = std::stoull(text, &used, 0);
        // The whole text must be consumed: "12ab" stops after two of four characters and gives the
        // fallback.
        return used == text.size() ? number : fallback;
    } catch (const std::exception&) {  // not a number, or out of range
        return fallback;
    }
}

std::string hex_id(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

std::vector<uint8_t> read_hex_bytes(const json& value) {
    if (!value.is_string()) return {};
    std::string digits = value.get<std::string>();
    // The cast matters because isspace is undefined for negative char values.
    std::erase_if(digits, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    std::vector<uint8_t> bytes;
    if (!from_hex(digits, bytes)) return {};
    return bytes;
}

// The result refers into the document or to the shared null, so it must not be kept beyond a
// change to that member.
const json& object_member(const json& object, const char* name) {
    if (!object.is_object()) return null_json();
    const auto found = object.find(name);
    return found == object.end() ? null_json() : *found;
}

const json& array_member(const json& object, const char* name) {
    const json& found = object_member(object, name);
    return found.is_array() ? found : empty_array();
}

std::string text_member(const json& object, const char* name) {
    const json& found = object_member(object, name);
    return found.is_string() ? found.get<std::string>() : std::string();
}

// operator[] adds a missing member as null, which is then replaced; a value of another type is
// overwritten and lost. The outer value must be an object or null, since operator[] throws on
// other types.
json& make_object_member(json& object, const char* name) {
    json& found = object[name];
    if (!found.is_object()) found = json::object();
    return found;
}

json& make_array_member(json& object, const char* name) {
    json& found = object[name];
    if (!found.is_array()) found = json::array();
    return found;
}

int32_t injected_status(const json& document, const std::string& call) {
    const json& entry = object_member(object_member(document, "inject"), call.c_str());
    if (entry.is_number_integer()) return entry.get<int32_t>();
    if (!entry.is_object()) return 0;
    const uint64_t after = read_number(object_member(entry, "after"));
    // The parenthesis keeps a longer name with the same beginning from counting: "Set(" does not
    // match "SetAll(1)".
    const std::string prefix = call + "(";
    uint64_t recorded = 0;
    for (const json& action : array_member(document, "call_log"))
        if (action.is_string() && action.get_ref<const std::string&>().starts_with(prefix)) ++recorded;
    // With "after" at 2, a log holding none or one of these calls gives 0, and from two on the
    // status is returned. A caller that logs its call before asking has that call counted too.
    if (recorded < after) return 0;
    // The signed cast undoes the wrapping in read_number, so a status of -5 arrives as -5.
    return static_cast<int32_t>(static_cast<int64_t>(read_number(object_member(entry, "status"))));
}

const json* find_adapter(const json& document, const std::string& name) {
    for (const json& adapter : array_member(object_member(document, "display"), "adapters"))
        if (same_name(text_member(adapter, "name"), name)) return &adapter;
    return nullptr;
}

json* find_adapter(json& document, const std::string& name) {
    // Dropping const is valid because a match lies inside the caller's own mutable document, never
    // in the shared constants.
    return const_cast<json*>(find_adapter(static_cast<const json&>(document), name));
}

// Only an explicit false detaches; an adapter without the member counts as attached.
bool is_attached(const json& adapter) {
    const json& attached = object_member(adapter, "attached");
    return !attached.is_boolean() || attached.get<bool>();
}

bool has_nvidia_driver(const json& document) { return object_member(document, "nvidia").is_object(); }

std::vector<nvidia_display> nvidia_displays(const json& document) {
    std::vector<nvidia_display> displays;
    const json& gpus = array_member(object_member(document, "nvidia"), "gpus");
    for (size_t gpu = 0; gpu < gpus.size(); ++gpu) {
        for (const json& output : array_member(gpus[gpu], "outputs")) {
            nvidia_display display;
            // The position in "gpus" identifies the GPU, the same index that gpu_handle takes and
            // that EDID overrides name.
            display.gpu = gpu;
            display.output_id = static_cast<uint32_t>(read_number(object_member(output, "id")));
            display.display_id = static_cast<uint32_t>(read_number(object_member(output, "display_id")));
            display.adapter = text_member(output, "adapter");
            for (const json& mode : array_member(output, "modes"))
                if (mode.is_string()) display.modes.push_back(mode.get<std::string>());
            // An output whose display id is absent or zero is left out, so no later search can
            // match id 0.
            if (display.display_id != 0) displays.push_back(display);
        }
    }
    return displays;
}

std::optional<nvidia_display> find_nvidia_display(const json& document, uint32_t display_id) {
    for (const nvidia_display& display : nvidia_displays(document))
        if (display.display_id == display_id) return display;
    return std::nullopt;
}

nv_gpu_handle gpu_handle(const json& document, size_t gpu) {
    const json& gpus = array_member(object_member(document, "nvidia"), "gpus");
    if (gpu >= gpus.size()) return 0;
    // A GPU without its own handle gets one from its position: 0x1000 for the first, 0x2000 for
    // the second. Zero is returned for an index past the end.
    return read_number(object_member(gpus[gpu], "handle"), 0x1000ull * (gpu + 1));
}

// Comparing through gpu_handle makes the derived handles resolve as well as the listed ones.
std::optional<size_t> gpu_index(const json& document, nv_gpu_handle handle) {
    const size_t count = array_member(object_member(document, "nvidia"), "gpus").size();
    for (size_t gpu = 0; handle != 0 && gpu < count; ++gpu)
        if (gpu_handle(document, gpu) == handle) return gpu;
    return std::nullopt;
}

std::vector<nv_mosaic_grid> read_grids(const json& grids) {
    std::vector<nv_mosaic_grid> result;
    if (!grids.is_array()) return result;
    for (const json& entry : grids) {
        nv_mosaic_grid grid;
        grid.rows = static_cast<uint32_t>(read_number(object_member(entry, "rows")));
        grid.columns = static_cast<uint32_t>(read_number(object_member(entry, "columns")));
        for (const json& id : array_member(entry, "displays"))
            grid.display_ids.push_back(static_cast<uint32_t>(read_number(id)));
        grid.display_settings = mode_setting(entry);
        result.push_back(std::move(grid));
    }
    return result;
}

json write_grids(const std::vector<nv_mosaic_grid>& grids) {
    json result = json::array();
    for (const nv_mosaic_grid& grid : grids) {
        json ids = json::array();
        for (const uint32_t id : grid.display_ids) ids.push_back(hex_id(id));
        // Going through adapter_mode keeps the member names equal to those mode_setting reads; the
        // position is dropped because a grid entry has none.
        json entry = adapter_mode(0, 0, grid.display_settings);
        entry.erase("x");
        entry.erase("y");
        entry["rows"] = grid.rows;
        entry["columns"] = grid.columns;
        entry["displays"] = std::move(ids);
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<nv_mosaic_grid> current_grids(const json& document) {
    const std::vector<nv_mosaic_grid> mosaic = read_grids(object_member(object_member(document, "nvidia"), "mosaic"));
    std::vector<nv_mosaic_grid> grids;
    std::set<size_t> listed;
    for (const nvidia_display& display : nvidia_displays(document)) {
        const json* adapter = find_adapter(document, display.adapter);
        if (!adapter || !is_attached(*adapter)) continue;
        const auto in_mosaic = std::find_if(mosaic.begin(), mosaic.end(), [&](const nv_mosaic_grid& grid) {
            return std::find(grid.display_ids.begin(), grid.display_ids.end(), display.display_id) !=
                   grid.display_ids.end();
        });
        // With displays A and B in one Mosaic grid and C alone, A adds that grid, B finds it
        // already listed, and C adds a grid of one with its adapter's mode. A Mosaic grid whose
        // displays are all detached is not reported.
        if (in_mosaic == mosaic.end()) {
            grids.push_back({1, 1, {display.display_id}, mode_setting(object_member(*adapter, "mode"))});
        } else if (listed.insert(static_cast<size_t>(in_mosaic - mosaic.begin())).second) {
            grids.push_back(*in_mosaic);
        }
    }
    return grids;
}

void lay_out_grids(json& document, const std::vector<nv_mosaic_grid>& grids) {
    std::vector<nv_mosaic_grid> mosaic;
    std::set<uint32_t> placed;
    int64_t origin_x = 0;
    for (const nv_mosaic_grid& grid : grids) {
        if (grid.display_ids.size() > 1) mosaic.push_back(grid);
        const nv_mosaic_display_setting& setting = grid.display_settings;
        // The column test guards the remainder and division below against zero. An id that finds
        // no adapter still uses up its cell, so its neighbours keep their places.
        for (size_t k = 0; k < grid.display_ids.size() && grid.columns > 0; ++k) {
            const auto display = find_nvidia_display(document, grid.display_ids[k]);
            json* adapter = display ? find_adapter(document, display->adapter) : nullptr;
            if (!adapter) continue;
            // Cells fill row by row: in a first grid of two columns at 1920x1080, k = 3 lands at x
            // = 1920, y = 1080.
            const int64_t x = origin_x + static_cast<int64_t>(k % grid.columns) * setting.width;
            const int64_t y = static_cast<int64_t>(k / grid.columns) * setting.height;
            (*adapter)["attached"] = true;
            (*adapter)["mode"] = adapter_mode(x, y, setting);
            placed.insert(grid.display_ids[k]);
        }
        origin_x += static_cast<int64_t>(grid.columns) * setting.width;
    }
    // Detaching waits until every grid is placed, because a display missing from one grid may
    // belong to a later one.
    for (const nvidia_display& display : nvidia_displays(document)) {
        json* adapter = find_adapter(document, display.adapter);
        if (adapter && !placed.contains(display.display_id)) (*adapter)["attached"] = false;
    }
    // The old Mosaic is replaced whole, by an empty array if no grid has several displays. A
    // document without an "nvidia" object gains one here, which has_nvidia_driver then reports as
    // a driver.
    make_object_member(document, "nvidia")["mosaic"] = write_grids(mosaic);
}

std::vector<uint8_t> registry_edid(const json& document, const json& entry) {
    const std::vector<uint8_t> own = read_hex_bytes(object_member(entry, "edid"));
    const std::string driver = text_member(entry, "driver");
    // An empty text would be found in every monitor id below, so it has to leave first.
    if (driver.empty()) return own;
    for (const json& adapter : array_member(object_member(document, "display"), "adapters")) {
        for (const json& monitor : array_member(adapter, "monitors")) {
            if (text_member(monitor, "id").find(driver) == std::string::npos) continue;
            for (const nvidia_display& display : nvidia_displays(document)) {
                if (!same_name(display.adapter, text_member(adapter, "name"))) continue;
                // The first override with this GPU and output decides, even when its bytes read as
                // none. An absent "gpu" or "output" counts as 0.
                for (const json& item : array_member(object_member(document, "nvidia"), "edid_overrides"))
                    if (read_number(object_member(item, "gpu")) == display.gpu &&
                        read_number(object_member(item, "output")) == display.output_id)
                        return read_hex_bytes(object_member(item, "edid"));
            }
            return own;
        }
    }
    return own;
}

int32_t desktop_dpi(const json& document) {
    const json& dpi = object_member(object_member(document, "display"), "dpi");
    // A negative override works through unsigned wrap-around: 2 plus a wrapped -1 is 1, which
    // means 125 % and 120 dpi.
    const auto step = static_cast<int32_t>(read_number(object_member(dpi, "recommended_index")) +
                                           read_number(object_member(dpi, "override")));
    // Windows offers nothing below 100 %.
    const int32_t percent = step <= 0 ? 100 : step <= 6 ? 100 + 25 * step : 300 + 50 * (step - 7);
    // Step 6 is 250 % and gives 240, step 7 is 300 % and gives 288; every step divides evenly.
    return 96 * percent / 100;
}

}  // namespace kelm::platform::machine_detail
