#pragma once
// The main of a benchmark that draws with GL: a small window whose context stays current for the
// whole run. Needs an X display with GL (xvfb-run).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "kelm/gl/gl_window.h"

inline int run_gl_benchmarks(const char* title, int argc, char** argv) {
    kelm::gl::gl_window window(title, 0, 0, 64, 48, kelm::platform::ws_popup, true);
    window.create_context(true, 0, true);
    if (!window.context().native_context()) {
        std::fprintf(stderr, "an X display with GL is needed (DISPLAY)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
