#pragma once
// One run of a step in a forked child, whose heap has never held what the step builds: the
// first build of a process takes its memory fresh from the kernel, one page fault per page, and
// on a loaded machine that can cost more than the build. The child reports the step's time by
// its own clock, the processor time it took, its peak resident size and its page faults; the
// benchmark shows the time as the iteration's and the others as counters. The processor time and
// the page faults, unlike the time, do not grow with the load of a shared machine.

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct fresh_process_run {
    double seconds = -1;
    double cpu_seconds = 0;
    double peak_mb = 0;
    double page_faults = 0;
};

inline double processor_seconds(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <typename step>
fresh_process_run run_in_fresh_process(step&& run) {
    fresh_process_run measured;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return measured;
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        auto kept = run();
        fresh_process_run done;
        done.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        done.cpu_seconds = processor_seconds(usage) - processor_seconds(before);
        done.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        done.page_faults = static_cast<double>(usage.ru_minflt + usage.ru_majflt);
        benchmark::DoNotOptimize(kept);
        const bool sent = write(pipe_ends[1], &done, sizeof done) == sizeof done;
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    if (child < 0 || read(pipe_ends[0], &measured, sizeof measured) != sizeof measured) measured.seconds = -1;
    close(pipe_ends[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return measured;
}

// A manual-time benchmark of the step, each iteration in a fresh process.
template <typename step>
void time_in_fresh_processes(benchmark::State& state, step&& run) {
    double cpu_ms = 0;
    double peak_mb = 0;
    double page_faults = 0;
    for (auto _ : state) {
        const fresh_process_run measured = run_in_fresh_process(run);
        if (measured.seconds < 0) {
            state.SkipWithError("the child process failed");
            break;
        }
        state.SetIterationTime(measured.seconds);
        cpu_ms += measured.cpu_seconds * 1000.0;
        peak_mb += measured.peak_mb;
        page_faults += measured.page_faults;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = benchmark::Counter(peak_mb, benchmark::Counter::kAvgIterations);
    state.counters["page_faults"] = benchmark::Counter(page_faults, benchmark::Counter::kAvgIterations);
}
