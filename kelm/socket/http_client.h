#pragma once
// HTTPS requests over libcurl: one blocking GET into a response record, transfers run one after
// the other on a worker thread of the client, the process-wide libcurl set-up, and the logging
// of libcurl errors. Only https is spoken, redirects included, with certificate and host name
// checks on. What a transfer does with its bytes belongs to its receiver
// (http_async_download.h), not here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kelm/status.h"

namespace kelm::socket {

// Process-wide request settings, taken when a request or a client is set up. The authorities
// start as the configuration's HTTPS CA file.
struct http_settings {
    std::string ca_bundle_path;        // certificate authorities to trust; empty: the system's
    int64_t query_timeout_ms = 30000;  // longest whole GET
    int32_t low_speed_limit = 1;       // bytes per second under which a transfer is stalled...
    int32_t low_speed_time_s = 60;     // ...and is ended once it stayed there this long
};

// The receiver of a transfer. Every call comes from the transfer's thread.
class file_transfer_callbacks {
public:
    virtual ~file_transfer_callbacks() = default;
    // The bytes taken; fewer than size * count ends the transfer with a write error.
    virtual size_t write_data(const void* data, size_t size, size_t count) = 0;
    virtual float get_progress() const = 0;
    // Byte counts so far (total 0 while unknown); non-zero ends the transfer.
    virtual int32_t on_progress(int64_t total, int64_t now) = 0;
    virtual status_t on_complete(const status_t& status) = 0;
};

class http_client {
public:
    // The HTTP status code (0 when no complete response came) and the body.
    class http_response : public status_t {
    public:
        http_response() : status_t(200, {}) {}
        bool is_success() const override { return get_code() >= 200 && get_code() <= 399; }
    };

    // Called on the worker with the transfer's receiver and its final status.
    using completion_function = std::function<void(file_transfer_callbacks*, const status_t&)>;

    // Once at program start and end; clients and requests also hold libcurl's set-up themselves.
    static void global_init();
    static void global_cleanup();

    static void set_settings(const http_settings& settings);
    static http_settings get_settings();

    // Blocking; any thread. Failures: a code outside 200 to 399 and a WARNING in module "curl".
    // Setting `cancel` (from any thread) ends the request within about 100 ms, whatever it is
    // waiting for, with code 0 and an INFO line; a request cancelled before it starts is not made.
    static http_response get(const std::string& url, const std::atomic<bool>* cancel = nullptr);

    http_client();
    // Waits for the transfers still queued on this client.
    ~http_client();
    http_client(const http_client&) = delete;
    http_client& operator=(const http_client&) = delete;

    // libcurl's easy handle (a CURL*), null when it could not be set up. Its owner may add
    // options before the first transfer.
    void* get_handle() const { return handle_; }

    // Queues a transfer of the URL; code 0 when it was queued. The completion function is the
    // last thing that touches the receiver or this client for that transfer.
    status_t start_transfer(const std::string& url, completion_function completion,
                            file_transfer_callbacks* callbacks);

private:
    struct transfer_queue;

    static int32_t set_default_options(void* handle);
    static void run_transfers(std::shared_ptr<transfer_queue> queue, void* handle);

    void* handle_ = nullptr;
    std::shared_ptr<transfer_queue> queue_;
};

// WARNING in module "curl": "<operation> <url> failed with error : <libcurl's text>". Success and
// an empty reply (52) are not logged.
void log_curl_error(int32_t code, const std::string& operation, const std::string& url);

}  // namespace kelm::socket
