#pragma once
// A download of a URL into a file on the transfer thread of its own client, with a progress value
// and a completion call. The bytes go to a working file beside the destination (its path plus
// ".part"), which takes the destination's place only when the whole transfer succeeded: a failed
// or cancelled download leaves nothing behind, and an earlier file at the destination survives it.
// HTTP error statuses (400 and above) fail the transfer instead of saving the error page, and a
// transfer that stays below the low-speed limit of http_settings ends.
//
// on_progress and on_complete may be overridden; both run on the transfer thread. A class that
// overrides them calls cancel_download() in its destructor, so that they never run while it is
// being torn down.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kelm/socket/http_client.h"
#include "kelm/status.h"
#include "kelm/system/ofile_stream.h"

namespace kelm::socket {

class http_async_download : public file_transfer_callbacks {
public:
    http_async_download();
    // Cancels the transfers of this object and waits until they have completed.
    ~http_async_download() override;
    http_async_download(const http_async_download&) = delete;
    http_async_download& operator=(const http_async_download&) = delete;

    // Code 0 with the start text once the transfer is queued; transfers of one object run one
    // after the other, in the order started. A failure to start sets the progress to 1 and
    // calls no override.
    status_t start_download(const std::string& url, const std::string& destination);

    // Ends the running and queued transfers (each completes as aborted) and blocks until all of
    // them have completed. Never from the transfer thread (an override).
    void cancel_download();

    size_t write_data(const void* data, size_t size, size_t count) override;
    float get_progress() const override { return progress_.load(); }
    // now / total limited to 0..1 (a total of 0 gives 1 once any byte has come); goes on.
    int32_t on_progress(int64_t total, int64_t now) override;
    // Runs once the file is in place, or removed after a failure; sets the progress to 1.
    status_t on_complete(const status_t& status) override;

private:
    struct transfer_state;

    static size_t forward_write(char* data, size_t size, size_t count, void* download);
    static int forward_progress(void* download, int64_t total, int64_t now, int64_t, int64_t);
    static void complete_transfer(http_async_download* download, const std::shared_ptr<transfer_state>& state,
                                  const status_t& status);

    std::string current_destination() const;
    bool open_output(const std::string& destination);
    status_t finish_file(status_t status);

    std::shared_ptr<transfer_state> state_;
    std::atomic<bool> cancel_requested_{false};
    std::atomic<float> progress_{0.0f};
    system::ofile_stream output_file_;  // used by the transfer thread only
    http_client client_;
};

}  // namespace kelm::socket
