#include "kelm/socket/http_client.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <curl/curl.h>

#include "kelm/config_singleton.h"
#include "kelm/log.h"
#include "kelm/timing/date_time.h"

namespace kelm::socket {
namespace {

http_settings initial_settings() {
    http_settings initial;
    initial.ca_bundle_path = config_singleton::instance().get_https_ca_file();
    return initial;
}

std::mutex settings_mutex;
http_settings settings = initial_settings();

// The only scheme we speak, after redirects too: a redirect to plain http must not be followed.
constexpr const char* allowed_protocols = "https";
// libcurl before 8.3 follows redirects without limit, so a redirect loop would never end.
constexpr long max_redirects = 30;
// How long a request waits for its socket before it looks at its cancel flag again.
constexpr int cancel_poll_ms = 100;

// A handle without a text of its own takes the bytes and drops them.
size_t append_to_text(char* data, size_t size, size_t count, void* text) {
    if (text) static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

void set_up_libcurl() {
    curl_global_sslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
    if (const CURLcode code = curl_global_init(CURL_GLOBAL_ALL); code != CURLE_OK)
        log_error << log_module{"curl"} << "curl_global_init failed : " << curl_easy_strerror(code);
}

// libcurl counts its set-ups: one held for the length of a request keeps a client that goes
// away meanwhile from cleaning up under it.
struct libcurl_use {
    libcurl_use() { set_up_libcurl(); }
    ~libcurl_use() { curl_global_cleanup(); }
    libcurl_use(const libcurl_use&) = delete;
    libcurl_use& operator=(const libcurl_use&) = delete;
};

struct easy_cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct slist_cleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct multi_cleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

bool is_cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// The transfer on a multi handle rather than curl_easy_perform, which would not look at the flag
// while it resolves, connects or waits for an answer.
CURLcode perform(CURL* handle, const std::atomic<bool>* cancel) {
    const std::unique_ptr<CURLM, multi_cleanup> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running && !is_cancelled(cancel);) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running) curl_multi_poll(multi.get(), nullptr, 0, cancel_poll_ms, nullptr);
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    curl_multi_remove_handle(multi.get(), handle);
    return result;
}

std::string now_text() {
    const timing::date_time now = timing::date_time::now();
    return now.to_date_string() + " " + now.to_time_string();
}

// What libcurl can tell about a failed transfer, one "\n"-led line per item it knows.
std::string describe_failure(CURL* handle) {
    std::string text;
    const auto add_text = [&](CURLINFO info, const char* label) {
        const char* value = nullptr;
        if (curl_easy_getinfo(handle, info, &value) == CURLE_OK && value) text += std::string(label) + value;
    };
    const auto add_number = [&](CURLINFO info, const char* label) {
        long value = 0;
        if (curl_easy_getinfo(handle, info, &value) == CURLE_OK) text += std::string(label) + std::to_string(value);
    };
    add_text(CURLINFO_EFFECTIVE_METHOD, "\nHTTP Method : ");
    add_text(CURLINFO_EFFECTIVE_URL, "\nURL : ");
    add_number(CURLINFO_RESPONSE_CODE, "\nResponse code : ");
    long verify_result = 0;
    if (curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verify_result) == CURLE_OK)
        text += std::string("\nSSL peer verification was ") + (verify_result != 0 ? "not " : "") + "sucessful.";
    add_text(CURLINFO_LOCAL_IP, "\nLocal IP : ");
    add_number(CURLINFO_LOCAL_PORT, "\nLocal port : ");
    add_text(CURLINFO_PRIMARY_IP, "\nRemote IP : ");
    add_number(CURLINFO_PRIMARY_PORT, "\nRemote port : ");
    return text;
}

}  // namespace

struct http_client::transfer_queue {
    struct task {
        std::string url;
        completion_function completion;
        file_transfer_callbacks* callbacks;
    };
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<task> tasks;
    bool worker_running = false;
};

void http_client::global_init() { set_up_libcurl(); }

void http_client::global_cleanup() { curl_global_cleanup(); }

void http_client::set_settings(const http_settings& value) {
    std::lock_guard lock(settings_mutex);
    settings = value;
}

http_settings http_client::get_settings() {
    std::lock_guard lock(settings_mutex);
    return settings;
}

int32_t http_client::set_default_options(void* handle) {
    if (!handle) return CURLE_OK;
    const http_settings current = get_settings();
    CURLcode code = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(handle, option, value);
    };
    set(CURLOPT_USERAGENT, "QAV Software");
    set(CURLOPT_WRITEFUNCTION, &append_to_text);
    set(CURLOPT_WRITEDATA, nullptr);  // libcurl's default, its standard output, is no text
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_POSTREDIR, long{CURL_REDIR_POST_ALL});
    set(CURLOPT_CONNECTTIMEOUT, 10L);
    set(CURLOPT_MAXREDIRS, max_redirects);
    set(CURLOPT_PROTOCOLS_STR, allowed_protocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Several threads make requests: time-outs must not come by signal.
    set(CURLOPT_NOSIGNAL, 1L);
    if (!current.ca_bundle_path.empty()) set(CURLOPT_CAINFO, current.ca_bundle_path.c_str());
    return code;
}

http_client::http_response http_client::get(const std::string& url, const std::atomic<bool>* cancel) {
    const libcurl_use use;
    http_response response;
    if (is_cancelled(cancel)) {
        response.set_code(0);
        return response;
    }
    const std::unique_ptr<CURL, easy_cleanup> handle(curl_easy_init());
    const int32_t setup = handle ? set_default_options(handle.get()) : CURLE_FAILED_INIT;
    if (setup != CURLE_OK) {
        log_curl_error(setup, "http_client::get", url);
        response.set_code(0);
        return response;
    }
    const std::unique_ptr<curl_slist, slist_cleanup> headers(
        curl_slist_append(nullptr, "Accept-Language: en-us,en;q=0.5"));
    std::string body;
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(get_settings().query_timeout_ms));
    const CURLcode code = perform(handle.get(), cancel);
    if (code == CURLE_ABORTED_BY_CALLBACK)
        log_info << log_module{"curl"} << "http_client::request_get " << url << " cancelled";
    else
        log_curl_error(code, "http_client::request_get", url);
    long response_code = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &response_code);
    // A transfer that failed midway (time-out, refused redirect) leaves the status of a response
    // that never completed: it must not read as a success with a cut body.
    if (code != CURLE_OK) {
        response_code = 0;
        body.clear();
    }
    response.set_code(static_cast<int32_t>(response_code));
    response.set_message(std::move(body));
    return response;
}

http_client::http_client() : queue_(std::make_shared<transfer_queue>()) {
    set_up_libcurl();
    CURL* handle = curl_easy_init();
    if (handle && set_default_options(handle) != CURLE_OK) {
        curl_easy_cleanup(handle);
        handle = nullptr;
    }
    handle_ = handle;
}

http_client::~http_client() {
    {
        std::unique_lock lock(queue_->mutex);
        queue_->idle.wait(lock, [&] { return !queue_->worker_running; });
    }
    if (handle_) curl_easy_cleanup(handle_);
    curl_global_cleanup();
}

status_t http_client::start_transfer(const std::string& url, completion_function completion,
                                     file_transfer_callbacks* callbacks) {
    if (!handle_) return status_t(-1, "HTTP client was not correctly setup.");
    if (url.empty()) return status_t(-1, "Cannot access empty URL");
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back({url, std::move(completion), callbacks});
    if (!queue_->worker_running) {
        try {
            std::thread(&http_client::run_transfers, queue_, handle_).detach();
        } catch (const std::system_error& error) {
            queue_->tasks.pop_back();
            return status_t(-1, std::string("Cannot start the transfer thread : ") + error.what());
        }
        queue_->worker_running = true;
    }
    return status_t(0, "File transfer from " + url + " started : " + now_text());
}

// The worker: runs the queued transfers in order on the one handle, and ends when none is left.
// After a completion function returns it touches only the queue, which it shares: the client and
// the receiver may be gone by then.
void http_client::run_transfers(std::shared_ptr<transfer_queue> queue, void* handle) {
    std::unique_lock lock(queue->mutex);
    while (!queue->tasks.empty()) {
        const transfer_queue::task task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
        lock.unlock();

        status_t status;
        CURLcode code = curl_easy_setopt(handle, CURLOPT_URL, task.url.c_str());
        if (code != CURLE_OK) {
            status = status_t(code, "Error while attempting to set URL for download.");
        } else {
            code = curl_easy_perform(handle);
            if (code == CURLE_OK) {
                status.set_message("Transfer completed : " + now_text());
            } else {
                status = status_t(code, "Error when attempting download." + describe_failure(handle));
            }
        }
        // The client's destructor waits until the worker is marked done, so the handle outlives
        // every transfer even when this completion lets the client go.
        task.completion(task.callbacks, status);
        lock.lock();
    }
    queue->worker_running = false;
    queue->idle.notify_all();
}

void log_curl_error(int32_t code, const std::string& operation, const std::string& url) {
    if (code == CURLE_OK || code == CURLE_GOT_NOTHING) return;
    log_warning << log_module{"curl"} << operation << " " << url
                << " failed with error : " << curl_easy_strerror(static_cast<CURLcode>(code));
}

}  // namespace kelm::socket
