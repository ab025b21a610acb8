// The toolkit core's costs on trees of the controller's size and beyond: building 10,000 items
// in 100 containers, lookups by id through the interface (items per second), one layout pass
// of the whole tree, a systems table of 64 rows of 8 cells, which must lay out well under a
// millisecond, a press and its release on that table (input event to handled), 16,000 rows by
// string id inserted and deleted within twice the time of rows by int id, and one frame pass of
// the 10,000 items. Fixed font metrics stand in for the font manager.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/fixed_metrics_backend.h"
#include "kelm/gl/ui/velg/mouse_data.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace {

using namespace kelm::velg;

constexpr int container_count = 100;
constexpr int items_per_container = 100;

class cell : public item {
public:
    cell(const std::string& label, int id) : item(label, id) {}
    int get_type() const override { return type_id::label; }
};

void use_fixed_metrics() {
    static const bool installed = [] {
        set_backend(std::make_shared<fixed_metrics_backend>(7, 13));
        return true;
    }();
    benchmark::DoNotOptimize(installed);
}

// A window of 100 panels of 100 items, ids 1 to 10,000 for the items.
widget* build_tree() {
    auto* root = new widget("tree", 1000000, true, true, false, {0, 0});
    root->lock_size();
    for (int c = 0; c < container_count; ++c) {
        auto* panel = new widget("panel", 2000000 + c, true, false, true, {0, 0});
        panel->lock_size();
        for (int n = 0; n < items_per_container; ++n)
            panel->insert_item(new cell("item", 1 + c * items_per_container + n));
        panel->unlock_size(true);
        root->insert_item(panel);
    }
    root->unlock_size(true);
    return root;
}

void build_tree_of_10000_items(benchmark::State& state) {
    use_fixed_metrics();
    for (auto _ : state) {
        widget* root = build_tree();
        state.PauseTiming();
        delete root;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * container_count * items_per_container);
}
BENCHMARK(build_tree_of_10000_items)->Unit(benchmark::kMillisecond);

void lookups_by_id(benchmark::State& state) {
    use_fixed_metrics();
    velg_interface& ui = velg_interface::instance();
    widget* root = build_tree();
    ui.add_top_container(root);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any_id(1, container_count * items_per_container);
    for (auto _ : state) benchmark::DoNotOptimize(ui.get_item(any_id(random), type_id::label));
    state.SetItemsProcessed(state.iterations());
    ui.remove_top_container(root, true);
}
BENCHMARK(lookups_by_id);

void layout_pass_of_the_whole_tree(benchmark::State& state) {
    use_fixed_metrics();
    std::unique_ptr<widget> root(build_tree());
    const std::vector<item*> panels = root->get_items();
    for (auto _ : state) {
        root->lock_size();
        for (item* panel : panels) panel->update_size();
        root->unlock_size(true);
    }
    state.SetItemsProcessed(state.iterations() * container_count * items_per_container);
}
BENCHMARK(layout_pass_of_the_whole_tree)->Unit(benchmark::kMicrosecond);

// One frame pass over the whole tree through the null painter: the toolkit's own cost per frame,
// every panel clipped to its window and the items outside the clip skipped before they fill.
void frame_pass_of_the_whole_tree(benchmark::State& state) {
    use_fixed_metrics();
    velg_interface& ui = velg_interface::instance();
    ui.set_workspace_size(1920, 1080);
    widget* root = build_tree();
    ui.add_top_container(root);
    for (auto _ : state) ui.draw();
    ui.remove_top_container(root, true);
}
BENCHMARK(frame_pass_of_the_whole_tree)->Unit(benchmark::kMicrosecond);

class icon : public item {
public:
    icon() : item("", invalid_id) {}
    int get_type() const override { return type_id::icon; }
};

// A table cell as the table builds it: horizontal, never scrolled, no minimum; its icon first,
// then a text container holding its label.
widget* make_cell(const std::string& text, int id) {
    auto* table_cell = new widget("", id, true, false, true, {0, 0});
    table_cell->lock_size();
    table_cell->set_layout_mode(layout_horizontal);
    table_cell->set_scroll_policy(scroll_never, scroll_never);
    table_cell->set_min_size(0, 0);
    auto* image = new icon();
    image->set_size(0, 0);
    table_cell->insert_item(image);
    auto* text_container = new widget("", invalid_id, true, false, true, {0, 0});
    text_container->insert_item(new cell(text, invalid_id));
    table_cell->insert_item(text_container);
    table_cell->unlock_size(true);
    return table_cell;
}

// The controller's systems table: a body of 64 rows of 8 such cells.
std::unique_ptr<widget> build_systems_table() {
    auto body = std::make_unique<widget>("systems", 1, true, false, true, vec2i{0, 0});
    body->set_size(900, 400);
    body->set_margin(0);
    body->set_spacing(0);
    body->lock_size();
    for (int row = 0; row < 64; ++row) {
        auto* table_row = new widget("", invalid_id, true, false, true, {0, 0});
        table_row->set_layout_mode(layout_horizontal);
        table_row->lock_size();
        for (int column = 0; column < 8; ++column) table_row->insert_item(make_cell("192.168.1.100", 100 + row * 8 + column));
        table_row->unlock_size(true);
        body->insert_item(table_row);
    }
    body->unlock_size(true);
    return body;
}

// The table laid out once per pass.
void systems_table_of_64_rows(benchmark::State& state) {
    use_fixed_metrics();
    std::unique_ptr<widget> body = build_systems_table();
    const std::vector<item*> rows = body->get_items();
    for (auto _ : state) {
        body->lock_size();
        for (item* table_row : rows) table_row->update_size();
        body->unlock_size(true);
    }
}
BENCHMARK(systems_table_of_64_rows)->Unit(benchmark::kMicrosecond);

// Input event to handled: a left press and its release on a cell of the table, shown as a top
// container of a full-HD workspace; the pointer walks the first cells of the rows in view so that
// each press finds a new item. One iteration is the two events.
void press_on_the_systems_table(benchmark::State& state) {
    use_fixed_metrics();
    velg_interface& ui = velg_interface::instance();
    ui.set_workspace_size(1920, 1080);
    widget* body = build_systems_table().release();
    ui.add_top_container(body);
    body->set_position(100, 100);
    std::vector<const item*> targets;
    for (item* table_row : body->get_items())
        if (table_row->get_position().y + table_row->get_size().y <= body->get_size().y)
            targets.push_back(static_cast<widget*>(table_row)->get_items().front());
    int missed = 0;
    size_t next = 0;
    for (auto _ : state) {
        const item& target = *targets[next++ % targets.size()];
        const vec2i corner = target.get_absolute_position();
        const int x = corner.x + target.get_size().x / 2;
        const int y = corner.y + target.get_size().y / 2;
        ui.on_mouse(x, y, mouse_button_left, mouse_press);
        ui.on_mouse(x, y, mouse_button_left, mouse_release);
        // A press focuses what it hit: the cell or an item inside it.
        const item* focused = ui.get_focused_item();
        while (focused && focused != &target) focused = focused->get_parent();
        missed += focused == nullptr;
    }
    if (missed > 0) state.SkipWithError("presses fell beside the cells aimed at");
    state.counters["rows_in_view"] = static_cast<double>(targets.size());
    ui.remove_top_container(body, true);
}
BENCHMARK(press_on_the_systems_table)->Unit(benchmark::kMicrosecond);

// 16,000 rows inserted into a list body and deleted again, found by a string id each (all with
// invalid_id, as list rows are) or by an int id each: both must stay logarithmic per row.
void insert_and_delete_16000_rows(benchmark::State& state, bool string_ids) {
    use_fixed_metrics();
    constexpr int row_count = 16000;
    widget body("body", 1, true, false, true, {0, 0});
    for (auto _ : state) {
        body.lock_size();
        for (int n = 0; n < row_count; ++n) {
            auto* row = new cell("row", string_ids ? invalid_id : 10 + n);
            if (string_ids) row->set_str_id("row_" + std::to_string(n));
            body.insert_item(row);
        }
        body.clear(false);
        body.unlock_size(false);
    }
    state.SetItemsProcessed(state.iterations() * row_count);
}
BENCHMARK_CAPTURE(insert_and_delete_16000_rows, string_ids, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(insert_and_delete_16000_rows, int_ids, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
