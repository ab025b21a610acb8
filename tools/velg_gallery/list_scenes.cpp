/*
 * Fills a scene's empty sheet with a titled window holding one list, which add_list() builds from
 * a table of rows. The scenes then unfold, select or drag rows by their index in that table, so a
 * change to a table shifts the numbers used below it. Where rows unfold, the scene waits before it
 * returns, because the sheet's single frame is drawn right afterwards.
 */
#include "tools/velg_gallery/list_scenes.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg::gallery {
namespace {

struct row_text {
    std::string label;
    int depth = 0;
    std::vector<std::string> extra_texts;
};

// A framed list at (10, 10) of the sheet with the rows, in a titled window.
list& add_list(widget& sheet, const std::string& title, const std::vector<row_text>& rows, int mode) {
    auto* window = new widget(title, 1, true, true, false, {0, 0});
    sheet.insert_item(window);
    window->set_position(10, 10);
    auto* shown = new list("list", 2, true, false, false, {0, 0});
    window->insert_item(shown);
    shown->set_draw_frame(true);
    shown->set_selection_mode(mode);
    shown->set_items_size(190, 18);
    shown->lock_size();
    for (const row_text& row : rows) {
        // The row count before the insertion is passed both here and as the insertion index, so
        // the rows are numbered 0, 1, 2 in table order.
        auto* entry = new list_item(row.label, shown->get_row_count());
        entry->set_extra_texts(row.extra_texts);
        shown->insert_list_item(entry, shown->get_row_count(), row.depth);
    }
    shown->unlock_size(true);
    return *shown;
}

// Rows shown by unfolding fade in over 300 ms.
void let_rows_fade_in() {
    // The 50 ms beyond the fade are slack; without the wait the one frame drawn would catch the
    // rows half faded.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
}

std::vector<row_text> show_tree() {
    std::vector<row_text> rows;
    for (const auto& [label, depth] : std::vector<std::pair<const char*, int>>{
             {"Show", 0}, {"Act 1", 1}, {"Opening", 2}, {"Storm", 2}, {"Act 2", 1}, {"Finale", 2},
             {"Encore", 1}, {"Media", 0}, {"Clips", 1}, {"Stills", 1}, {"Outputs", 0}})
        rows.push_back({label, depth, {}});
    return rows;
}

}  // namespace

void flat_list_scene(widget& sheet) {
    std::vector<row_text> rows;
    // The size is read before the row is added: Render 1 gets .11 and off, Render 2 gets .12 and
    // on.
    for (const char* name : {"Render 1", "Render 2", "Display A", "Display B", "Backup", "Control"})
        rows.push_back({name, 0, {"." + std::to_string(rows.size() + 11), rows.size() % 2 ? "on" : "off"}});
    list& shown = add_list(sheet, "Systems", rows, selection_single);
    shown.select_index(2);
}

void tree_list_scene(widget& sheet) {
    list& shown = add_list(sheet, "Cue tree", show_tree(), selection_multiple);
    shown.expand_item(0, false);
    shown.expand_item(1, false);
    // Indices count hidden rows too: Media is 7 only with Finale, still folded away under Act 2,
    // included.
    shown.expand_item(7, false);
    shown.set_selected_rows({2, 3, 8}, 8);
    let_rows_fade_in();
}

void list_drag_scene(widget& sheet) {
    list& shown = add_list(sheet, "Reorder", show_tree(), selection_multiple);
    shown.expand_item(0, true);
    shown.set_items_draggable(true);
    shown.set_allow_internal_drops(true);
    shown.select_index(3);
    // The row "Storm" pressed and dragged below "Finale" with the pointer.
    velg_interface& ui = velg_interface::instance();
    const auto middle_of = [&](int row) {
        const list_item& entry = *shown.get_list_item(row);
        const vec2i at = entry.get_absolute_position();
        return vec2i{at.x + 60, at.y + entry.get_height() / 2};
    };
    // Both points are taken before the first pointer event, while the rows stand undisturbed.
    const vec2i from = middle_of(3);
    const vec2i to = middle_of(5);
    ui.on_mouse_hover(from.x, from.y);
    ui.on_mouse(from.x, from.y, mouse_button_left, mouse_press);
    // A short move of 4 pixels comes first, then the jump to the target row. No release follows,
    // so the drag is still in progress when the frame is drawn; settle() releases the button
    // afterwards.
    ui.on_mouse(from.x, from.y + 4, mouse_button_left, mouse_drag_move);
    ui.on_mouse(to.x, to.y + 4, mouse_button_left, mouse_drag_move);
    let_rows_fade_in();
}

}  // namespace kelm::velg::gallery
