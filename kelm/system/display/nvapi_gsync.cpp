/*
 * Collects what the driver says about the sync boards into arrays guarded by data_mutex_, then
 * condenses it into a small summary under status_mutex_. A full poll goes in order through the
 * board handles, the control parameters, the topology and the status of board 0, and the summary
 * is rewritten only when each step succeeded. The update methods lock data_mutex_ again while poll
 * holds it, which works because the mutex is recursive. Getters hand out copies, so two getter
 * calls in a row may fall on different sides of a poll.
 */
#include "kelm/system/display/nvapi_gsync.h"

#include <algorithm>

#include "kelm/log.h"
#include "kelm/timing/clock.h"

namespace kelm::gl {
namespace {

using namespace platform;

const log_module sync_module{"nv_sync"};

// Each wake-up of an idle machine costs: a stop ends the wait at once instead.
constexpr int64_t frame_wait_ms = 1000;

}  // namespace

// The timer period is 0 because on_timer paces itself by blocking on the frame signal. The full
// query comes before start_timer, so no tick can interleave with it.
nvapi_gsync::nvapi_gsync() : timer(0) {
    boards_.reserve(max_devices);
    poll(true);
    start_timer();
}

// The thread must stop while the members still exist: a tick uses the frame signal, the mutexes
// and the arrays.
nvapi_gsync::~nvapi_gsync() { stop_timer(); }

// Wakes a tick that is blocked in its wait; is_stopping() then makes it leave before it polls.
void nvapi_gsync::on_stop_requested() { frame_signal_.release(); }

void nvapi_gsync::on_timer() {
    if (!frame_signal_.wait(frame_wait_ms) || is_stopping()) return;
    const double now_s = get_perf_time_s();
    // After a pass at 12.5 s a frame at 13.0 s is turned away and the next one from 13.5 s on goes
    // through. Only the timer thread touches next_refresh_s_, so it has no lock.
    if (now_s < next_refresh_s_) return;
    poll(false);
    next_refresh_s_ = now_s + 1.0;
}

// Holds data_mutex_ to the end, so the getters of devices and displays wait for it. The summary
// and the first board's parameters are not cleared here and keep their last values until a step
// rewrites them.
void nvapi_gsync::poll(bool query) {
    std::lock_guard lock(data_mutex_);
    device_count_ = 0;
    devices_ = {};
    display_count_ = 0;
    displays_ = {};
    if (!query) return;

    const nv_status found = nv_gsync_enum_sync_devices(boards_);
    if (found == nv_nvidia_device_not_found) {
        boards_.clear();
        KELM_LOG_ONCE(log_info) << sync_module << "No nVidia GSync Devices found.";
        return;
    }
    if (found != nv_ok) return;
    // devices_ has max_devices records, so surplus handles are dropped before the count is taken.
    boards_.resize(std::min<size_t>(boards_.size(), max_devices));
    device_count_ = static_cast<uint32_t>(boards_.size());
    if (device_count_ == 0) return;

    if (const nv_status result = update_control_parameters(boards_, device_count_)) {
        log_warning << sync_module << "update_control_parameters  failed with error code :" << result;
        return;
    }
    if (const nv_status result = update_topology(boards_, device_count_)) {
        log_warning << sync_module << "update_topology  failed with error code :" << result;
        return;
    }
    if (const nv_status result = update_status(boards_[0])) {
        log_warning << sync_module << "update_status  failed with error code :" << result;
        return;
    }

    // The lock order is data_mutex_, then status_mutex_; taking them the other way round elsewhere
    // could deadlock. get_status needs only this second lock, so it does not wait for driver
    // calls.
    std::lock_guard status_lock(status_mutex_);
    status_.synced = false;
    for (uint32_t d = 0; d < device_count_; ++d)
        for (uint32_t g = 0; g < devices_[d].gpu_count; ++g) status_.synced = status_.synced || devices_[d].gpus[g].is_synced;
    // The integer division drops the last two digits: 599940 becomes 599900 and is reported as
    // 59.99.
    status_.refresh_rate = ((first_status_.refresh_rate / 100) * 100) / 10000.0;
    status_.devices_present = device_count_ != 0;
    status_.house_sync_connected = first_status_.house_sync != 0;
    status_.house_sync_is_source = first_control_.source == 1;
    status_.house_sync_rate = status_.devices_present && status_.house_sync_connected
                                  ? first_status_.house_sync_incoming / 10000.0
                                  : 0.0;
}

nv_status nvapi_gsync::update_control_parameters(const std::vector<nv_gsync_handle>& boards, uint32_t count) {
    std::lock_guard lock(data_mutex_);
    // The method is public, so the loop is bounded by the caller's count, the vector and the
    // record array alike.
    for (uint32_t i = 0; i < count && i < boards.size() && i < max_devices; ++i) {
        nv_gsync_control_params params;
        if (const nv_status status = nv_gsync_get_control_parameters(boards[i], params)) {
            log_warning << sync_module << "failed to query control parameters, error code :" << status;
            return status;
        }
        nv_gsync_control_params& kept = devices_[i].control;
        kept.polarity = params.polarity;
        kept.vmode = params.vmode;
        kept.interval = params.interval;
        kept.source = params.source;
        // Board 0's parameters are also kept whole, as the records take over just four fields.
        if (i == 0) first_control_ = params;
    }
    return nv_ok;
}

nv_status nvapi_gsync::update_topology(const std::vector<nv_gsync_handle>& boards, uint32_t count) {
    std::lock_guard lock(data_mutex_);
    // Counts across all boards, because they share one list: if board 0 reports 10 displays and
    // board 1 reports 8, the last 2 are dropped.
    uint32_t displays = 0;
    for (uint32_t j = 0; j < count && j < boards.size() && j < max_devices; ++j) {
        std::vector<nv_gsync_gpu> gpus;
        std::vector<nv_gsync_display> board_displays;
        if (const nv_status status = nv_gsync_get_topology(boards[j], gpus, board_displays)) {
            log_warning << sync_module << "update_topology failed getting topology, error code :" << status;
            return status;
        }
        // A record holds 4 GPUs and the list 16 displays; what a board reports beyond them is left out.
        device_record& record = devices_[j];
        record.handle = boards[j];
        record.gpu_count = static_cast<uint32_t>(std::min<size_t>(gpus.size(), max_gpus_per_device));
        std::copy_n(gpus.begin(), record.gpu_count, record.gpus.begin());
        for (const nv_gsync_display& display : board_displays)
            if (displays < max_displays) displays_[displays++] = display;
    }
    // Written only after the last board, so a failure midway leaves the previous count, which poll
    // has set to 0.
    display_count_ = displays;
    return nv_ok;
}

nv_status nvapi_gsync::update_status(nv_gsync_handle board) {
    std::lock_guard lock(data_mutex_);
    const nv_status status = nv_gsync_get_status_parameters(board, first_status_);
    if (status != nv_ok)
        log_warning << sync_module << "update_status failed querying status parameters, error code :" << status;
    return status;
}

nvapi_gsync::derived_status nvapi_gsync::get_status() const {
    std::lock_guard lock(status_mutex_);
    return status_;
}

std::vector<nvapi_gsync::device_record> nvapi_gsync::get_devices() const {
    std::lock_guard lock(data_mutex_);
    return {devices_.begin(), devices_.begin() + device_count_};
}

std::vector<nv_gsync_display> nvapi_gsync::get_displays() const {
    std::lock_guard lock(data_mutex_);
    return {displays_.begin(), displays_.begin() + display_count_};
}

nv_gsync_control_params nvapi_gsync::get_first_control_parameters() const {
    std::lock_guard lock(data_mutex_);
    return first_control_;
}

nv_gsync_status_params nvapi_gsync::get_first_status() const {
    std::lock_guard lock(data_mutex_);
    return first_status_;
}

}  // namespace kelm::gl
