/*
 * Runs file downloads against a local HTTPS server and checks the start status, the progress, the
 * completion status and what is left on disk. recorded_download passes its callbacks on to the
 * base class and stores the outcome under a mutex, while the test thread starts a transfer and
 * blocks in wait_for_completions until on_complete signals it. The server and the client settings
 * are shared by the whole suite; the folder belongs to a single test. The progress arithmetic is
 * tested last, by direct calls without a server.
 */
#include "kelm/socket/http_async_download.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kelm/socket/https_test_server.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

namespace fs = std::filesystem;

// libcurl's codes as the completions carry them.
constexpr int32_t unsupported_protocol = 1;
constexpr int32_t http_returned_error = 22;
constexpr int32_t write_error = 23;
constexpr int32_t operation_timed_out = 28;
constexpr int32_t aborted_by_callback = 42;
constexpr int32_t peer_failed_verification = 60;

// Records what reaches the overrides, as the agent's download does.
class recorded_download : public http_async_download {
public:
    // Cancels here because the base destructor would be too late: by then the mutex and vectors
    // below are gone, and a transfer still running could no longer reach these overrides.
    ~recorded_download() override { cancel_download(); }

    // The base class goes first, so that get_progress() already holds the new fraction when it is
    // recorded. libcurl aborts a transfer when this returns non-zero: 99999 ends it with
    // aborted_by_callback, the base's 0 lets it go on.
    int32_t on_progress(int64_t total, int64_t now) override {
        const int32_t result = http_async_download::on_progress(total, now);
        std::lock_guard lock(mutex_);
        progress_seen_.push_back(get_progress());
        return stop_on_progress_ ? 99999 : result;
    }

    status_t on_complete(const status_t& status) override {
        const status_t result = http_async_download::on_complete(status);
        std::lock_guard lock(mutex_);
        completions_.push_back(result);
        completed_.notify_all();
        return result;
    }

    // The first `count` completions; fewer when they do not all come in time.
    std::vector<status_t> wait_for_completions(size_t count) {
        // Returns as soon as enough completions are stored, so a count of 0 does not wait, or
        // after 30 seconds with what there is. Callers therefore check the size before they index
        // the copy.
        std::unique_lock lock(mutex_);
        completed_.wait_for(lock, std::chrono::seconds(30), [&] { return completions_.size() >= count; });
        return completions_;
    }
    std::vector<float> progress_seen() {
        std::lock_guard lock(mutex_);
        return progress_seen_;
    }
    void stop_on_progress() { stop_on_progress_ = true; }

private:
    std::mutex mutex_;
    std::condition_variable completed_;
    std::vector<status_t> completions_;
    std::vector<float> progress_seen_;
    std::atomic<bool> stop_on_progress_{false};
};

class http_async_download_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<test::https_test_server>();
        http_client::set_settings(test_settings());
    }
    static void TearDownTestSuite() {
        // The defaults go back before the server ends, because its destructor deletes the folder
        // with the CA file that the settings name.
        http_client::set_settings(http_settings{});
        server_.reset();
    }
    void SetUp() override { ASSERT_TRUE(server_->is_running()) << "the HTTPS test server did not start"; }

    static http_settings test_settings() {
        http_settings settings;
        settings.ca_bundle_path = server_->ca_path();
        // libcurl measures the speed over the last few seconds: a high floor ends the stall sooner.
        settings.low_speed_limit = 4096;
        settings.low_speed_time_s = 2;
        return settings;
    }

    static bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

    static std::unique_ptr<test::https_test_server> server_;
    test::temp_dir folder_;
};

std::unique_ptr<test::https_test_server> http_async_download_test::server_;

TEST_F(http_async_download_test, download_reports_progress_and_puts_the_whole_file_in_place) {
    // 8 MiB arrives in many pieces, so some recorded fractions lie strictly between 0 and 1. For
    // the empty file 0 of 0 counts as 0, and the final 1.0 comes from the completion instead.
    for (const size_t size : {size_t{8388608}, size_t{0}}) {
        SCOPED_TRACE(size);
        recorded_download download;
        const std::string url = server_->url("/bytes/" + std::to_string(size));
        const std::string destination = folder_.file("file_" + std::to_string(size) + ".bin");

        const status_t started = download.start_download(url, destination);
        EXPECT_EQ(started.get_code(), 0);
        EXPECT_TRUE(starts_with(started.get_message(), "File transfer from " + url + " started : "))
            << started.get_message();

        const std::vector<status_t> completions = download.wait_for_completions(1);
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_EQ(completions[0].get_code(), 0) << completions[0].get_message();
        EXPECT_TRUE(starts_with(completions[0].get_message(), "Transfer completed : "));
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 8 MiB.
        EXPECT_TRUE(test::read_file(destination) == test::pattern_bytes(size));
        EXPECT_FALSE(fs::exists(destination + ".part"));
        EXPECT_EQ(download.get_progress(), 1.0f);

        const std::vector<float> seen = download.progress_seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        if (size > 0) {
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float value) { return value > 0 && value < 1; }));
            EXPECT_EQ(seen.back(), 1.0f);
        }
    }
}

struct failure_case {
    std::string name;
    std::string path;
    int32_t code;
    std::vector<std::string> fragments;  // besides the leading "Error when attempting download."
    bool system_authorities = false;     // trust only the system's authorities
    bool missing_folder = false;         // the destination's folder does not exist
};

TEST_F(http_async_download_test, failed_download_reports_why_and_leaves_the_destination_as_it_was) {
    const std::string port = std::to_string(server_->port());
    // The first row checks the message in detail, the others just what tells their failure apart.
    // The 302 shows that the redirect was answered and its http target then refused; the 200 in
    // the stalled and missing-folder rows shows that the failure came after the response had
    // begun.
    const std::vector<failure_case> cases = {
        {"http error status", "/missing", http_returned_error,
         {"\nHTTP Method : GET", "\nURL : https://127.0.0.1:" + port + "/missing", "\nResponse code : 404",
          "\nSSL peer verification was sucessful.", "\nLocal IP : 127.0.0.1", "\nLocal port : ",
          "\nRemote IP : 127.0.0.1", "\nRemote port : " + port}},
        {"redirect to plain http", "/redirect-to-http", unsupported_protocol, {"\nResponse code : 302"}},
        {"stalled server", "/stall", operation_timed_out, {"\nResponse code : 200"}},
        {"untrusted server", "/hello", peer_failed_verification, {"\nSSL peer verification was not sucessful."},
         true},
        {"no such folder", "/hello", write_error, {"\nResponse code : 200"}, false, true},
    };
    for (const failure_case& row : cases) {
        SCOPED_TRACE(row.name);
        // These settings must be in force when the download object is built, not when it starts:
        // the suite's own are put back before start_download, yet the untrusted row still expects
        // a refusal. Building the object after that second call would make the row trust the
        // server.
        http_settings settings = test_settings();
        if (row.system_authorities) settings.ca_bundle_path.clear();
        http_client::set_settings(settings);
        const std::string destination = row.missing_folder ? folder_.file("absent/file.bin") : folder_.file("kept.bin");
        if (!row.missing_folder) test::write_file(destination, "earlier content");

        recorded_download download;
        http_client::set_settings(test_settings());
        EXPECT_EQ(download.start_download(server_->url(row.path), destination).get_code(), 0);
        const std::vector<status_t> completions = download.wait_for_completions(1);
        ASSERT_EQ(completions.size(), 1u);
        const std::string& message = completions[0].get_message();
        EXPECT_EQ(completions[0].get_code(), row.code) << message;
        EXPECT_TRUE(starts_with(message, "Error when attempting download.")) << message;
        for (const std::string& fragment : row.fragments) EXPECT_NE(message.find(fragment), std::string::npos) << fragment;
        // Progress reads 1.0 after a failure too: it means finished, not succeeded, and the code
        // tells which.
        EXPECT_EQ(download.get_progress(), 1.0f);
        EXPECT_FALSE(fs::exists(destination + ".part"));
        if (row.missing_folder) {
            EXPECT_FALSE(fs::exists(destination));
        } else {
            EXPECT_EQ(test::read_file(destination), "earlier content");
        }
    }
}

TEST_F(http_async_download_test, start_without_url_fails_at_once_and_calls_no_override) {
    recorded_download download;
    const status_t started = download.start_download("", folder_.file("never.bin"));
    // The refusal is the return value of start_download itself, so there is no completion to wait
    // for, and progress already reads as finished.
    EXPECT_EQ(started.get_code(), -1);
    EXPECT_EQ(started.get_message(), "Cannot access empty URL");
    EXPECT_EQ(download.get_progress(), 1.0f);
    download.cancel_download();  // returns at once: nothing is running
    EXPECT_TRUE(download.wait_for_completions(0).empty());
    EXPECT_FALSE(fs::exists(folder_.file("never.bin")));
}

TEST_F(http_async_download_test, stopped_download_leaves_no_partial_file) {
    for (const bool by_override : {false, true}) {
        SCOPED_TRACE(by_override ? "stopped by the progress override" : "cancelled");
        recorded_download download;
        const std::string destination = folder_.file("stopped.bin");
        ASSERT_EQ(download.start_download(server_->url("/stall"), destination).get_code(), 0);
        // Waiting for the partial file makes sure that the transfer is under way and there is
        // something to clean up. Left alone, the stall would end with operation_timed_out, so the
        // aborted_by_callback expected below shows that the stop ended it.
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(destination + ".part"); }));
        if (by_override) {
            // libcurl keeps calling the progress function about once a second while no data
            // arrives, so the flag is noticed during the stall.
            download.stop_on_progress();
        } else {
            download.cancel_download();
        }
        const std::vector<status_t> completions = download.wait_for_completions(1);
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_EQ(completions[0].get_code(), aborted_by_callback);
        EXPECT_TRUE(starts_with(completions[0].get_message(), "Error when attempting download."));
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_FALSE(fs::exists(destination + ".part"));
    }
}

TEST_F(http_async_download_test, download_destroyed_while_running_ends_its_transfers) {
    const std::string stalled = folder_.file("stalled.bin");
    const std::string queued = folder_.file("queued.bin");
    // The plain class is used because recorded_download cancels in its own destructor, which would
    // hide whether the base destructor ends the transfers.
    auto download = std::make_unique<http_async_download>();
    ASSERT_EQ(download->start_download(server_->url("/stall"), stalled).get_code(), 0);
    ASSERT_EQ(download->start_download(server_->url("/bytes/1000"), queued).get_code(), 0);
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(stalled + ".part"); }));
    download.reset();
    for (const std::string& path : {stalled, queued}) {
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_FALSE(fs::exists(path + ".part")) << path;
    }
}

TEST_F(http_async_download_test, transfers_of_one_object_run_in_order_into_their_own_files) {
    recorded_download download;
    // The sizes name both the pages and the files, so they must differ; a body in the wrong file
    // then fails the comparison.
    const std::vector<size_t> sizes = {200000, 1000, 70000};
    for (const size_t size : sizes)
        ASSERT_EQ(download.start_download(server_->url("/bytes/" + std::to_string(size)),
                                          folder_.file(std::to_string(size) + ".bin"))
                      .get_code(),
                  0);
    const std::vector<status_t> completions = download.wait_for_completions(sizes.size());
    ASSERT_EQ(completions.size(), sizes.size());
    for (const status_t& completion : completions) EXPECT_EQ(completion.get_code(), 0) << completion.get_message();
    for (const size_t size : sizes)
        EXPECT_TRUE(test::read_file(folder_.file(std::to_string(size) + ".bin")) == test::pattern_bytes(size)) << size;
}

TEST(http_async_download_progress, fraction_is_limited_to_zero_to_one) {
    struct progress_case {
        int64_t total;
        int64_t now;
        float expected;
    };
    // 50 of 200 gives 0.25, which a float holds exactly, so EXPECT_EQ is enough. 200 of 100 would
    // be 2 and is cut to 1. With a total of 0 the result is 0 before the first byte and 1 after
    // it.
    const std::vector<progress_case> cases = {{0, 0, 0.0f}, {0, 500, 1.0f}, {200, 50, 0.25f}, {100, 200, 1.0f}};
    http_async_download download;
    for (const progress_case& row : cases) {
        EXPECT_EQ(download.on_progress(row.total, row.now), 0);
        EXPECT_EQ(download.get_progress(), row.expected) << row.total << " " << row.now;
    }
}

}  // namespace
}  // namespace kelm::socket
