// A list of 10,000 rows with string ids: built, sorted (the rows filled again in label order:
// the list keeps its rows in the order it is given), scrolled by one page and all selected.
// Each is set against a frame (16 ms): scrolling and selecting all must stay far below it, a
// whole fill near it. The peer builds the same number of plain items with
// string ids in a plain container: what any 10,000 children cost the toolkit. Fixed font metrics
// stand in for the font manager.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace {

using namespace kelm::velg;

constexpr int row_count = 10000;
constexpr int page_height = 400;

void use_fixed_metrics() {
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    benchmark::DoNotOptimize(installed);
}

// Labels in shuffled order, the same in every run.
std::vector<std::string> shuffled_labels() {
    std::vector<std::string> labels;
    for (int n = 0; n < row_count; ++n) labels.push_back("clip " + std::to_string(n));
    std::shuffle(labels.begin(), labels.end(), std::mt19937(42));
    return labels;
}

// The rows, one batch: one layout at the end.
void fill(list& target, const std::vector<std::string>& labels) {
    target.lock_size();
    for (size_t n = 0; n < labels.size(); ++n) {
        auto* entry = new list_item(labels[n], static_cast<int>(n));
        entry->set_str_id(labels[n]);
        target.append_list_item(entry);
    }
    target.unlock_size(true);
}

std::unique_ptr<list> make_list() {
    auto made = std::make_unique<list>("clips", 1, true, false, false, vec2i{0, 0});
    made->set_auto_size(false);
    made->set_size(300, page_height);
    made->set_selection_mode(selection_multiple);
    return made;
}

std::unique_ptr<list> filled_list() {
    std::unique_ptr<list> made = make_list();
    fill(*made, shuffled_labels());
    return made;
}

void list_build_10000_rows(benchmark::State& state) {
    use_fixed_metrics();
    const std::vector<std::string> labels = shuffled_labels();
    for (auto _ : state) {
        std::unique_ptr<list> built = make_list();
        fill(*built, labels);
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(list_build_10000_rows)->Unit(benchmark::kMillisecond);

void list_sort_10000_rows(benchmark::State& state) {
    use_fixed_metrics();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<list> subject = filled_list();
        state.ResumeTiming();
        std::vector<std::string> labels;
        for (const list_item* entry : subject->get_list_items()) labels.push_back(entry->get_label());
        std::ranges::sort(labels);
        subject->lock_size();
        subject->clear(false);
        subject->unlock_size(false);
        fill(*subject, labels);
        state.PauseTiming();
        subject.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(list_sort_10000_rows)->Unit(benchmark::kMillisecond);

void list_scroll_one_page_of_10000_rows(benchmark::State& state) {
    use_fixed_metrics();
    std::unique_ptr<list> subject = filled_list();
    const double page = static_cast<double>(page_height) / (subject->get_content_size().y - page_height);
    double at = 0;
    for (auto _ : state) {
        at = at + page > 1 ? 0 : at + page;
        subject->set_scroll_position(at);
    }
}
BENCHMARK(list_scroll_one_page_of_10000_rows)->Unit(benchmark::kMillisecond);

void list_select_all_10000_rows(benchmark::State& state) {
    use_fixed_metrics();
    std::unique_ptr<list> subject = filled_list();
    for (auto _ : state) {
        subject->select_all_visible();
        state.PauseTiming();
        subject->clear_selection();
        state.ResumeTiming();
    }
}
BENCHMARK(list_select_all_10000_rows)->Unit(benchmark::kMillisecond);

// The peer: 10,000 plain items with string ids in one container, one layout at the end.
void plain_container_of_10000_items(benchmark::State& state) {
    use_fixed_metrics();
    const std::vector<std::string> labels = shuffled_labels();
    for (auto _ : state) {
        auto built = std::make_unique<widget>("clips", 1, true, false, false, vec2i{0, 0});
        built->lock_size();
        for (const std::string& text : labels) {
            auto* entry = new label(text, invalid_id);
            entry->set_str_id(text);
            built->insert_item(entry);
        }
        built->unlock_size(true);
        state.PauseTiming();
        built.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(plain_container_of_10000_items)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
