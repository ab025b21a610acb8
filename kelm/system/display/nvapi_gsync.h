#pragma once
// nvapi_gsync: the state of the machine's G-SYNC (frame-lock) boards as NVAPI reports it: the
// boards, the GPUs and displays attached to each and whether they are in sync, the boards'
// control parameters and the first board's status. The whole query runs when the poller is made;
// afterwards its timer thread wakes on presented frames and refreshes at most once a second;
// without frames (a headless node) it wakes once a second.
// It belongs to nvapi_wrapper; its log lines use the module "nv_sync".

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "kelm/platform/nvidia_driver.h"
#include "kelm/system/display/buffer_swap_signal.h"
#include "kelm/timing/timer.h"

namespace kelm::gl {

class nvapi_gsync : public timer {
public:
    static constexpr uint32_t max_devices = platform::nv_max_gsync_devices;
    static constexpr uint32_t max_gpus_per_device = 4;
    static constexpr uint32_t max_displays = 16;

    // One board: its handle, the GPUs attached to it and its control parameters (polarity,
    // vmode, interval and source filled).
    struct device_record {
        platform::nv_gsync_handle handle = 0;
        uint32_t gpu_count = 0;
        std::array<platform::nv_gsync_gpu, max_gpus_per_device> gpus{};
        platform::nv_gsync_control_params control;
    };

    // What the snapshot says in short.
    struct derived_status {
        bool devices_present = false;
        bool synced = false;                // a GPU of a board is in sync
        bool house_sync_is_source = false;  // board 0 syncs to house sync
        bool house_sync_connected = false;
        double house_sync_rate = 0;  // Hz, 0 without a house-sync signal
        double refresh_rate = 0;     // Hz of board 0, cut to 0.01 Hz
    };

    // Queries the boards once, then starts the timer thread.
    nvapi_gsync();
    ~nvapi_gsync() override;

    // One query; with query false only the topology part (devices, displays) is emptied.
    void poll(bool query);
    platform::nv_status update_control_parameters(const std::vector<platform::nv_gsync_handle>& boards, uint32_t count);
    platform::nv_status update_topology(const std::vector<platform::nv_gsync_handle>& boards, uint32_t count);
    platform::nv_status update_status(platform::nv_gsync_handle board);

    // Copies of the snapshot, taken under its locks.
    derived_status get_status() const;
    std::vector<device_record> get_devices() const;
    std::vector<platform::nv_gsync_display> get_displays() const;
    platform::nv_gsync_control_params get_first_control_parameters() const;
    platform::nv_gsync_status_params get_first_status() const;

    // The tick on the timer thread: waits up to a second for a presented frame, then refreshes
    // when a second has passed since the last refresh.
    void on_timer() override;

protected:
    void on_stop_requested() override;

private:
    mutable std::recursive_mutex data_mutex_;  // held through a whole query
    uint32_t device_count_ = 0;
    std::array<device_record, max_devices> devices_{};
    uint32_t display_count_ = 0;
    std::array<platform::nv_gsync_display, max_displays> displays_{};
    platform::nv_gsync_control_params first_control_;
    platform::nv_gsync_status_params first_status_;

    mutable std::recursive_mutex status_mutex_;  // taken inside data_mutex_ only
    derived_status status_;

    buffer_swap_signal frame_signal_;
    double next_refresh_s_ = 0;
    std::vector<platform::nv_gsync_handle> boards_;
};

}  // namespace kelm::gl
