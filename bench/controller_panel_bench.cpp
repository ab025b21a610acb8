// One frame of the main window's controller panel with 64 systems in its table, drawn into a
// framebuffer as the main window draws it (a frame like the last one drawn does not reach GL): an
// unchanged frame, a frame after the agent marked the panel dirty (every cell rewritten, with the
// same texts), and one after it marked the systems changed (every cell made again, drawn). Reports the
// frame time's median and 99th percentile; the budget of a frame while input arrives is 16 ms.
// Beside them, its peer in the same run: velg's own table of the same 64 rows, unchanged. Needs an
// X display with GL (xvfb-run).

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

#include "bench/gl_benchmark_main.h"
#include "bench/velg_bench_toolkit.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/gui/controller_gui.h"

namespace {

namespace velg = kelm::velg;
using kelm::socket::system_info;

constexpr int systems = 64;
constexpr int root_id = 1000;
// The main window: the panel's fixed root under a menu bar and a title bar.
constexpr int width = 1064;
constexpr int height = 648;

enum class change { none, dirty, rebuild };

void add_systems(kelm::socket::kestrix& agent) {
    std::lock_guard lock(agent.mutex_);
    for (int n = 0; n < systems; ++n) {
        const std::string name = "node-" + std::to_string(n);
        system_info& record = agent.get_or_add_system(name);
        record.name = name;
        record.ip = "10.0.0." + std::to_string(n + 1);
        record.target_workspace = "show";
        record.exe = n % 2 ? "player.exe" : "";
        record.target_valid = n % 3 != 0;
        if (n % 4 == 0) agent.settings_.selected_systems.insert(name);
    }
}

void panel_frame(benchmark::State& state, change made) {
    const velg_bench_toolkit toolkit(width, height);
    kelm::socket::kestrix_environment environment;
    environment.computer_name = [] { return "node-0"; };
    kelm::socket::kestrix agent(environment);
    add_systems(agent);
    kelm::socket::controller_gui gui(agent);
    auto* root = new velg::widget("", root_id, true, false, true, {0, 0});
    velg::velg_interface::instance().add_top_container(root);
    gui.create_gui(root);
    gui.update_gui();  // the rows, before any case's frames: a new agent's GUI starts dirty
    time_velg_frames(state, width, height, frame_drawing::as_main_window, [&] {
        {
            std::lock_guard lock(agent.mutex_);
            agent.gui_dirty_ = made == change::dirty;
            agent.systems_changed_ = made == change::rebuild;
        }
        gui.update_gui();
    });
}

BENCHMARK_CAPTURE(panel_frame, unchanged, change::none)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(panel_frame, panel_dirty, change::dirty)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(panel_frame, systems_changed, change::rebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: velg's table widget holding the same rows, eight cells each.
void velg_table_frame(benchmark::State& state) {
    const velg_bench_toolkit toolkit(width, height);
    auto* window = new velg::widget("systems", 1, true, false, true, {0, 0});
    auto* table = new velg::table("table", 2);
    velg::widget* body = table->get_body();
    body->lock_size();
    for (int row = 0; row < systems; ++row) {
        auto* cells = new velg::table::table_row(row);
        cells->insert_item(new velg::toggle("", 0, row % 4 == 0));
        for (const int cell_width : {140, 140, 240, 20, 160, 160, 20, 20}) {
            auto* text = new velg::label("node-" + std::to_string(row), 0);
            text->set_size(cell_width, 20);
            cells->insert_item(text);
        }
        body->insert_item(cells);
    }
    body->unlock_size(true);
    window->insert_item(table);
    velg::velg_interface::instance().add_top_container(window);
    time_velg_frames(state, width, height, frame_drawing::as_main_window, [] {});
}

BENCHMARK(velg_table_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return run_gl_benchmarks("kestrix controller panel bench", argc, argv); }
