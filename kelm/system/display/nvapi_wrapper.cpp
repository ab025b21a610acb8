/*
 * Wraps the driver calls so that a failure becomes a log line and a status or false, not an
 * exception. The constructor opens the driver, fills the GPU list, reads one driver setting and
 * then starts a timer whose callback publishes temperature and load through atomics, so readers
 * need no lock. The Mosaic and EDID operations run on the caller's thread, straight against the
 * driver, and do not take the mutex. The EDID call by index depends on the GPU list; the Mosaic
 * calls keep no state here and ask the driver afresh each time.
 */
#include "kelm/system/display/nvapi_wrapper.h"

#include <algorithm>
#include <iostream>
#include <set>
#include <string>

#include "kelm/log.h"

namespace kelm::gl {
namespace {

using namespace platform;

const log_module nvapi_module{"nvapi"};

struct flag_text {
    uint32_t bit;
    const char* text;
};

// NV_MOSAIC_DISPLAYCAPS_PROBLEM_* bits, in the order they are reported.
constexpr flag_text mosaic_error_texts[] = {
    {0x001, "nvapi_wrapper::set_mosaic() - Display on invalid GPU."},
    {0x002, "nvapi_wrapper::set_mosaic() - Display on wrong connector."},
    {0x004, "nvapi_wrapper::set_mosaic() - No commong timings."},
    {0x008, "nvapi_wrapper::set_mosaic() - No EDID available."},
    {0x010, "nvapi_wrapper::set_mosaic() - Mismatched output type."},
    {0x020, "nvapi_wrapper::set_mosaic() - No display connected."},
    {0x040, "nvapi_wrapper::set_mosaic() - No GPU topology."},
    {0x080, "nvapi_wrapper::set_mosaic() - Not supported."},
    {0x100, "nvapi_wrapper::set_mosaic() - No SLI bridge."},
    {0x200, "nvapi_wrapper::set_mosaic() - ECC enabled."},
    {0x400, "nvapi_wrapper::set_mosaic() - GPU topology not supported."},
};

// NV_MOSAIC_DISPLAYTOPO_WARNING_* bits.
constexpr flag_text mosaic_warning_texts[] = {
    {0x1, "nvapi_wrapper::set_mosaic() - Sub-optimal display position."},
    {0x2, "nvapi_wrapper::set_mosaic() - Driver reload required."},
};

// Writes one entry for each set bit that the table knows, in table order; unknown bits produce
// nothing. Flags 0x009 give the texts for 0x001 and 0x008. The starter passed in decides the
// severity, and the table's length is deduced from the array.
template <typename starter_type, size_t count>
void log_flags(const starter_type& starter, const flag_text (&table)[count], uint32_t flags) {
    for (const flag_text& entry : table)
        if (flags & entry.bit) starter << nvapi_module << entry.text;
}

// Goes to the standard error stream instead of the log; get_mosaic reports its failures this way.
void write_failure(const char* what, nv_status status) {
    std::cerr << what << " failed: " << nv_get_error_message(status) << std::endl;
}

}  // namespace

nvapi_wrapper& nvapi_wrapper::instance() {
    // Made once, even when threads ask at the same time; destroyed with the other statics.
    static nvapi_wrapper wrapper;
    return wrapper;
}

// initialised_ becomes true only when both the driver and the settings session opened. The steps
// after that run either way, and their own driver calls report what fails.
nvapi_wrapper::nvapi_wrapper() {
    if (nv_initialize() != nv_ok) {
        log_error << nvapi_module << "nvapi_wrapper::nvapi_wrapper : NvAPI_Initialize failed.";
    } else if (nv_drs_create_session(session_) != nv_ok) {
        log_error << nvapi_module << "nvapi_wrapper::nvapi_wrapper : NvAPI_DRS_CreateSession failed.";
    } else {
        initialised_ = true;
    }
    refresh_gpu_handles();
    uint32_t triple_buffer = 0;
    // True only when the setting was read and equals 1; a setting missing from the profile
    // therefore counts as off.
    triple_buffering_ = get_dword_driver_setting(ogl_triple_buffer_id, triple_buffer) == nv_ok && triple_buffer == 1;

    // The queries run on the timer thread, only after a frame was presented, at most once a period.
    readings_timer_.callback_ = [this] {
        // Without a frame within the wait, the tick ends and the last readings stay in place.
        if (frame_signal_.wait(100)) update_gpu_readings();
    };
    readings_timer_.period_ = 1000;
    // Started last, once the callback is set and the GPU list is filled.
    readings_timer_.start_timer();
}

nvapi_wrapper::~nvapi_wrapper() {
    // Must come first. Members are destroyed in reverse order of declaration, so the frame signal
    // and the GPU list would go before the timer, while its thread could still be running the
    // callback.
    readings_timer_.stop_timer();
    if (nv_drs_destroy_session(session_) != nv_ok)
        log_warning << nvapi_module << "nvapi_wrapper::~nvapi_wrapper : NvAPI_DRS_DestroySession failed.";
    session_ = 0;
}

void nvapi_wrapper::log_failure(const char* what, nv_status status) {
    log_error << nvapi_module << what;
    log_error << nvapi_module << nv_get_error_message(status);
}

void nvapi_wrapper::refresh_gpu_handles() {
    std::lock_guard lock(mutex_);
    const nv_status status = nv_enum_physical_gpus(gpus_);
    if (status != nv_ok) {
        log_failure("nvapi_wrapper::refresh_gpu_handles() - NvAPI_EnumPhysicalGPUs() failed.", status);
        // An empty list makes later calls fail in a defined way: set_edid refuses every index and
        // the readings become -1.
        gpus_.clear();
        return;
    }
    log_info << nvapi_module << "nvapi_wrapper::refresh_gpu_handles() - Found " << gpus_.size() << " NVIDIA GPUs.";
}

// Loads the settings into the session on every call before it looks up the global profile, so a
// later call can see a value changed in between. A failing step logs two warnings, one naming the
// step and one with the driver's text.
nv_status nvapi_wrapper::get_dword_driver_setting(uint32_t setting_id, uint32_t& value) {
    nv_status status = nv_drs_load_settings(session_);
    if (status != nv_ok) {
        log_warning << nvapi_module << "nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_LoadSettings failed.";
        return report_status(status);
    }
    nv_drs_profile profile = 0;
    status = nv_drs_get_current_global_profile(session_, profile);
    if (status != nv_ok) {
        log_warning << nvapi_module
                    << "nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_GetCurrentGlobalProfile failed.";
        return report_status(status);
    }
    status = nv_drs_get_setting(session_, profile, setting_id, value);
    // A missing setting is an ordinary answer, so it goes back to the caller unlogged, and the
    // caller must still tell it from nv_ok.
    if (status == nv_ok || status == nv_setting_not_found) return status;
    log_warning << nvapi_module << "nvapi_wrapper::get_dword_driver_setting : NvAPI_DRS_GetSetting failed.";
    return report_status(status);
}

nv_status nvapi_wrapper::report_status(nv_status status) {
    if (status != nv_ok) log_warning << nvapi_module << "nvapi_wrapper - error : " << nv_get_error_message(status);
    return status;
}

// Takes the maximum over all GPUs in local variables and stores the results at the end, so readers
// never see a partial maximum. With sensors at 61 and 74 on one GPU and 58 on another, and loads
// of 35 and 80, it publishes 74 and 80. The two stores are separate, so a reader may briefly pair
// a new temperature with the old load.
void nvapi_wrapper::update_gpu_readings() {
    std::lock_guard lock(mutex_);
    int32_t temperature = -1;
    double load = -1;
    if (initialised_ && !gpus_.empty()) {
        // With at least one GPU the load starts from 0, so a failed load query reads as 0, while a
        // temperature nobody reported stays -1.
        load = 0;
        for (const nv_gpu_handle gpu : gpus_) {
            std::vector<int32_t> sensors;
            if (nv_gpu_get_thermal_settings(gpu, sensors) == nv_ok)
                for (const int32_t sensor : sensors) temperature = std::max(temperature, sensor);
            std::array<nv_utilization, 8> utilization{};
            // Only the first utilization entry counts towards the load; the other seven are
            // ignored.
            if (nv_gpu_get_dynamic_pstates_info_ex(gpu, utilization) == nv_ok)
                load = std::max(load, static_cast<double>(utilization[0].percentage));
        }
    }
    highest_temperature_ = temperature;
    highest_load_ = load;
}

// Describes only the first grid the driver lists. A display whose GPU cannot be looked up is still
// listed in display_ids and does not make the call fail.
bool nvapi_wrapper::get_mosaic(nvapi_mosaic_info& info) {
    std::vector<nv_mosaic_grid> grids;
    if (const nv_status status = nv_mosaic_enum_display_grids(grids)) {
        write_failure("NvAPI_Mosaic_EnumDisplayGrids()", status);
        return false;
    }
    // Reset only after the driver has answered. It also empties display_ids, which the loop below
    // appends to.
    info = nvapi_mosaic_info();
    if (grids.empty()) return true;

    const nv_mosaic_grid& grid = grids.front();
    info.has_grid = info.valid = true;
    info.multi_display = grid.display_ids.size() > 1;
    info.width = grid.display_settings.width;
    info.height = grid.display_settings.height;
    info.bpp = grid.display_settings.bpp;
    info.refresh_rate = grid.display_settings.freq;
    // Derived from the whole-number rate, so 60 gives 60000.
    info.refresh_rate_mhz = grid.display_settings.freq * 1000;
    info.rows = grid.rows;
    info.columns = grid.columns;
    // A set, so several displays on one GPU count once; multi_gpu needs two different handles from
    // successful lookups.
    std::set<nv_gpu_handle> gpus;
    for (const uint32_t id : grid.display_ids) {
        info.display_ids.push_back(id);
        nv_gpu_handle gpu = 0;
        uint32_t output = 0;
        if (const nv_status status = nv_sys_get_gpu_and_output_id_from_display_id(id, gpu, output))
            write_failure("NvAPI_SYS_GetGpuAndOutputIdFromDisplayId()", status);
        else
            gpus.insert(gpu);
    }
    info.multi_gpu = gpus.size() > 1;
    return true;
}

// Works in three stages: check the layout's size, let the driver validate the grid, then apply it.
// All findings are logged before the decision, so a refused layout shows its whole list of
// problems at once.
bool nvapi_wrapper::set_mosaic(const nvapi_mosaic_info& layout, bool force) {
    // A grid holds at most 64 displays, and every cell needs one; rows x columns in 64 bits
    // cannot overflow.
    const uint64_t cells = static_cast<uint64_t>(layout.rows) * layout.columns;
    if (layout.display_ids.size() > nv_mosaic_max_displays) {
        log_error << nvapi_module << "nvapi_wrapper::set_mosaic() - Layout names " << layout.display_ids.size()
                  << " displays, more than the " << nv_mosaic_max_displays << " of a grid.";
        return false;
    }
    // A 2 x 4 layout needs 8 ids and is refused with 7. As at most 64 ids get this far, a layout
    // of more than 64 cells, such as 9 x 8, always ends here too.
    if (layout.display_ids.size() < cells) {
        log_error << nvapi_module << "nvapi_wrapper::set_mosaic() - Layout of " << layout.rows << " x "
                  << layout.columns << " needs " << cells << " displays but names " << layout.display_ids.size()
                  << ".";
        return false;
    }

    const nv_mosaic_grid grid{layout.rows, layout.columns, layout.display_ids,
                              {layout.width, layout.height, layout.bpp, layout.refresh_rate, layout.refresh_rate_mhz}};
    std::vector<nv_mosaic_topo_status> statuses;
    nv_status status = nv_mosaic_validate_display_grids(0, {grid}, statuses);
    // An answer without any status counts as a failure, because front() below needs an element.
    if (status != nv_ok || statuses.empty()) {
        log_failure("nvapi_wrapper::set_mosaic() - NvAPI_Mosaic_ValidateDisplayGrids() failed.", status);
        return false;
    }

    // One grid was sent, so only the first status is read.
    const nv_mosaic_topo_status& result = statuses.front();
    bool errors_seen = result.error_flags != 0;
    bool warnings_seen = result.warning_flags != 0;
    // The grid's own error bits get just this line; the error texts are used for the per-display
    // bits below.
    if (errors_seen) log_error << nvapi_module << "nvapi_wrapper::set_mosaic() - Mosaic validation returned errors.";
    if (warnings_seen) {
        log_warning << nvapi_module << "nvapi_wrapper::set_mosaic() - Mosaic validation returned warnings:";
        log_flags(log_warning, mosaic_warning_texts, result.warning_flags);
    }
    for (size_t i = 0; i < result.displays.size(); ++i) {
        const nv_mosaic_display_status& display = result.displays[i];
        if (display.error_flags != 0) {
            log_error << nvapi_module << "nvapi_wrapper::set_mosaic() - Display #" << i << " reported errors:";
            log_flags(log_error, mosaic_error_texts, display.error_flags);
            // A problem on a single display is enough to refuse the layout, even when the grid's
            // own flags are 0.
            errors_seen = true;
        }
        if (display.warning_flags != 0) {
            log_warning << nvapi_module << "nvapi_wrapper::set_mosaic() - Display #" << i << " reported warnings:";
            log_flags(log_warning, mosaic_warning_texts, display.warning_flags);
            warnings_seen = true;
        }
    }
    if (warnings_seen)
        log_warning << nvapi_module << "nvapi_wrapper::set_mosaic() - Validation reported warnings (see above).";
    if (errors_seen) {
        log_warning << nvapi_module << "nvapi_wrapper::set_mosaic() - Validation reported errors (see above).";
        // Force overrides only the validation verdict; the driver can still reject the grid in the
        // call below.
        if (!force) return false;
        log_warning << nvapi_module << "nvapi_wrapper::set_mosaic() - Proceeding despite validation errors.";
    }

    status = nv_mosaic_set_display_grids({grid}, 0);
    if (status != nv_ok) {
        log_failure("nvapi_wrapper::set_mosaic() - NvAPI_Mosaic_SetDisplayGrids() failed.", status);
        return false;
    }
    return true;
}

// Replaces every grid by 1 x 1 grids, so one 2 x 2 grid becomes four. Both queries come first and
// the display setup is changed only by the final call, so a failed query leaves it as it was.
bool nvapi_wrapper::unset_mosaic() {
    nv_mosaic_topo_brief topo;
    nv_mosaic_display_setting setting;
    // The overlaps are fetched because the driver call returns them along with the mode; they are
    // not used.
    int32_t overlap_x = 0;
    int32_t overlap_y = 0;
    nv_status status = nv_mosaic_get_current_topo(topo, setting, overlap_x, overlap_y);
    if (status != nv_ok) {
        log_failure("nvapi_wrapper::unset_mosaic() - NvAPI_Mosaic_GetCurrentTopo() failed.", status);
        return false;
    }
    std::vector<nv_mosaic_grid> grids;
    status = nv_mosaic_enum_display_grids(grids);
    if (status != nv_ok) {
        log_failure("nvapi_wrapper::unset_mosaic() - NvAPI_Mosaic_EnumDisplayGrids() failed.", status);
        return false;
    }
    // Every display keeps the Mosaic's per-display mode as a desktop of its own.
    const nv_mosaic_display_setting single_setting{setting.width, setting.height, setting.bpp, setting.freq, 0};
    std::vector<nv_mosaic_grid> singles;
    for (const nv_mosaic_grid& grid : grids)
        for (const uint32_t id : grid.display_ids) singles.push_back({1, 1, {id}, single_setting});
    // All single grids go in one call, so the driver gets the complete new arrangement at once.
    status = nv_mosaic_set_display_grids(singles, 0);
    if (status != nv_ok) {
        log_failure("nvapi_wrapper::unset_mosaic() - NvAPI_Mosaic_SetDisplayGrids() failed.", status);
        return false;
    }
    return true;
}

// Switches the topology the driver already holds; no layout is read or passed here.
bool nvapi_wrapper::enable_mosaic(bool enable) {
    const nv_status status = nv_mosaic_enable_current_topo(enable ? 1 : 0);
    if (status == nv_ok) return true;
    log_failure("nvapi_wrapper::enable_mosaic() - NvAPI_Mosaic_EnableCurrentTopo() failed.", status);
    return false;
}

bool nvapi_wrapper::set_edid(uint32_t gpu_index, uint32_t output, const uint8_t* data, size_t length) {
    // Also refuses every index when the GPU list is empty.
    if (gpu_index >= gpus_.size()) {
        log_error << nvapi_module << "nvapi_wrapper::set_edid() - GPU index out of range.";
        return false;
    }
    // The copy below does not check bounds, and the record holds only nv_edid_data_size bytes.
    if (length > nv_edid_data_size) {
        log_error << nvapi_module << "nvapi_wrapper::set_edid() - EDID is too big.";
        return false;
    }
    // Null data is accepted only with length 0, where the copy below moves nothing and the record
    // goes out with size 0.
    if (!KELM_ASSERT(data || length == 0, "pass the EDID bytes, or length 0 to remove the override")) return false;
    nv_edid record;
    std::copy_n(data, length, record.data.begin());
    record.size = static_cast<uint32_t>(length);
    // The output number becomes a one-bit mask: 5 gives 0x20, and so does 37. The modulo keeps the
    // shift below 32, as a wider one is undefined for a 32-bit value.
    const nv_status status = nv_gpu_set_edid(gpus_[gpu_index], 1u << (output % 32), record);
    if (status == nv_ok) return true;
    log_failure("nvapi_wrapper::set_edid() - NvAPI_GPU_SetEDID() failed.", status);
    return false;
}

// Takes the GPU handle and the id as they are, without the list lookup or the bit mask of the
// overload above.
bool nvapi_wrapper::set_edid(nv_gpu_handle gpu, uint32_t id, const uint8_t* data, size_t length) {
    if (!KELM_ASSERT(data || length == 0, "pass the EDID bytes, or length 0 to remove the override")) return false;
    nv_edid record;
    nv_status status = nv_ok;
    // The loop does not run for length 0, so the empty record that removes the override is sent
    // here.
    if (length == 0) status = nv_gpu_set_edid(gpu, id, record);
    // Each chunk says where it belongs; the data buffer is not cleared between chunks.
    for (size_t offset = 0; offset < length && status == nv_ok; offset += nv_edid_data_size) {
        const size_t chunk = std::min<size_t>(nv_edid_data_size, length - offset);
        std::copy_n(data + offset, chunk, record.data.begin());
        // In a short last chunk the bytes beyond this size are left over from the chunk before, so
        // the size has to be set each time.
        record.size = static_cast<uint32_t>(chunk);
        record.offset = static_cast<uint32_t>(offset);
        status = nv_gpu_set_edid(gpu, id, record);
    }
    if (status == nv_ok) return true;
    log_failure("nvapi_wrapper::set_edid() - NvAPI_GPU_SetEDID() failed.", status);
    return false;
}

// The uint32_t index selects the overload that looks the GPU up in the list; null data with length
// 0 is its request for removal.
bool nvapi_wrapper::unset_edid(uint32_t gpu_index, uint32_t output) { return set_edid(gpu_index, output, nullptr, 0); }

}  // namespace kelm::gl
