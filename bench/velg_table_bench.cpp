// A table of 10,000 rows of 4 text cells: built (shape, texts, ids, first rebuild), sorted (a
// press on a sortable header, the texts put in the new order, the rebuild), scrolled by one page
// (the body's slider moved one page and a frame pass), and all selected (Ctrl+A and the
// rebuild), in milliseconds. Each runs with a string id on every row header (as the file
// dialog names its rows) and, as the peer, with int ids only: string ids must not make a large
// table stall. Fixed font metrics stand in for the font manager.
//
// The first table of a process takes its memory fresh from the kernel, with a page fault for
// each page the heap hands out (the table's own parts come in large pages); on a virtual machine
// that can cost more than the build itself. So the builds run after a first table, and
// first_build measures a build in a fresh process apart.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/fresh_process.h"
#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace {

using namespace kelm::velg;

constexpr int row_count = 10000;
constexpr int column_count = 4;
constexpr int row_height = 16;

std::shared_ptr<fixed_metrics_backend> use_fixed_metrics() {
    static const std::shared_ptr<fixed_metrics_backend> installed = [] {
        auto made = std::make_shared<fixed_metrics_backend>(7, 13);
        set_backend(made);
        return made;
    }();
    return installed;
}

std::string cell_text(int row, int column) {
    return "node-" + std::to_string(row) + " c" + std::to_string(column);
}

// A window holding the table, 1280 x 1024 with headers.
class table_window {
public:
    explicit table_window(bool string_ids) {
        use_fixed_metrics();
        velg_interface& ui = velg_interface::instance();
        ui.set_workspace_size(1280, 1024);
        window_ = new widget("window", 1, true, false, true, {0, 0});
        window_->set_scroll_policy(scroll_never, scroll_never);
        window_->set_size(1280, 1024);
        ui.add_top_container(window_);
        window_->set_position(0, 0);
        table_ = new table("files", 2);
        table_->set_size(1200, 1000);
        window_->insert_item(table_);
        fill(string_ids);
    }
    ~table_window() { velg_interface::instance().remove_top_container(window_, true); }
    table_window(const table_window&) = delete;
    table_window& operator=(const table_window&) = delete;

    table& get() { return *table_; }

private:
    void fill(bool string_ids) {
        table_->set_dimensions(row_count, column_count);
        table_->set_row_header_width(60);
        table_->set_column_header_height(20);
        table_->set_sortable_headers(true);
        table_->get_selection()->set_mode(table_selection_rows);
        for (int column = 0; column < column_count; ++column) table_->get_column_header(column)->set_width(200);
        for (int row = 0; row < row_count; ++row) {
            auto header = table_->get_row_header(row);
            header->set_height(row_height);
            header->set_cell_id(row);
            if (string_ids) header->set_str_id("row_" + std::to_string(row));
            for (int column = 0; column < column_count; ++column) table_->get_cell(row, column)->set_label(cell_text(row, column));
        }
        table_->rebuild_cells();
    }

    widget* window_ = nullptr;
    table* table_ = nullptr;
};

void build(benchmark::State& state, bool string_ids) {
    std::make_unique<table_window>(string_ids).reset();
    for (auto _ : state) {
        auto made = std::make_unique<table_window>(string_ids);
        benchmark::DoNotOptimize(made->get().get_row_count());
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
}

// One build in a fresh process, with its peak memory and page faults.
void first_build(benchmark::State& state) {
    time_in_fresh_processes(state, [] { return std::make_unique<table_window>(true); });
}

void sort(benchmark::State& state, bool string_ids) {
    table_window shown(string_ids);
    table& files = shown.get();
    mouse_info press;
    press.action = mouse_press;
    std::vector<int> order(row_count);
    for (int n = 0; n < row_count; ++n) order[static_cast<size_t>(n)] = n;
    for (auto _ : state) {
        files.get_column_header(0)->mouse_event(press);
        velg_interface::instance().process_events();
        std::reverse(order.begin(), order.end());
        for (int row = 0; row < row_count; ++row)
            for (int column = 0; column < column_count; ++column)
                files.get_cell(row, column)->set_label(cell_text(order[static_cast<size_t>(row)], column));
        files.rebuild_cells();
    }
}

void scroll_one_page(benchmark::State& state, bool string_ids) {
    table_window shown(string_ids);
    table& files = shown.get();
    velg_interface& ui = velg_interface::instance();
    ui.draw();
    widget* body = files.get_body();
    const double page = static_cast<double>(body->get_height()) / (body->get_content_size().y - body->get_height());
    double at = 0;
    for (auto _ : state) {
        at = at + page > 1.0 ? 0.0 : at + page;
        body->set_scroll_position(at);
        ui.draw();
    }
}

void select_all(benchmark::State& state, bool string_ids) {
    table_window shown(string_ids);
    table& files = shown.get();
    const std::shared_ptr<fixed_metrics_backend> keys = use_fixed_metrics();
    for (auto _ : state) {
        files.get_selection()->clear();
        files.rebuild_cells();
        keys->set_modifier_keys({.control = true});
        int pressed = 1;
        files.key_event('A', pressed);
        keys->set_modifier_keys({});
        files.rebuild_cells();
        velg_interface::instance().process_events();
    }
}

BENCHMARK(first_build)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build, string_ids, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(build, int_ids, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sort, string_ids, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sort, int_ids, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll_one_page, string_ids, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scroll_one_page, int_ids, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(select_all, string_ids, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(select_all, int_ids, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
