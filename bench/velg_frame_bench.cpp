// One frame of a window holding a 64-row, 8-column table of text and toggles, drawn into a
// framebuffer: by velg (an unchanged frame, and a frame after one cell changed) and, as the
// peer in the same run, by Dear ImGui drawing the same table with the same font size. Reports
// the frame time's median and 99th percentile. Beside them, that table in a 640 x 480 container
// dragged by its title bar across a full-HD workspace, a pointer move and a frame per iteration,
// in frames per second. Needs an X display with GL (xvfb-run).

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/gl_benchmark_main.h"
#include "bench/velg_bench_toolkit.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace {

using namespace kelm::gl;
namespace velg = kelm::velg;

constexpr int rows = 64;
constexpr int text_columns = 6;
constexpr int toggle_columns = 2;
constexpr int width = 1280;
constexpr int height = 1024;
constexpr float font_pixels = 11;
constexpr const char* font_file = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
// velg's cells: about the column width ImGui gives eight columns over the window, and the row
// pitch of both.
constexpr int cell_width = width / (text_columns + toggle_columns) - 4;
constexpr int cell_height = 15;
constexpr int toggle_size = 13;
// The dragged container and its workspace.
constexpr int full_hd_width = 1920;
constexpr int full_hd_height = 1080;
constexpr int dragged_width = 640;
constexpr int dragged_height = 480;

std::string cell_text(int row, int column) {
    return "node-" + std::to_string(row) + " c" + std::to_string(column);
}

// Where velg's table is shown: the workspace's size and its container's.
struct table_frame {
    int workspace_width;
    int workspace_height;
    int window_width;
    int window_height;
    bool title_bar;  // with a title bar to drag it by, or fixed in place
};
constexpr table_frame filling_the_window{width, height, width, height, false};

// The window of velg's table: a top widget (filling the workspace unless told otherwise),
// holding a table whose body has one striped table row per row, each with its text cells
// (labels) and its toggles.
class velg_table_window {
public:
    explicit velg_table_window(const table_frame& frame = filling_the_window)
        : toolkit_(frame.workspace_width, frame.workspace_height) {
        velg::velg_interface& ui = velg::velg_interface::instance();
        window_ = new velg::widget("systems", 1, true, frame.title_bar, !frame.title_bar, {0, 0});
        window_->lock_size();
        window_->set_scroll_policy(velg::scroll_never, velg::scroll_never);
        window_->set_child_alignment(1, 0);
        auto* systems = new velg::table("table", 2);
        velg::widget* body = systems->get_body();
        body->lock_size();
        for (int row = 0; row < rows; ++row) body->insert_item(make_row(row));
        body->unlock_size(true);
        window_->insert_item(systems);
        window_->set_size(frame.window_width, frame.window_height);
        window_->unlock_size(true);
        ui.add_top_container(window_);
        window_->set_position(0, 0);
    }
    ~velg_table_window() {
        velg::velg_interface::instance().remove_top_container(window_, true);
    }
    velg_table_window(const velg_table_window&) = delete;
    velg_table_window& operator=(const velg_table_window&) = delete;

    velg::widget& window() { return *window_; }

    // Gives one text cell a new text: the first cell of a row that moves on each call.
    void change_a_cell() {
        velg::label& cell = *cells_[static_cast<size_t>(changes_ % rows * text_columns)];
        cell.set_label("changed " + std::to_string(changes_++));
    }

private:
    velg::table::table_row* make_row(int row) {
        auto* cells = new velg::table::table_row(row);
        cells->lock_size();
        for (int column = 0; column < text_columns; ++column) {
            auto* text = new velg::label(cell_text(row, column), 0);
            text->set_size(cell_width, cell_height);
            text->set_alignment(1, 0);  // left, as ImGui puts its cells' text
            cells_.push_back(text);
            cells->insert_item(text);
        }
        for (int column = 0; column < toggle_columns; ++column) {
            auto* on = new velg::toggle("", 0, false);
            on->set_size(toggle_size, toggle_size);
            cells->insert_item(on);
        }
        cells->unlock_size(true);
        return cells;
    }

    velg_bench_toolkit toolkit_;
    velg::widget* window_ = nullptr;
    std::vector<velg::label*> cells_;
    int changes_ = 0;
};

// velg's frame pass over the table: unchanged, or with one cell's text changed before the frame
// (the change is timed with it).
void velg_table_frame(benchmark::State& state, bool change_a_cell) {
    velg_table_window table;
    time_velg_frames(state, width, height, frame_drawing::in_full, [&] {
        if (change_a_cell) table.change_a_cell();
    });
}

BENCHMARK_CAPTURE(velg_table_frame, unchanged, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(velg_table_frame, one_cell_changed, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The table's container held by its title bar and moved 8 pixels before each frame, to and fro
// across the full-HD workspace (the move is timed with its frame).
void velg_container_drag(benchmark::State& state) {
    velg_table_window table({full_hd_width, full_hd_height, dragged_width, dragged_height, true});
    offscreen_target target(full_hd_width, full_hd_height);
    frame_times times;
    velg::velg_interface& ui = velg::velg_interface::instance();
    ui.draw();
    constexpr int step = 8;
    // Held at its middle, 5 pixels into its title bar; the sweep stays clear of the workspace's
    // edges, which would snap it still.
    constexpr int margin = 32;
    constexpr int grip_y = margin + 5;
    constexpr int far_left = dragged_width / 2 + margin;
    constexpr int far_right = full_hd_width - dragged_width / 2 - margin;
    table.window().set_position(margin, margin);
    int x = far_left;
    int direction = 1;
    int still_frames = 0;
    int last_left = table.window().get_position().x;
    ui.on_mouse(x, grip_y, velg::mouse_button_left, velg::mouse_press);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (x + direction * step > far_right || x + direction * step < far_left) direction = -direction;
        x += direction * step;
        ui.on_mouse(x, grip_y, velg::mouse_button_none, velg::mouse_drag_move);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.draw();
        glFinish();
        times.add(std::chrono::steady_clock::now() - start);
        const int left = table.window().get_position().x;
        still_frames += left == last_left;
        last_left = left;
    }
    ui.on_mouse(x, grip_y, velg::mouse_button_left, velg::mouse_release);
    // Frames of a container that stayed put would time less than a drag.
    if (still_frames > 0) state.SkipWithError("the container did not follow the pointer");
    times.report(state);
}

BENCHMARK(velg_container_drag)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer: the same table as an ImGui table of text cells and check boxes.
void imgui_table_frame(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.IniFilename = nullptr;
    io.Fonts->AddFontFromFileTTF(font_file, font_pixels);
    // Rows as tall as velg's, so that both draw all 64 of them.
    ImGui::GetStyle().CellPadding.y = 1;
    ImGui::GetStyle().FramePadding.y = 1;
    ImGui_ImplOpenGL2_Init();
    std::vector<std::string> texts;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < text_columns; ++column) texts.push_back(cell_text(row, column));
    std::vector<char> toggles(rows * toggle_columns, 0);
    offscreen_target target(width, height);
    frame_times times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ImGui_ImplOpenGL2_NewFrame();
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, height));
        ImGui::Begin("systems", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::BeginTable("table", text_columns + toggle_columns, ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg)) {
            for (int row = 0; row < rows; ++row) {
                ImGui::TableNextRow();
                for (int column = 0; column < text_columns; ++column) {
                    ImGui::TableSetColumnIndex(column);
                    ImGui::TextUnformatted(texts[static_cast<size_t>(row * text_columns + column)].c_str());
                }
                for (int column = 0; column < toggle_columns; ++column) {
                    ImGui::TableSetColumnIndex(text_columns + column);
                    ImGui::PushID(row * toggle_columns + column);
                    bool on = toggles[static_cast<size_t>(row * toggle_columns + column)] != 0;
                    ImGui::Checkbox("##on", &on);
                    ImGui::PopID();
                }
            }
            ImGui::EndTable();
        }
        ImGui::End();
        ImGui::Render();
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        glFinish();
        times.add(std::chrono::steady_clock::now() - start);
    }
    times.report(state);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext();
}

BENCHMARK(imgui_table_frame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return run_gl_benchmarks("kestrix velg frame bench", argc, argv); }
