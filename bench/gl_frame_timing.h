#pragma once
// What the frame benchmarks share: an offscreen colour target of the window's size, bound for a
// benchmark's span, and the frame times of a run reported as their median and 99th percentile.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "kelm/gl/framebuffer.h"
#include "kelm/gl/texture.h"

// The frame times of a run, reported as the median and the 99th percentile in milliseconds, and
// as frames per second.
class frame_times {
public:
    void add(std::chrono::steady_clock::duration time) { times_.push_back(std::chrono::duration<double, std::milli>(time).count()); }
    void report(benchmark::State& state) {
        if (times_.empty()) return;
        double total = 0;
        for (double time : times_) total += time;
        std::sort(times_.begin(), times_.end());
        state.counters["p50_ms"] = times_[times_.size() / 2];
        state.counters["p99_ms"] = times_[std::min(times_.size() - 1, times_.size() * 99 / 100)];
        state.counters["fps"] = 1000.0 * static_cast<double>(times_.size()) / total;
    }

private:
    std::vector<double> times_;
};

// Draws into a texture of the window's size, bound for the benchmark's span.
class offscreen_target {
public:
    offscreen_target(int width, int height) : fb_(0, true) {
        colour_.upload(width, height, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, true);
        fb_.bind();
        fb_.attach_texture(colour_, 0, 0);
        fb_.push_viewport(0, 0, width, height);
    }
    ~offscreen_target() {
        fb_.pop_viewport();
        fb_.unbind();
    }

private:
    kelm::gl::texture_rectangle colour_;
    kelm::gl::framebuffer fb_;
};
