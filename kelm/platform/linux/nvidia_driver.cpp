/*
 * Answers NVAPI-style driver calls from a JSON document that describes a simulated machine. A
 * query reads the document afresh through open_driver, or through open_board when it concerns a
 * sync board, and then fills its output parameters. A change goes through change_driver, which
 * edits a copy within the machine's modify step and supplies a log line. Either path can return a
 * failure injected for that call by name. Driver-settings sessions are the exception: they live in
 * process memory under sessions_mutex, so another process does not see them.
 */
#include "kelm/platform/nvidia_driver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "kelm/platform/linux/display_machine.h"

namespace kelm::platform {
namespace {

using namespace machine_detail;

// Opens the driver for a query. 0 when the query may run on `document`; otherwise the status to
// return: no driver (a machine file that cannot be read has none), or the failure injected for
// `call`.
nv_status open_driver(const char* call, json& document) {
    auto machine = simulated_machine::from_environment();
    if (!machine || machine->read(document)) return nv_library_not_found;
    // Tested before the injected status, so a machine without the driver answers
    // nv_library_not_found whatever failure is injected.
    if (!has_nvidia_driver(document)) return nv_library_not_found;
    return injected_status(document, call);
}

// A change of the driver's state, recorded in the call log as `call` with its status. The edit
// runs on a copy that replaces the document only when it succeeds.
nv_status change_driver(const char* name, const std::string& call, const std::function<nv_status(json&)>& edit) {
    auto machine = simulated_machine::from_environment();
    if (!machine || machine->check()) return nv_library_not_found;
    nv_status status = nv_error;
    const std::error_code error = machine->modify([&](json& document) {
        // The driver is looked up inside modify, so this decision and the edit work on the same
        // state of the document.
        status = has_nvidia_driver(document) ? injected_status(document, name) : nv_library_not_found;
        if (status == nv_ok) {
            json changed = document;
            status = edit(changed);
            if (status == nv_ok) document = std::move(changed);
        }
        // This text is the log line, for example "NvAPI_Mosaic_EnableCurrentTopo(1) = 0". A
        // refused edit produces one too, with its negative status, while the document stays as it
        // was.
        return call + " = " + std::to_string(status);
    });
    // An error of modify outranks the edit's own status: an edit that returned nv_ok is still
    // reported as nv_error when modify fails.
    return error ? nv_error : status;
}

// Both helpers return references, so the document has to outlive the result and must not be edited
// while it is in use. Code that changes the layout therefore takes its grids as copies first.
const json& nvidia_of(const json& document) { return object_member(document, "nvidia"); }
const json& gpus_of(const json& document) { return array_member(nvidia_of(document), "gpus"); }

// Driver-settings sessions of this process.
std::mutex sessions_mutex;
std::set<nv_drs_session> open_sessions;
// Incremented before use, so the first session is 1 and 0 can stand for no session, which
// check_session refuses as a bad argument.
std::atomic<nv_drs_session> last_session{0};
constexpr nv_drs_profile global_profile = 1;

// Tells a missing session (0, nv_invalid_argument) from one that was not opened here or is already
// destroyed (nv_invalid_handle). It takes sessions_mutex itself, and std::mutex is not recursive,
// so the caller must not hold that lock.
nv_status check_session(nv_drs_session session) {
    if (session == 0) return nv_invalid_argument;
    std::lock_guard lock(sessions_mutex);
    return open_sessions.contains(session) ? nv_ok : nv_invalid_handle;
}

// Display handles stand for display ids.
constexpr nv_display_handle display_handle_tag = 1ull << 32;

// A display counts as active when its adapter exists in the document and is attached. The order of
// nvidia_displays is kept, and nv_enum_nvidia_display_handle relies on it, since its index is a
// position in this list.
std::vector<nvidia_display> active_displays(const json& document) {
    std::vector<nvidia_display> active;
    for (const nvidia_display& display : nvidia_displays(document)) {
        const json* adapter = find_adapter(document, display.adapter);
        if (adapter && is_attached(*adapter)) active.push_back(display);
    }
    return active;
}

// "1920x1080@59.94" holds the setting when the sizes agree and the refresh does to the millihertz
// (to the hertz when the setting gives no millihertz).
bool mode_fits(const std::string& mode, const nv_mosaic_display_setting& setting) {
    unsigned width = 0;
    unsigned height = 0;
    double rate = 0;
    // All three numbers are required, so a mode without a refresh rate, such as "1920x1080", fits
    // no setting.
    if (std::sscanf(mode.c_str(), "%ux%u@%lf", &width, &height, &rate) != 3) return false;
    if (width != setting.width || height != setting.height) return false;
    // 59.94 becomes 59940 mHz, so an rrx1k of 59939 to 59941 fits; the margin of 1 absorbs
    // rounding. With rrx1k 0 the rate is rounded to 60 and compared with freq.
    const long mhz = std::lround(rate * 1000);
    if (setting.rrx1k != 0) return std::labs(mhz - static_cast<long>(setting.rrx1k)) <= 1;
    return std::lround(rate) == static_cast<long>(setting.freq);
}

uint32_t preset_flags(const json& flags_owner, const char* member) {
    return static_cast<uint32_t>(read_number(object_member(flags_owner, member)));
}

// Looks the display up by the numeric value of the key, not its text, so the spelling of an id in
// the document need not match hex_id. The result is a copy, and an empty object when the display
// has no preset.
json preset_display_flags(const json& validation, uint32_t display_id) {
    const json& displays = object_member(validation, "displays");
    if (displays.is_object())
        for (const auto& [key, value] : displays.items())
            if (read_number(json(key)) == display_id) return value;
    return json::object();
}

// Checks the shape only: 2 rows by 2 columns need exactly four display ids. Width and height must
// be set, and the refresh rate in at least one of its two forms. The product is taken in 64 bits
// because 65536 by 65536 would wrap to 0 in 32.
bool is_grid(const nv_mosaic_grid& grid) {
    const uint64_t cells = static_cast<uint64_t>(grid.rows) * grid.columns;  // never overflows
    const nv_mosaic_display_setting& setting = grid.display_settings;
    return cells != 0 && cells == grid.display_ids.size() && cells <= nv_mosaic_max_displays && setting.width != 0 &&
           setting.height != 0 && (setting.freq != 0 || setting.rrx1k != 0);
}

// Malformed requests fail the call itself, while problems of single displays are written as flags
// into the statuses and the call still returns nv_ok. A caller that wants to act on the grids
// therefore has to read the flags as well, as nv_mosaic_set_display_grids does.
nv_status validate_grids(const json& document, const std::vector<nv_mosaic_grid>& grids,
                         std::vector<nv_mosaic_topo_status>& statuses) {
    // Cleared before the checks, so a failed validation leaves no results of an earlier one
    // behind.
    statuses.clear();
    if (gpus_of(document).empty()) return nv_nvidia_device_not_found;
    if (grids.empty()) return nv_invalid_argument;
    // Shared by all grids, so a display id may occur once in the whole request, not just once per
    // grid. This pass finishes before any status is written.
    std::set<uint32_t> seen;
    for (const nv_mosaic_grid& grid : grids) {
        if (!is_grid(grid)) return nv_invalid_argument;
        for (const uint32_t id : grid.display_ids)
            if (!seen.insert(id).second) return nv_invalid_argument;
    }
    const json& validation = object_member(nvidia_of(document), "validation");
    for (const nv_mosaic_grid& grid : grids) {
        nv_mosaic_topo_status status;
        // The flags at the top level of "validation" are given to each grid; those under
        // "displays" belong to a single display.
        status.error_flags = preset_flags(validation, "errors");
        status.warning_flags = preset_flags(validation, "warnings");
        for (const uint32_t id : grid.display_ids) {
            const json preset = preset_display_flags(validation, id);
            // Preset flags are the starting value, and the problems found below are added with OR,
            // so neither hides the other.
            nv_mosaic_display_status entry{id, preset_flags(preset, "errors"), preset_flags(preset, "warnings")};
            const auto display = find_nvidia_display(document, id);
            if (!display) {
                // A display that is not in the document gets this flag alone, as there are no
                // modes to compare. A known display with an empty mode list is taken to accept the
                // requested setting.
                entry.error_flags |= nv_mosaic_problem_no_display_connected;
            } else if (!display->modes.empty() &&
                       std::none_of(display->modes.begin(), display->modes.end(),
                                    [&](const std::string& mode) { return mode_fits(mode, grid.display_settings); })) {
                entry.error_flags |= nv_mosaic_problem_no_common_timings;
            }
            status.displays.push_back(entry);
        }
        statuses.push_back(std::move(status));
    }
    return nv_ok;
}

// Text of a grid for the call log, for example "{rows 1, columns 2, 1920x1080, 32 bpp, 60 Hz,
// 59940 mHz, displays" followed by the ids, separated by commas, and the closing brace.
std::string grid_text(const nv_mosaic_grid& grid) {
    const nv_mosaic_display_setting& s = grid.display_settings;
    std::string text = "{rows " + std::to_string(grid.rows) + ", columns " + std::to_string(grid.columns) + ", " +
                       std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + std::to_string(s.bpp) +
                       " bpp, " + std::to_string(s.freq) + " Hz, " + std::to_string(s.rrx1k) + " mHz, displays";
    for (size_t i = 0; i < grid.display_ids.size(); ++i) text += (i ? "," : " ") + hex_id(grid.display_ids[i]);
    return text + "}";
}

// Every grid split into grids of one display, each keeping its grid's per-display setting.
std::vector<nv_mosaic_grid> split_grids(const std::vector<nv_mosaic_grid>& grids) {
    // A grid of 1 row and 3 columns at 1920x1080 becomes three grids of 1 by 1, each at 1920x1080.
    // Disabling a mosaic uses this to give each display its own desktop area again.
    std::vector<nv_mosaic_grid> singles;
    for (const nv_mosaic_grid& grid : grids)
        for (const uint32_t id : grid.display_ids) singles.push_back({1, 1, {id}, grid.display_settings});
    return singles;
}

bool holds_display(const std::vector<nv_mosaic_grid>& grids, uint32_t id) {
    return std::any_of(grids.begin(), grids.end(), [id](const nv_mosaic_grid& grid) {
        return std::find(grid.display_ids.begin(), grid.display_ids.end(), id) != grid.display_ids.end();
    });
}

// The output of `gpu` that `id` names: an output id (one bit) of the GPU, or a display id shown
// on one of its outputs. 0 when it names none.
uint32_t resolve_output(const json& document, size_t gpu, uint32_t id) {
    for (const json& output : array_member(gpus_of(document)[gpu], "outputs")) {
        const auto output_id = static_cast<uint32_t>(read_number(object_member(output, "id")));
        // A match by display id also returns the output's own id, so overrides are stored under
        // one key whichever id the caller used. The first matching output wins.
        if (output_id == id || read_number(object_member(output, "display_id")) == id) return output_id;
    }
    return 0;
}

// An EDID may arrive in several chunks, in ascending order. Offset 0 starts a new override and
// drops the bytes stored before; a later offset extends what is there; size 0 removes the
// override, and succeeds even if there was none. The caller has to make sure that edid.size does
// not exceed the data array.
nv_status store_edid_chunk(json& document, size_t gpu, uint32_t output, const nv_edid& edid) {
    json& overrides = make_array_member(make_object_member(document, "nvidia"), "edid_overrides");
    auto found = std::find_if(overrides.begin(), overrides.end(), [&](const json& item) {
        return read_number(object_member(item, "gpu")) == gpu && read_number(object_member(item, "output")) == output;
    });
    if (edid.size == 0) {
        if (found != overrides.end()) overrides.erase(found);
        return nv_ok;
    }
    std::vector<uint8_t> bytes;
    if (edid.offset != 0) {
        if (found != overrides.end()) bytes = read_hex_bytes(object_member(std::as_const(*found), "edid"));
        // With 100 bytes stored, a chunk at offset 128 would leave a gap of unknown bytes, so it
        // is refused.
        if (bytes.size() < edid.offset) return nv_invalid_argument;  // a later chunk without its start
    }
    // The override ends where this chunk ends. 128 bytes at offset 0 and then 128 at offset 128
    // make 256; sending the second chunk again over 384 stored bytes cuts them to 256.
    bytes.resize(static_cast<size_t>(edid.offset) + edid.size);
    std::copy_n(edid.data.begin(), edid.size, bytes.begin() + edid.offset);
    const json item = {{"gpu", gpu}, {"output", hex_id(output)}, {"edid", to_hex(bytes)}};
    if (found == overrides.end()) overrides.push_back(item);
    else *found = item;
    return nv_ok;
}

// Opens the driver for a query of one board; `found` is the board's entry of `document`.
nv_status open_board(const char* call, nv_gsync_handle handle, json& document, const json*& found) {
    // The document belongs to the caller because `found` points into it; it must stay alive and
    // unchanged as long as the board is read.
    if (const nv_status status = open_driver(call, document)) return status;
    const json& boards = array_member(nvidia_of(document), "gsync");
    for (size_t i = 0; i < boards.size(); ++i) {
        // A board without a "handle" gets one from its position: 0x10000 for the first, 0x20000
        // for the second. nv_gsync_enum_sync_devices uses the same formula, and both must change
        // together or listed handles would no longer be found here.
        if (read_number(object_member(boards[i], "handle"), 0x10000ull * (i + 1)) != handle) continue;
        found = &boards[i];
        return nv_ok;
    }
    return nv_invalid_handle;
}

// Accepts JSON true and false as 1 and 0 besides numbers, so a flag in the document can be written
// either way. Callers with a bool field compare the result with 0.
uint32_t number_member(const json& object, const char* name) {
    const json& value = object_member(object, name);
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return static_cast<uint32_t>(read_number(value));
}

}  // namespace

std::string nv_get_error_message(nv_status status) {
    static const std::map<nv_status, const char*> names = {
        {0, "NVAPI_OK"},
        {-1, "NVAPI_ERROR"},
        {-2, "NVAPI_LIBRARY_NOT_FOUND"},
        {-3, "NVAPI_NO_IMPLEMENTATION"},
        {-4, "NVAPI_API_NOT_INITIALIZED"},
        {-5, "NVAPI_INVALID_ARGUMENT"},
        {-6, "NVAPI_NVIDIA_DEVICE_NOT_FOUND"},
        {-7, "NVAPI_END_ENUMERATION"},
        {-8, "NVAPI_INVALID_HANDLE"},
        {-9, "NVAPI_INCOMPATIBLE_STRUCT_VERSION"},
        {-10, "NVAPI_HANDLE_INVALIDATED"},
        {-14, "NVAPI_INVALID_POINTER"},
        {-101, "NVAPI_EXPECTED_PHYSICAL_GPU_HANDLE"},
        {-104, "NVAPI_NOT_SUPPORTED"},
        {-108, "NVAPI_DEVICE_BUSY"},
        {-113, "NVAPI_NO_ACTIVE_SLI_TOPOLOGY"},
        {-124, "NVAPI_REQUIRES_REBOOT"},
        {-130, "NVAPI_OUT_OF_MEMORY"},
        {-137, "NVAPI_INVALID_USER_PRIVILEGE"},
        {-149, "NVAPI_TOPO_NOT_POSSIBLE"},
        {-150, "NVAPI_MODE_CHANGE_FAILED"},
        {-160, "NVAPI_SETTING_NOT_FOUND"},
    };
    const auto found = names.find(status);
    // A status outside the table reads like the general error, so callers get a printable name for
    // any value.
    return found == names.end() ? "NVAPI_ERROR" : found->second;
}

nv_status nv_initialize() {
    json document;
    if (const nv_status status = open_driver("NvAPI_Initialize", document)) return status;
    // A driver without GPUs is told apart from a missing driver, which open_driver has already
    // reported as nv_library_not_found.
    return gpus_of(document).empty() ? nv_nvidia_device_not_found : nv_ok;
}

nv_status nv_unload() {
    json document;
    return open_driver("NvAPI_Unload", document);
}

nv_status nv_enum_physical_gpus(std::vector<nv_gpu_handle>& gpus) {
    json document;
    if (const nv_status status = open_driver("NvAPI_EnumPhysicalGPUs", document)) return status;
    // GPUs beyond nv_max_physical_gpus are left out without an error. The caller's list is cleared
    // only after the checks, so it keeps its contents when the call fails.
    const size_t count = std::min<size_t>(gpus_of(document).size(), nv_max_physical_gpus);
    if (count == 0) return nv_nvidia_device_not_found;
    gpus.clear();
    for (size_t gpu = 0; gpu < count; ++gpu) gpus.push_back(gpu_handle(document, gpu));
    return nv_ok;
}

nv_status nv_drs_create_session(nv_drs_session& session) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DRS_CreateSession", document)) return status;
    // The atomic increment gives each thread its own number, so the lock is needed only for the
    // set.
    session = ++last_session;
    std::lock_guard lock(sessions_mutex);
    open_sessions.insert(session);
    return nv_ok;
}

nv_status nv_drs_destroy_session(nv_drs_session session) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DRS_DestroySession", document)) return status;
    // Has to finish before the lock below is taken, because check_session locks the same mutex. A
    // destroyed session gives nv_invalid_handle from then on.
    if (const nv_status status = check_session(session)) return status;
    std::lock_guard lock(sessions_mutex);
    open_sessions.erase(session);
    return nv_ok;
}

nv_status nv_drs_load_settings(nv_drs_session session) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DRS_LoadSettings", document)) return status;
    // Nothing is loaded into the session: nv_drs_get_setting reads the document at each call, so
    // it also sees settings changed after this one.
    return check_session(session);
}

nv_status nv_drs_get_current_global_profile(nv_drs_session session, nv_drs_profile& profile) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DRS_GetCurrentGlobalProfile", document)) return status;
    if (const nv_status status = check_session(session)) return status;
    profile = global_profile;
    return nv_ok;
}

nv_status nv_drs_get_setting(nv_drs_session session, nv_drs_profile profile, uint32_t setting_id, uint32_t& value) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DRS_GetSetting", document)) return status;
    if (const nv_status status = check_session(session)) return status;
    // The handle from nv_drs_get_current_global_profile is the only profile accepted, as the
    // document has one flat set of settings.
    if (profile != global_profile) return nv_invalid_handle;
    const json& settings = object_member(nvidia_of(document), "settings");
    if (settings.is_object()) {
        for (const auto& [key, setting] : settings.items()) {
            // Setting ids are object keys, hence strings, and are compared by their numeric value.
            // When none matches, `value` is left untouched.
            if (read_number(json(key)) != setting_id) continue;
            value = static_cast<uint32_t>(read_number(setting));
            return nv_ok;
        }
    }
    return nv_setting_not_found;
}

nv_status nv_gpu_get_thermal_settings(nv_gpu_handle gpu, std::vector<int32_t>& current_temperatures) {
    json document;
    if (const nv_status status = open_driver("NvAPI_GPU_GetThermalSettings", document)) return status;
    const auto index = gpu_index(document, gpu);
    if (!index) return nv_invalid_handle;
    // One entry per sensor, in the order of the document. A GPU with an empty sensor list gives
    // nv_ok and an empty result.
    current_temperatures.clear();
    for (const json& sensor : array_member(gpus_of(document)[*index], "temperatures"))
        current_temperatures.push_back(static_cast<int32_t>(static_cast<int64_t>(read_number(sensor))));
    return nv_ok;
}

nv_status nv_gpu_get_dynamic_pstates_info_ex(nv_gpu_handle gpu, std::array<nv_utilization, 8>& utilization) {
    json document;
    if (const nv_status status = open_driver("NvAPI_GPU_GetDynamicPstatesInfoEx", document)) return status;
    const auto index = gpu_index(document, gpu);
    if (!index) return nv_invalid_handle;
    // Resets all eight entries, so those without data do not keep old values. Only entry 0 can be
    // filled, and it stays unset when the GPU has no "load"; a load of 0 is still marked as
    // present.
    utilization = {};
    const json& load = object_member(gpus_of(document)[*index], "load");
    if (!load.is_null()) utilization[0] = {true, static_cast<uint32_t>(read_number(load))};
    return nv_ok;
}

nv_status nv_enum_nvidia_display_handle(uint32_t index, nv_display_handle& display) {
    json document;
    if (const nv_status status = open_driver("NvAPI_EnumNvidiaDisplayHandle", document)) return status;
    const std::vector<nvidia_display> active = active_displays(document);
    // Callers count the index up from 0 until this status ends the loop. Each call reads the
    // document again, so a display attached or detached in between shifts the positions.
    if (index >= active.size()) return nv_end_enumeration;
    // The tag sets bit 32 above the 32-bit id: display id 0x1234 gives the handle 0x100001234.
    display = display_handle_tag | active[index].display_id;
    return nv_ok;
}

nv_status nv_get_associated_nvidia_display_name(nv_display_handle display, std::string& name) {
    json document;
    if (const nv_status status = open_driver("NvAPI_GetAssociatedNvidiaDisplayName", document)) return status;
    // The upper half must be exactly the tag, so a bare display id passed as a handle is refused.
    // The lower half is then the id to look for.
    if ((display & ~0xFFFFFFFFull) != display_handle_tag) return nv_invalid_handle;
    for (const nvidia_display& active : active_displays(document)) {
        if (active.display_id != static_cast<uint32_t>(display)) continue;
        name = active.adapter;
        return nv_ok;
    }
    // Reached with a well-formed handle whose display is no longer active, for example because its
    // adapter was detached after the enumeration.
    return nv_invalid_handle;
}

nv_status nv_disp_get_display_id_by_display_name(const std::string& name, uint32_t& display_id) {
    json document;
    if (const nv_status status = open_driver("NvAPI_DISP_GetDisplayIdByDisplayName", document)) return status;
    for (const nvidia_display& active : active_displays(document)) {
        // If several active displays share the adapter, the first one in the document's order is
        // returned.
        if (!same_name(active.adapter, name)) continue;
        display_id = active.display_id;
        return nv_ok;
    }
    return nv_invalid_argument;
}

nv_status nv_sys_get_gpu_and_output_id_from_display_id(uint32_t display_id, nv_gpu_handle& gpu, uint32_t& output_id) {
    json document;
    if (const nv_status status = open_driver("NvAPI_SYS_GetGpuAndOutputIdFromDisplayId", document)) return status;
    // Searches the displays without asking whether the adapter is attached, unlike the lookups by
    // handle or name, which go through active_displays.
    const auto display = find_nvidia_display(document, display_id);
    if (!display) return nv_invalid_argument;
    gpu = gpu_handle(document, display->gpu);
    output_id = display->output_id;
    return nv_ok;
}

nv_status nv_mosaic_enum_display_grids(std::vector<nv_mosaic_grid>& grids) {
    json document;
    if (const nv_status status = open_driver("NvAPI_Mosaic_EnumDisplayGrids", document)) return status;
    if (gpus_of(document).empty()) return nv_nvidia_device_not_found;
    grids = current_grids(document);
    return nv_ok;
}

nv_status nv_mosaic_validate_display_grids(uint32_t, const std::vector<nv_mosaic_grid>& grids,
                                           std::vector<nv_mosaic_topo_status>& statuses) {
    json document;
    if (const nv_status status = open_driver("NvAPI_Mosaic_ValidateDisplayGrids", document)) return status;
    // nv_ok means only that the request was well formed; whether the grids can be shown is in the
    // flags of `statuses`. The first parameter is ignored.
    return validate_grids(document, grids, statuses);
}

nv_status nv_mosaic_set_display_grids(const std::vector<nv_mosaic_grid>& grids, uint32_t) {
    std::string call = "NvAPI_Mosaic_SetDisplayGrids(";
    // The text is built before the driver is opened, so the log line shows the whole request even
    // if it is refused.
    for (size_t i = 0; i < grids.size(); ++i) call += (i ? ", " : "") + grid_text(grids[i]);
    return change_driver("NvAPI_Mosaic_SetDisplayGrids", call + ")", [&](json& document) {
        std::vector<nv_mosaic_topo_status> statuses;
        if (const nv_status status = validate_grids(document, grids, statuses)) return status;
        // One error flag on any grid or display refuses the whole request, and change_driver then
        // discards the copy. Warnings do not stop it.
        for (const nv_mosaic_topo_status& status : statuses) {
            const bool display_fault = std::any_of(status.displays.begin(), status.displays.end(),
                                                   [](const nv_mosaic_display_status& d) { return d.error_flags != 0; });
            if (status.error_flags != 0 || display_fault) return nv_topo_not_possible;
        }
        lay_out_grids(document, grids);
        return nv_ok;
    });
}

nv_status nv_mosaic_get_current_topo(nv_mosaic_topo_brief& topo, nv_mosaic_display_setting& display_setting,
                                     int32_t& overlap_x, int32_t& overlap_y) {
    json document;
    if (const nv_status status = open_driver("NvAPI_Mosaic_GetCurrentTopo", document)) return status;
    if (gpus_of(document).empty()) return nv_nvidia_device_not_found;
    // "mosaic" holds the grids in force and "disabled_mosaic" those set aside by
    // nv_mosaic_enable_current_topo. A topology is possible when either has grids, but enabled
    // only with the first.
    const std::vector<nv_mosaic_grid> mosaic = read_grids(object_member(nvidia_of(document), "mosaic"));
    // Without a mosaic the setting comes from the first current grid, so the caller still learns a
    // resolution. It is default-constructed if there are no grids at all.
    const std::vector<nv_mosaic_grid> grids = mosaic.empty() ? current_grids(document) : mosaic;
    topo.enabled = !mosaic.empty();
    topo.is_possible = topo.enabled || !read_grids(object_member(nvidia_of(document), "disabled_mosaic")).empty();
    display_setting = grids.empty() ? nv_mosaic_display_setting() : grids.front().display_settings;
    overlap_x = overlap_y = 0;
    return nv_ok;
}

nv_status nv_mosaic_enable_current_topo(uint32_t enable) {
    const std::string call = "NvAPI_Mosaic_EnableCurrentTopo(" + std::to_string(enable) + ")";
    return change_driver("NvAPI_Mosaic_EnableCurrentTopo", call, [enable](json& document) {
        // Both lists are copies taken before lay_out_grids changes the document, so the old mosaic
        // can still be written back after the displays were split.
        const std::vector<nv_mosaic_grid> mosaic = read_grids(object_member(nvidia_of(document), "mosaic"));
        const std::vector<nv_mosaic_grid> kept = read_grids(object_member(nvidia_of(document), "disabled_mosaic"));
        if (enable == 0) {
            // Disabling twice is harmless: with no mosaic in force the call succeeds if one is set
            // aside, and fails only when there is none to speak of.
            if (mosaic.empty()) return kept.empty() ? nv_no_active_sli_topology : nv_ok;
            lay_out_grids(document, split_grids(current_grids(document)));
            // Remembers the grids so that a later enable can restore them. Without this entry that
            // call would end in nv_no_active_sli_topology.
            make_object_member(document, "nvidia")["disabled_mosaic"] = write_grids(mosaic);
            return nv_ok;
        }
        if (!mosaic.empty()) return nv_ok;
        if (kept.empty()) return nv_no_active_sli_topology;
        std::vector<nv_mosaic_grid> grids = kept;
        // Displays outside the restored mosaic keep their current grids. If the mosaic holds
        // displays 1, 2 and 3 and the desktop now has single grids for 1 to 4, only the grid of 4
        // is added. The first id decides for a whole grid, and reading it requires that no current
        // grid is empty.
        for (const nv_mosaic_grid& grid : current_grids(document))
            if (!holds_display(kept, grid.display_ids.front())) grids.push_back(grid);
        lay_out_grids(document, grids);
        // The mosaic is in force again, so the set-aside copy goes; otherwise the document would
        // hold it in both states.
        make_object_member(document, "nvidia").erase("disabled_mosaic");
        return nv_ok;
    });
}

nv_status nv_gpu_set_edid(nv_gpu_handle gpu, uint32_t output_or_display_id, const nv_edid& edid) {
    const std::string call = "NvAPI_GPU_SetEDID(gpu " + hex_id(static_cast<uint32_t>(gpu)) + ", id " +
                             hex_id(output_or_display_id) + ", offset " + std::to_string(edid.offset) + ", size " +
                             std::to_string(edid.size) + ")";
    return change_driver("NvAPI_GPU_SetEDID", call, [&](json& document) {
        // The arguments are checked inside the edit, so a call with a bad handle or size is logged
        // with its status as well.
        const auto index = gpu_index(document, gpu);
        if (!index) return nv_invalid_handle;
        // store_edid_chunk copies edid.size bytes out of the data array and depends on this limit.
        if (edid.size > nv_edid_data_size) return nv_invalid_argument;
        // An id of 0 is not looked up, because resolve_output uses 0 to say that nothing was
        // found.
        const uint32_t output = output_or_display_id ? resolve_output(document, *index, output_or_display_id) : 0;
        if (output == 0) return nv_invalid_argument;
        return store_edid_chunk(document, *index, output, edid);
    });
}

nv_status nv_gsync_enum_sync_devices(std::vector<nv_gsync_handle>& boards) {
    json document;
    if (const nv_status status = open_driver("NvAPI_GSync_EnumSyncDevices", document)) return status;
    const json& found = array_member(nvidia_of(document), "gsync");
    if (found.empty()) return nv_nvidia_device_not_found;
    boards.clear();
    // Boards past nv_max_gsync_devices are not listed. The handle falls back to one made from the
    // position, as in open_board.
    for (size_t i = 0; i < found.size() && i < nv_max_gsync_devices; ++i)
        boards.push_back(read_number(object_member(found[i], "handle"), 0x10000ull * (i + 1)));
    return nv_ok;
}

nv_status nv_gsync_get_control_parameters(nv_gsync_handle board, nv_gsync_control_params& params) {
    json document;
    const json* found = nullptr;
    if (const nv_status status = open_board("NvAPI_GSync_GetControlParameters", board, document, found)) return status;
    const json& control = object_member(*found, "control");
    // Starts from default values, and only after the board was found, so a failed call leaves the
    // caller's structure alone.
    params = {};
    params.polarity = number_member(control, "polarity");
    params.vmode = number_member(control, "vmode");
    params.interval = number_member(control, "interval");
    params.source = number_member(control, "source");
    params.interlace_mode = number_member(control, "interlace_mode") != 0;
    params.sync_source_is_output = number_member(control, "sync_source_is_output") != 0;
    params.sync_skew_pixels = number_member(control, "sync_skew_pixels");
    params.sync_skew_lines = number_member(control, "sync_skew_lines");
    params.startup_delay_pixels = number_member(control, "startup_delay_pixels");
    params.startup_delay_lines = number_member(control, "startup_delay_lines");
    return nv_ok;
}

nv_status nv_gsync_get_topology(nv_gsync_handle board, std::vector<nv_gsync_gpu>& gpus,
                                std::vector<nv_gsync_display>& displays) {
    json document;
    const json* found = nullptr;
    if (const nv_status status = open_board("NvAPI_GSync_GetTopology", board, document, found)) return status;
    gpus.clear();
    displays.clear();
    for (const json& gpu : array_member(*found, "gpus")) {
        const json& proxy = object_member(gpu, "proxy_gpu");
        // The document names GPUs by index, which is turned into the handle that callers use.
        // Index 0 is a real GPU, so a missing proxy is recognised by null and reported as handle
        // 0, not by its number.
        gpus.push_back({gpu_handle(document, read_number(object_member(gpu, "gpu"))), number_member(gpu, "connector"),
                        proxy.is_null() ? 0 : gpu_handle(document, read_number(proxy)), number_member(gpu, "synced") != 0});
    }
    for (const json& display : array_member(*found, "displays"))
        displays.push_back({number_member(display, "display_id"), number_member(display, "masterable") != 0,
                            number_member(display, "sync_state")});
    return nv_ok;
}

nv_status nv_gsync_get_status_parameters(nv_gsync_handle board, nv_gsync_status_params& params) {
    json document;
    const json* found = nullptr;
    if (const nv_status status = open_board("NvAPI_GSync_GetStatusParameters", board, document, found)) return status;
    const json& status = object_member(*found, "status");
    params = {};
    params.refresh_rate = number_member(status, "refresh_rate");
    params.house_sync_incoming = number_member(status, "house_sync_incoming");
    params.house_sync = number_member(status, "house_sync");
    const json& io = array_member(status, "rj45_io");
    const json& ethernet = array_member(status, "rj45_ethernet");
    // The structure has two places for each array. Further entries of the document are ignored,
    // and places without an entry read 0.
    for (size_t i = 0; i < 2; ++i) {
        params.rj45_io[i] = i < io.size() ? static_cast<uint32_t>(read_number(io[i])) : 0;
        params.rj45_ethernet[i] = i < ethernet.size() ? static_cast<uint32_t>(read_number(ethernet[i])) : 0;
    }
    return nv_ok;
}

}  // namespace kelm::platform
