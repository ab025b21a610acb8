#include "kelm/socket/http_async_download.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <type_traits>

#include <curl/curl.h>

#include "kelm/system/file_operations.h"

namespace kelm::socket {
namespace {

static_assert(std::is_same_v<curl_off_t, int64_t>, "the progress forwarder takes libcurl's byte counts");

// Whole clusters of write-behind buffer: libcurl hands over at most 16 KiB at a time.
constexpr uint64_t write_buffer_size = 1048576;

std::string working_path(const std::string& destination) { return destination + ".part"; }

}  // namespace

// Shared with the completion functions, which signal through it after the object may be gone.
struct http_async_download::transfer_state {
    std::mutex mutex;
    std::condition_variable completed;
    std::deque<std::string> destinations;  // of the transfers started and not completed, oldest first
};

http_async_download::http_async_download() : state_(std::make_shared<transfer_state>()) {
    CURL* handle = client_.get_handle();
    if (!handle) return;
    const http_settings settings = http_client::get_settings();
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &forward_write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &forward_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.low_speed_limit));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.low_speed_time_s));
}

http_async_download::~http_async_download() { cancel_download(); }

status_t http_async_download::start_download(const std::string& url, const std::string& destination) {
    std::lock_guard lock(state_->mutex);
    state_->destinations.push_back(destination);
    const auto completion = [download = this, state = state_](file_transfer_callbacks*, const status_t& status) {
        complete_transfer(download, state, status);
    };
    status_t result = client_.start_transfer(url, completion, this);
    if (!result.is_success()) {
        state_->destinations.pop_back();
        progress_.store(1.0f);
    }
    return result;
}

void http_async_download::cancel_download() {
    cancel_requested_.store(true);
    std::unique_lock lock(state_->mutex);
    state_->completed.wait(lock, [&] { return state_->destinations.empty(); });
    cancel_requested_.store(false);
}

size_t http_async_download::write_data(const void* data, size_t size, size_t count) {
    if (!output_file_.is_open() && !open_output(current_destination())) return 0;
    output_file_.write_file(data, size * count);
    return output_file_.good() ? size * count : 0;
}

int32_t http_async_download::on_progress(int64_t total, int64_t now) {
    float value = static_cast<float>(now) / static_cast<float>(total);
    if (value > 1.0f) value = 1.0f;
    if (!(value > 0.0f)) value = 0.0f;  // also 0 / 0
    progress_.exchange(value);
    return 0;
}

status_t http_async_download::on_complete(const status_t& status) {
    progress_.store(1.0f);
    return status;
}

size_t http_async_download::forward_write(char* data, size_t size, size_t count, void* download) {
    return static_cast<http_async_download*>(download)->write_data(data, size, count);
}

int http_async_download::forward_progress(void* download, int64_t total, int64_t now, int64_t, int64_t) {
    auto* self = static_cast<http_async_download*>(download);
    // Checked before the override, which cannot then keep a cancelled transfer going.
    if (self->cancel_requested_.load()) return 1;
    return self->on_progress(total, now);
}

// The end of one transfer, on its thread. Once the transfer is taken off the list the object may
// be destroyed at once: nothing of it is touched after that, only the shared state.
void http_async_download::complete_transfer(http_async_download* download,
                                            const std::shared_ptr<transfer_state>& state,
                                            const status_t& status) {
    download->on_complete(download->finish_file(status));
    std::lock_guard lock(state->mutex);
    state->destinations.pop_front();
    state->completed.notify_all();
}

std::string http_async_download::current_destination() const {
    std::lock_guard lock(state_->mutex);
    return state_->destinations.front();
}

bool http_async_download::open_output(const std::string& destination) {
    output_file_.open(working_path(destination));
    if (!output_file_.is_open()) return false;
    output_file_.set_buffer_size(write_buffer_size);
    return true;
}

// Closes the working file and puts it in the destination's place after a success, or removes it.
// A success whose file cannot be completed becomes a write error.
status_t http_async_download::finish_file(status_t status) {
    const std::string destination = current_destination();
    const std::string working = working_path(destination);
    // A successful empty body still makes its (empty) file.
    bool written = output_file_.is_open() || !status.is_success() || open_output(destination);
    if (output_file_.is_open()) {
        output_file_.close();
        written = written && output_file_.good();
    }
    if (status.is_success() && !(written && system::move_file(working, destination))) {
        status = status_t(CURLE_WRITE_ERROR,
                          "Error when attempting download.\nThe file " + destination + " could not be written.");
    }
    if (!status.is_success()) system::delete_file(working);
    return status;
}

}  // namespace kelm::socket
