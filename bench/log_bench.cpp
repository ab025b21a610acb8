// Log throughput: messages per second from 8 threads, and the time to flush 10,000 lines,
// beside spdlog's asynchronous file logger on the same lines in the same run. The log echoes
// every line to standard output: run with --benchmark_out=<file> and standard output to /dev/null.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "kelm/log_manager.h"

namespace {

const std::string& bench_folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

const std::string line_text = "client 10.0.0.7 connected on port 43434, 12 messages queued";

void kelm_add_message(benchmark::State& state) {
    static std::unique_ptr<kelm::log_manager> log;
    if (state.thread_index() == 0) {
        kelm::log_manager::set_log_folder(bench_folder());
        log = std::make_unique<kelm::log_manager>("bench.txt", 500, 1000);
    }
    for (auto _ : state)
        log->add_message(line_text, kelm::log_level_info, "network.tcp_server", kelm::timing::date_time::now(), {});
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        log->stop();
        log.reset();
    }
}
BENCHMARK(kelm_add_message)->Threads(8)->UseRealTime();

void spdlog_async_info(benchmark::State& state) {
    static std::shared_ptr<spdlog::logger> logger;
    if (state.thread_index() == 0) {
        spdlog::init_thread_pool(1 << 16, 1);
        logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("bench", bench_folder() + "/spdlog.txt", true);
    }
    for (auto _ : state) logger->info("[network.tcp_server] {}", line_text);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        spdlog::drop("bench");
        logger.reset();
    }
}
BENCHMARK(spdlog_async_info)->Threads(8)->UseRealTime();

// Add 10,000 lines, then time the stop, which is the last flush of all of them.
void kelm_flush_10000(benchmark::State& state) {
    kelm::log_manager::set_log_folder(bench_folder());
    for (auto _ : state) {
        state.PauseTiming();
        auto log = std::make_unique<kelm::log_manager>("flush.txt", 500, 1000000);
        for (int i = 0; i < 10000; ++i)
            log->add_message(line_text, kelm::log_level_info, "network", kelm::timing::date_time::now(), "node-7");
        state.ResumeTiming();
        log->stop();
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(kelm_flush_10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void spdlog_flush_10000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        spdlog::init_thread_pool(1 << 14, 1);
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>("flush", bench_folder() + "/spdlog_flush.txt", true);
        for (int i = 0; i < 10000; ++i) logger->info("[network] {}", line_text);
        state.ResumeTiming();
        logger->flush();
        spdlog::drop("flush");
        logger.reset();
        spdlog::shutdown();  // waits for the queue to drain
    }
}
BENCHMARK(spdlog_flush_10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
