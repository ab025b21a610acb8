#pragma once
// NVIDIA's driver interface (NVAPI) as the display code uses it: GPUs and their readings, driver
// settings, NVIDIA display ids, Mosaic display grids, EDID overrides and G-SYNC boards. Each call
// keeps the name and the status codes of its NVAPI function; records are plain structs holding the
// fields the system passes or reads (no version words: a typed record cannot be of the wrong size).
//
// The driver is the simulated machine named by KESTRIX_SIMULATED_MACHINE (its "nvidia" section).
// Without the variable, or without that section, no NVIDIA driver is installed: every call returns
// nv_library_not_found. Changes (grids, topology switch, EDID overrides) are written back under
// the machine's file lock and appended to its call log with their status. The Windows side of the
// same displays is display_devices.h; both read one document, so a change shows on both.
//
// Every call reads the machine anew (another process may have changed it) and may fail with the
// status injected for its NVAPI name (see tests/fixtures/machines/README.md).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelm::platform {

using nv_status = int32_t;

inline constexpr nv_status nv_ok = 0;
inline constexpr nv_status nv_error = -1;
inline constexpr nv_status nv_library_not_found = -2;
inline constexpr nv_status nv_api_not_initialized = -4;
inline constexpr nv_status nv_invalid_argument = -5;
inline constexpr nv_status nv_nvidia_device_not_found = -6;
inline constexpr nv_status nv_end_enumeration = -7;
inline constexpr nv_status nv_invalid_handle = -8;
inline constexpr nv_status nv_not_supported = -104;
inline constexpr nv_status nv_no_active_sli_topology = -113;
inline constexpr nv_status nv_topo_not_possible = -149;
inline constexpr nv_status nv_setting_not_found = -160;

// Opaque handles; 0 is null.
using nv_gpu_handle = uint64_t;
using nv_display_handle = uint64_t;
using nv_gsync_handle = uint64_t;
using nv_drs_session = uint64_t;
using nv_drs_profile = uint64_t;

inline constexpr uint32_t nv_max_physical_gpus = 64;
inline constexpr uint32_t nv_mosaic_max_displays = 64;
inline constexpr uint32_t nv_max_gsync_devices = 4;
inline constexpr uint32_t nv_edid_data_size = 256;

// NvAPI_GetErrorMessage: the status's NVAPI name, "NVAPI_INVALID_ARGUMENT" for one.
std::string nv_get_error_message(nv_status status);

// NvAPI_Initialize and NvAPI_Unload; the driver counts them, and calls work without them.
nv_status nv_initialize();
nv_status nv_unload();

// NvAPI_EnumPhysicalGPUs: at most nv_max_physical_gpus handles, in the driver's order.
nv_status nv_enum_physical_gpus(std::vector<nv_gpu_handle>& gpus);

// Driver settings (NvAPI_DRS_*). Sessions belong to this process.
nv_status nv_drs_create_session(nv_drs_session& session);
nv_status nv_drs_destroy_session(nv_drs_session session);
nv_status nv_drs_load_settings(nv_drs_session session);
nv_status nv_drs_get_current_global_profile(nv_drs_session session, nv_drs_profile& profile);
// A 32-bit setting of the profile; nv_setting_not_found when it holds none. `value` is written
// only on success.
nv_status nv_drs_get_setting(nv_drs_session session, nv_drs_profile profile, uint32_t setting_id, uint32_t& value);

// NvAPI_GPU_GetThermalSettings for every sensor (NVAPI_THERMAL_TARGET_ALL): each sensor's current
// temperature in degrees Celsius.
nv_status nv_gpu_get_thermal_settings(nv_gpu_handle gpu, std::vector<int32_t>& current_temperatures);

struct nv_utilization {
    bool present = false;
    uint32_t percentage = 0;
};
// NvAPI_GPU_GetDynamicPstatesInfoEx: utilisation per engine, entry 0 the graphics engine.
nv_status nv_gpu_get_dynamic_pstates_info_ex(nv_gpu_handle gpu, std::array<nv_utilization, 8>& utilization);

// NVIDIA displays (NvAPI_EnumNvidiaDisplayHandle and friends). Handles count the active displays
// from 0; past the last, nv_end_enumeration.
nv_status nv_enum_nvidia_display_handle(uint32_t index, nv_display_handle& display);
// The Windows adapter that shows the display, "\\.\DISPLAY1".
nv_status nv_get_associated_nvidia_display_name(nv_display_handle display, std::string& name);
// Matches the whole adapter name, "\\.\DISPLAY1" never "\\.\DISPLAY10" (case is ignored).
nv_status nv_disp_get_display_id_by_display_name(const std::string& name, uint32_t& display_id);
// The GPU and the output (a one-bit mask) of a display id.
nv_status nv_sys_get_gpu_and_output_id_from_display_id(uint32_t display_id, nv_gpu_handle& gpu, uint32_t& output_id);

// Mosaic display grids.
struct nv_mosaic_display_setting {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    uint32_t freq = 0;   // Hz
    uint32_t rrx1k = 0;  // millihertz; 0 lets freq alone choose the mode
    bool operator==(const nv_mosaic_display_setting&) const = default;
};

// One grid: rows x columns displays shown as one desktop surface; displays row by row.
struct nv_mosaic_grid {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<uint32_t> display_ids;
    nv_mosaic_display_setting display_settings;
    bool operator==(const nv_mosaic_grid&) const = default;
};

struct nv_mosaic_display_status {
    uint32_t display_id = 0;
    uint32_t error_flags = 0;    // NV_MOSAIC_DISPLAYCAPS_PROBLEM_*
    uint32_t warning_flags = 0;  // NV_MOSAIC_DISPLAYTOPO_WARNING_*
};

// Validation of one grid (NV_MOSAIC_DISPLAY_TOPO_STATUS): overall flags and one entry per display.
struct nv_mosaic_topo_status {
    uint32_t error_flags = 0;
    uint32_t warning_flags = 0;
    std::vector<nv_mosaic_display_status> displays;
};

inline constexpr uint32_t nv_mosaic_problem_no_common_timings = 0x004;
inline constexpr uint32_t nv_mosaic_problem_no_display_connected = 0x020;

// NvAPI_Mosaic_EnumDisplayGrids: every current grid, in the driver's order; a display outside a
// Mosaic is a grid of one row and one column.
nv_status nv_mosaic_enum_display_grids(std::vector<nv_mosaic_grid>& grids);
// NvAPI_Mosaic_ValidateDisplayGrids: one status per grid. nv_invalid_argument for grids that are
// no grid at all (no rows or columns, a display count other than rows x columns, more than
// nv_mosaic_max_displays, a display twice).
nv_status nv_mosaic_validate_display_grids(uint32_t set_topo_flags, const std::vector<nv_mosaic_grid>& grids,
                                           std::vector<nv_mosaic_topo_status>& statuses);
// NvAPI_Mosaic_SetDisplayGrids: the grids become the whole layout; displays in none of them are
// detached from the desktop. Grids that validation faults are refused (nv_topo_not_possible).
nv_status nv_mosaic_set_display_grids(const std::vector<nv_mosaic_grid>& grids, uint32_t set_topo_flags);

struct nv_mosaic_topo_brief {
    bool enabled = false;      // a grid of more than one display is in force
    bool is_possible = false;  // a Mosaic topology is known (in force or switched off)
};
// NvAPI_Mosaic_GetCurrentTopo: the current topology and the per-display setting of its Mosaic
// (of the first grid when none holds more than one display).
nv_status nv_mosaic_get_current_topo(nv_mosaic_topo_brief& topo, nv_mosaic_display_setting& display_setting,
                                     int32_t& overlap_x, int32_t& overlap_y);
// NvAPI_Mosaic_EnableCurrentTopo: 0 splits the Mosaic into single displays and keeps it; 1 brings
// the kept Mosaic back. nv_no_active_sli_topology when there is none to switch.
nv_status nv_mosaic_enable_current_topo(uint32_t enable);

// NV_EDID as NvAPI_GPU_SetEDID takes it.
struct nv_edid {
    std::array<uint8_t, nv_edid_data_size> data{};
    uint32_t size = 0;    // valid bytes of data; 0 removes the override
    uint32_t edid_id = 0;
    uint32_t offset = 0;  // position of data[0] within the whole EDID
};
// NvAPI_GPU_SetEDID on an output (a one-bit output id) or a display id of the GPU. A chunk at
// offset 0 starts the override, later chunks extend it.
nv_status nv_gpu_set_edid(nv_gpu_handle gpu, uint32_t output_or_display_id, const nv_edid& edid);

// G-SYNC boards.
struct nv_gsync_control_params {
    uint32_t polarity = 0;
    uint32_t vmode = 0;
    uint32_t interval = 0;
    uint32_t source = 0;  // 1: house sync (NVAPI_GSYNC_SYNC_SOURCE_HOUSESYNC)
    bool interlace_mode = false;
    bool sync_source_is_output = false;
    uint32_t sync_skew_pixels = 0;
    uint32_t sync_skew_lines = 0;
    uint32_t startup_delay_pixels = 0;
    uint32_t startup_delay_lines = 0;
};

struct nv_gsync_status_params {
    uint32_t refresh_rate = 0;  // in 1/10000 Hz
    std::array<uint32_t, 2> rj45_io{};
    std::array<uint32_t, 2> rj45_ethernet{};
    uint32_t house_sync_incoming = 0;  // in 1/10000 Hz
    uint32_t house_sync = 0;           // non-zero: a house-sync signal is connected
};

struct nv_gsync_gpu {
    nv_gpu_handle physical_gpu = 0;
    uint32_t connector = 0;
    nv_gpu_handle proxy_physical_gpu = 0;
    bool is_synced = false;
};

struct nv_gsync_display {
    uint32_t display_id = 0;
    bool is_masterable = false;
    uint32_t sync_state = 0;
};

// NvAPI_GSync_EnumSyncDevices: at most nv_max_gsync_devices boards; nv_nvidia_device_not_found
// when there is none.
nv_status nv_gsync_enum_sync_devices(std::vector<nv_gsync_handle>& boards);
nv_status nv_gsync_get_control_parameters(nv_gsync_handle board, nv_gsync_control_params& params);
// NvAPI_GSync_GetTopology: the GPUs and displays attached to the board.
nv_status nv_gsync_get_topology(nv_gsync_handle board, std::vector<nv_gsync_gpu>& gpus,
                                std::vector<nv_gsync_display>& displays);
nv_status nv_gsync_get_status_parameters(nv_gsync_handle board, nv_gsync_status_params& params);

}  // namespace kelm::platform
