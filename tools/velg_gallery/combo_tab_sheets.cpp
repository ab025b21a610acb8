/*
 * Supplies combos and tab widgets with sample content in two ways. The sheet functions return a
 * new widget staged in the state asked for, while the scene functions build a window inside a
 * given sheet and then open, type, scroll or tear off. Scenes act through the shared
 * velg_interface and end by handling its events and waiting for the fade, so their steps can't be
 * reordered freely.
 */
#include "tools/velg_gallery/combo_tab_sheets.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg::gallery {
namespace {

// The filtered scene depends on these names: the "ay" it types occurs in "Display port 2" and
// "Relay monitor" and in no other entry.
const char* const display_names[] = {"Main stage", "Display port 2", "Side screen", "Relay monitor", "Gallery wall"};

// A template, so that a plain combo and a staged one get the same entries. Ids run from 1 to 5,
// whereas the selection goes by index; the two numbers are not interchangeable.
template <typename shown>
void fill_combo(shown& box) {
    int id = 0;
    for (const char* name : display_names) box.insert_item({name, ++id});
    box.select_index(1);
}

// A page with a few lines of text, as a settings section would have.
widget* make_page(const std::string& name, int id) {
    auto* page = new widget(name, id, true, true, false, {0, 0});
    for (const char* line : {"Adapter: eth0", "Multicast: 239.0.0.1", "Port: 40001"})
        page->insert_item(new label(name + " - " + line, invalid_id));
    page->set_size(260, 90);
    return page;
}

// At most 6 pages, the length of names; a higher count would read past the array. Page ids start
// at 10, clear of the id 1 that the tab widgets here use.
tab_widget* make_tabs(tab_widget* tabs, int pages) {
    const char* const names[] = {"Network", "Displays", "Target", "Update", "Mosaic", "EDID"};
    for (int n = 0; n < pages; ++n) tabs->insert_item(make_page(names[n], 10 + n));
    return tabs;
}

item* make_combo_sheet(widget_state state) {
    auto* box = new staged<combo>("Display", 1);
    fill_combo(*box);
    // Only the width is chosen here; the height is read back from the combo and kept.
    box->set_size(160, box->get_height());
    box->stage(state);
    return box;
}

item* make_tabs_sheet(widget_state state) {
    auto* tabs = new staged<tab_widget>("Tabs", 1, true, false, true, vec2i{0, 0}, false);
    make_tabs(tabs, 3);
    tabs->set_current_tab(1);
    tabs->stage(state);
    return tabs;
}

// A window at the sheet's top left holding one combo at `combo_y`.
combo* window_with_combo(widget& sheet, int combo_y) {
    auto* window = new widget("Output", 1, true, true, false, {0, 0});
    // The window grows with the combo's position: 70 high for combo_y 30, 240 for 200.
    window->set_size(220, combo_y + 40);
    sheet.insert_item(window);
    window->set_position(10, 10);
    auto* box = new combo("Display", 2);
    fill_combo(*box);
    box->set_size(180, box->get_height());
    window->insert_item(box);
    box->set_position(10, combo_y);
    return box;
}

void hover(const item& shown) {
    // Aims at the centre of the item, which must already be laid out, as its position and size are
    // read at once.
    const vec2i at = shown.get_absolute_position();
    velg_interface::instance().on_mouse_hover(at.x + shown.get_width() / 2, at.y + shown.get_height() / 2);
}

void press_key(int key) {
    int state = key_state_pressed;
    velg_interface::instance().on_key(key, state);
}

// What the scene's calls sent is handled, and the windows fade in over 300 ms.
void let_fade_in() {
    // Events are handled before the wait, so that a fade they start falls within it. The sleep
    // blocks the calling thread, 50 ms longer than the fade.
    velg_interface::instance().process_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
}

void combo_open_scene(widget& sheet) {
    combo* box = window_with_combo(sheet, 30);
    box->open_drop_down();
    // The list is opened before its entry is fetched, since the pointer needs the entry's place on
    // screen.
    hover(*box->get_drop_down()->get_list_item(3));
    let_fade_in();
}

void combo_filtered_scene(widget& sheet) {
    combo* box = window_with_combo(sheet, 30);
    box->open_drop_down();
    // Typed into the list: the keys go on into the search field.
    for (char c : std::string("ay")) {
        // Each letter goes out twice, as an upper-case key code and then as the character typed:
        // 'A', then 'a'. The cast is needed because toupper is undefined for negative values other
        // than EOF.
        press_key(std::toupper(static_cast<unsigned char>(c)));
        velg_interface::instance().on_char(c);
    }
    let_fade_in();
}

void combo_upward_scene(widget& sheet) {
    // The combo's top lands at 10 + 200 = 210 in a sheet 290 high, leaving 80 pixels below it,
    // against 160 in the scene that opens downward.
    combo* box = window_with_combo(sheet, 200);
    box->open_drop_down();
    hover(*box->get_drop_down()->get_list_item(1));
    let_fade_in();
}

tab_widget* window_with_tabs(widget& sheet, int pages) {
    auto* tabs = new tab_widget("Settings", 1, true, true, false, {0, 0}, true);
    make_tabs(tabs, pages);
    sheet.insert_item(tabs);
    tabs->set_position(10, 10);
    return tabs;
}

void tabs_overflow_scene(widget& sheet) {
    tab_widget* tabs = window_with_tabs(sheet, 6);
    // Sizing from the tabs is switched off before the fixed width of 360 is set. update_size comes
    // between, ahead of the height being read back.
    tabs->set_width_from_tabs(false);
    tabs->update_size();
    tabs->set_size(360, tabs->get_height());
    tabs->scroll_tabs_right();
    tabs->set_current_tab(2);
    let_fade_in();
}

void tabs_torn_off_scene(widget& sheet) {
    tab_widget* tabs = window_with_tabs(sheet, 3);
    // The page is made floating first and given its own position afterwards.
    tabs->set_tab_floating(1, true);
    tabs->get_pages()[1]->set_position(90, 170);
    let_fade_in();
}

}  // namespace

const std::vector<std::pair<std::string, widget_maker>>& combo_tab_sheets() {
    static const std::vector<std::pair<std::string, widget_maker>> sheets{
        {"combo_with_entries", make_combo_sheet},
        {"tab_widget_pages", make_tabs_sheet},
    };
    return sheets;
}

const std::vector<gallery_scene>& combo_tab_scenes() {
    static const std::vector<gallery_scene> scenes{
        {"combo_open", {260, 200}, combo_open_scene},
        {"combo_open_filtered", {260, 200}, combo_filtered_scene},
        {"combo_open_upward", {260, 290}, combo_upward_scene},
        {"tab_widget_overflowing", {400, 200}, tabs_overflow_scene},
        {"tab_widget_torn_off", {420, 320}, tabs_torn_off_scene},
    };
    return scenes;
}

}  // namespace kelm::velg::gallery
