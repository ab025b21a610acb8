#pragma once
// What the velg frame benchmarks share: the toolkit with its GL half and the generated skin over
// a workspace, for one benchmark, and frames of it drawn into an offscreen target and timed until
// the run ends. Needs the GL context of run_gl_benchmarks and KESTRIX_SKIN_DIR.

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>

#include "bench/gl_frame_timing.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"

class velg_bench_toolkit {
public:
    velg_bench_toolkit(int width, int height) {
        kelm::velg::install_gl_half();
        kelm::velg::velg_interface::instance().set_workspace_size(width, height);
        kelm::velg::velg_interface::instance().init_skin(KESTRIX_SKIN_DIR);
    }
    ~velg_bench_toolkit() {
        kelm::velg::uninstall_gl_half();
        kelm::velg::velg_interface::destroy_instance();
    }
    velg_bench_toolkit(const velg_bench_toolkit&) = delete;
    velg_bench_toolkit& operator=(const velg_bench_toolkit&) = delete;
};

// How the timed frames reach GL: each drawn in full, or as the main window draws them, where a
// frame like the last one drawn does not reach GL.
enum class frame_drawing { in_full, as_main_window };

// Draws frames of the workspace until the run ends, each after `prepare` (timed with it). A first
// frame, untimed, builds the vertex lists and the text caches.
template <typename before_frame>
void time_velg_frames(benchmark::State& state, int width, int height, frame_drawing drawing,
                      before_frame&& prepare) {
    offscreen_target target(width, height);
    frame_times times;
    const auto clear = [] { glClear(GL_COLOR_BUFFER_BIT); };
    prepare();
    kelm::velg::draw_frame(true, clear);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        prepare();
        if (drawing == frame_drawing::as_main_window) {
            kelm::velg::draw_frame(false, clear);
        } else {
            clear();
            kelm::velg::velg_interface::instance().draw();
        }
        glFinish();
        times.add(std::chrono::steady_clock::now() - start);
    }
    times.report(state);
}
