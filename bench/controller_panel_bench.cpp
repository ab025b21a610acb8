// One frame of the main window's controller panel with 64 systems in its table, drawn into a
// framebuffer as the main window draws it (a frame like the last one drawn does not reach GL): an
// unchanged frame, a frame after the agent marked the panel dirty (every cell rewritten, with the
// same texts), and one after it marked the systems changed (every cell made again, drawn). Reports the
// frame time's median and 99th percentile; the budget of a frame while input arrives is 16 ms.
// Beside them, its peer in the same run: velg's own table of the same 64 rows, unchanged. Needs an
// X display with GL (xvfb-run).

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "bench/gl_benchmark_main.h"
#include "bench/gl_frame_timing.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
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

// A toolkit with its GL half and skin, over the window's workspace, for one benchmark.
class toolkit {
public:
    toolkit() {
        velg::install_gl_half();
        velg::velg_interface::instance().set_workspace_size(width, height);
        velg::velg_interface::instance().init_skin(KESTRIX_SKIN_DIR);
    }
    ~toolkit() {
        velg::uninstall_gl_half();
        velg::velg_interface::destroy_instance();
    }
    toolkit(const toolkit&) = delete;
    toolkit& operator=(const toolkit&) = delete;
};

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

// Draws frames until the run ends, each after the change, timing the update and the draw.
template <typename before_frame>
void time_frames(benchmark::State& state, before_frame&& prepare) {
    offscreen_target target(width, height);
    frame_times times;
    const auto clear = [] { glClear(GL_COLOR_BUFFER_BIT); };
    prepare();
    velg::draw_frame(true, clear);  // the first frame builds the vertex lists and the text caches
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        prepare();
        // As the main window draws: a frame like the last one drawn does not reach GL.
        velg::draw_frame(false, clear);
        glFinish();
        times.add(std::chrono::steady_clock::now() - start);
    }
    times.report(state);
}

void panel_frame(benchmark::State& state, change made) {
    toolkit gl_toolkit;
    kelm::socket::kestrix_environment environment;
    environment.computer_name = [] { return "node-0"; };
    kelm::socket::kestrix agent(environment);
    add_systems(agent);
    kelm::socket::controller_gui gui(agent);
    auto* root = new velg::widget("", root_id, true, false, true, {0, 0});
    velg::velg_interface::instance().add_top_container(root);
    gui.create_gui(root);
    time_frames(state, [&] {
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
    toolkit gl_toolkit;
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
    time_frames(state, [] {});
}

BENCHMARK(velg_table_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return run_gl_benchmarks("kestrix controller panel bench", argc, argv); }
