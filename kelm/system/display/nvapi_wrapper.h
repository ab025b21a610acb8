#pragma once
// nvapi_wrapper: the process's gateway to NVIDIA's driver interface (kelm/platform/nvidia_driver.h).
// It opens the driver and a driver-settings session once, keeps the physical GPU list, reads
// driver settings, reports driver failures in one log form (module "nvapi"), keeps the highest
// GPU temperature and load fresh while frames are presented, and owns the G-SYNC poller. The Mosaic
// grid and EDID override operations live here too. It sits with the display code (kelm_display)
// rather than in a GL library: it needs of the OpenGL layer only the buffer-swap notification.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kelm/platform/nvidia_driver.h"
#include "kelm/system/display/buffer_swap_signal.h"
#include "kelm/system/display/nvapi_gsync.h"
#include "kelm/timing/timer.h"

namespace kelm::gl {

// A Mosaic layout at driver level: the first display grid, or the one to set.
struct nvapi_mosaic_info {
    bool has_grid = false;       // the driver reported at least one grid
    bool multi_display = false;  // the grid holds more than one display
    bool valid = false;          // set with has_grid
    bool multi_gpu = false;      // the grid's displays sit on more than one GPU
    uint32_t width = 0;          // of each display, pixels
    uint32_t height = 0;
    uint32_t refresh_rate = 0;      // Hz
    uint32_t refresh_rate_mhz = 0;  // millihertz
    uint32_t bpp = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<uint32_t> display_ids;  // NVIDIA display ids, row by row

    bool operator==(const nvapi_mosaic_info&) const = default;
};

class nvapi_wrapper {
public:
    // The OpenGL triple-buffering setting of the driver's global profile.
    static constexpr uint32_t ogl_triple_buffer_id = 0x20FDD1F9;

    // The process's wrapper, made on first use (which opens the driver) and destroyed at exit.
    static nvapi_wrapper& instance();

    // Opens the driver as instance() does; the process uses instance(), tests make their own.
    // Never fails: each failure leaves a log line and later calls fail with their own statuses.
    nvapi_wrapper();
    // Stops the readings timer and the G-SYNC poller (joining their threads) and closes the session.
    ~nvapi_wrapper();
    nvapi_wrapper(const nvapi_wrapper&) = delete;
    nvapi_wrapper& operator=(const nvapi_wrapper&) = delete;

    // Refills the GPU list (called once, by the constructor).
    void refresh_gpu_handles();
    // A 32-bit setting of the current global profile; `value` is written only on success.
    // nv_setting_not_found, when the profile holds none, is returned without a log line.
    platform::nv_status get_dword_driver_setting(uint32_t setting_id, uint32_t& value);
    // Logs a failing status as WARNING "nvapi_wrapper - error : " + its text; returns it unchanged.
    platform::nv_status report_status(platform::nv_status status);
    // Refreshes the highest temperature and load over all GPUs (run by the readings timer).
    void update_gpu_readings();

    // The first display grid; true when the driver answered (also with no grid). Failures are
    // written to the standard error stream, and info is then left as it was.
    bool get_mosaic(nvapi_mosaic_info& info);
    // Validates one grid made of the layout (its flags are ignored), logs every problem the
    // driver reports and applies the grid. Validation errors stop it unless `force` is set;
    // warnings never do. A layout with fewer display ids than rows x columns, or more than
    // 64 of them, is refused before the driver sees it. True when the grid was applied.
    bool set_mosaic(const nvapi_mosaic_info& layout, bool force);
    // Splits every grid into single-display grids with the Mosaic's per-display mode.
    bool unset_mosaic();
    // Switches the current topology on or off.
    bool enable_mosaic(bool enable);

    // An EDID override on output number `output` (output id 1 << (output mod 32)) of the GPU at
    // `gpu_index` of the GPU list; at most 256 bytes. Length 0 removes the override.
    bool set_edid(uint32_t gpu_index, uint32_t output, const uint8_t* data, size_t length);
    // An EDID override on an output or display id of `gpu`, of any length, sent in 256-byte
    // chunks. True when every chunk was taken; the chunks before a failing one stay.
    bool set_edid(platform::nv_gpu_handle gpu, uint32_t id, const uint8_t* data, size_t length);
    bool unset_edid(uint32_t gpu_index, uint32_t output);

    bool is_initialised() const { return initialised_; }
    const std::vector<platform::nv_gpu_handle>& gpu_handles() const { return gpus_; }
    // Degrees Celsius and percent; 0 until the first update, -1 when an update had nothing to read.
    int32_t highest_gpu_temperature() const { return highest_temperature_; }
    double highest_gpu_load() const { return highest_load_; }
    bool is_triple_buffering() const { return triple_buffering_; }
    const nvapi_gsync& gsync() const { return gsync_; }

private:
    // Logs an ERROR line of an operation, then ERROR with the driver's text for `status`.
    static void log_failure(const char* what, platform::nv_status status);

    std::recursive_mutex mutex_;  // the GPU list while it is filled, the readings while updated
    timer readings_timer_{1000};
    platform::nv_drs_session session_ = 0;
    std::vector<platform::nv_gpu_handle> gpus_;  // filled once by the constructor
    nvapi_gsync gsync_;
    std::atomic<bool> initialised_{false};
    std::atomic<int32_t> highest_temperature_{0};
    std::atomic<double> highest_load_{0};
    std::atomic<bool> triple_buffering_{true};  // until the setting was read
    buffer_swap_signal frame_signal_;
};

}  // namespace kelm::gl
