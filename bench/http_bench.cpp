// Download throughput from a local HTTPS server: http_async_download beside the curl command line
// on the same file in the same run. Loopback only: run it inside a network namespace
// (unshare -n sh -c 'ip link set lo up; ./http_bench').

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "kelm/platform/process.h"
#include "kelm/socket/http_async_download.h"
#include "tests/kelm/socket/https_test_server.h"

namespace {

// 256 MiB (256 * 1024 * 1024). The 64-bit type matters once it is multiplied by the iterations:
// eight downloads already make 2^31 bytes, past a signed 32-bit range.
constexpr int64_t file_size = 268435456;

kelm::test::https_test_server& server() {
    // Constructed on the first call and then shared by both benchmarks, so they download from the
    // same server.
    static kelm::test::https_test_server instance;
    return instance;
}

std::string destination(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("kestrix-http-bench-" + name)).string();
}

bool set_up(benchmark::State& state) {
    if (server().is_running()) return true;
    state.SkipWithError("the HTTPS test server did not start");
    return false;
}

class waited_download : public kelm::socket::http_async_download {
public:
    // Cancelled here rather than left to the base class, because on_complete uses the mutex and
    // condition below, which are already destroyed when the base destructor runs.
    ~waited_download() override { cancel_download(); }
    kelm::status_t on_complete(const kelm::status_t& status) override {
        // The base class finishes its own work first, outside the lock; its result, not the
        // incoming status, is what wait() returns.
        const kelm::status_t result = http_async_download::on_complete(status);
        std::lock_guard lock(mutex_);
        done_ = true;
        last_ = result;
        completed_.notify_all();
        return result;
    }
    kelm::status_t wait() {
        std::unique_lock lock(mutex_);
        // The flag covers a download that completes before the wait begins, as well as spurious
        // wakeups.
        completed_.wait(lock, [&] { return done_; });
        // Cleared under the lock so that the next iteration waits for its own download; each
        // completion therefore serves one wait().
        done_ = false;
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable completed_;
    bool done_ = false;
    kelm::status_t last_;
};

void http_async_download_file(benchmark::State& state) {
    if (!set_up(state)) return;
    kelm::socket::http_settings settings;
    settings.ca_bundle_path = server().ca_path();
    kelm::socket::http_client::set_settings(settings);
    waited_download download;
    const std::string url = server().url("/bytes/" + std::to_string(file_size));
    const std::string path = destination("kelm.bin");
    for (auto _ : state) {
        download.start_download(url, path);
        if (!download.wait().is_success()) state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    std::filesystem::remove(path);
}

void curl_command_line(benchmark::State& state) {
    if (!set_up(state)) return;
    const std::string path = destination("curl.bin");
    kelm::platform::process_start start;
    // Given the same CA file and URL as the other benchmark, so both verify and fetch alike. Each
    // iteration also pays for starting a curl process.
    start.arguments = {"curl", "--proto", "=https", "--cacert", server().ca_path(), "-sS", "-o", path,
                       server().url("/bytes/" + std::to_string(file_size))};
    for (auto _ : state) {
        // Reset each time, so a status that is never filled in counts as a failure.
        int32_t exit_status = -1;
        if (kelm::platform::run_process(start, exit_status) || exit_status != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * file_size);
    std::filesystem::remove(path);
}

}  // namespace

// Wall-clock time is used because the benchmark thread mostly waits, and its own processor time
// would make the throughput look far too high.
BENCHMARK(http_async_download_file)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(curl_command_line)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

BENCHMARK_MAIN();
