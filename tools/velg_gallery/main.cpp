// velg_gallery <folder>: draws every widget class of the toolkit in each state (free, hover,
// pressed, on, disabled) with the GL half and the generated skin, one PNG sheet per class, for a
// human look, and a few scenes of widgets in use (menus opened with the pointer). Needs an X
// display with GL (xvfb-run); answers 1 when a sheet cannot be drawn.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kelm/gl/gl_window.h"
#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/check_box.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/gl/ui/velg/table_cell.h"
#include "kelm/gl/ui/velg/table_header.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "kelm/gl/ui/velg_gl/gl_half.h"
#include "tools/velg_gallery/colour_sheets.h"
#include "tools/velg_gallery/combo_tab_sheets.h"
#include "tools/velg_gallery/gallery_sheet.h"
#include "tools/velg_gallery/list_scenes.h"
#include "tools/velg_gallery/slider_sheets.h"
#include "tools/velg_gallery/table_sheets.h"

namespace {

using namespace kelm::velg;
using namespace kelm::velg::gallery;

constexpr int framed_label_skin = 15;
constexpr vec2i origin{0, 0};

// The class's widget, made with its arguments, sized when a size is given, staged.
template <typename shown, typename... arguments>
staged<shown>* make(widget_state state, vec2i size, arguments&&... args) {
    auto* made = new staged<shown>(std::forward<arguments>(args)...);
    if (size.x > 0) made->set_size(size.x, size.y);
    made->stage(state);
    return made;
}

// A menu entry lights up under the pointer in its open menu: in the hover and pressed states.
template <typename entry, typename... arguments>
staged<entry>* make_menu_entry(widget_state state, arguments&&... args) {
    staged<entry>* made = make<entry>(state, {140, 18}, std::forward<arguments>(args)...);
    made->set_highlighted(state == widget_state::hover || state == widget_state::pressed);
    return made;
}

// A list row's fold arrow as a list lays it out: a square of the row height, folded when on.
item* make_fold_arrow(widget_state state) {
    staged<sub_list_button>* shown = make<sub_list_button>(state, {16, 16});
    shown->set_folded(state == widget_state::on);
    return shown;
}

// A small table: three striped rows of two text cells and a toggle.
item* make_table(widget_state state) {
    staged<table>* shown = make<table>(state, {}, "Table", 1);
    widget* body = shown->get_body();
    for (int row = 0; row < 3; ++row) {
        auto* cells = new table::table_row(row);
        for (int column = 0; column < 2; ++column) {
            auto* text = new label("row " + std::to_string(row) + " c" + std::to_string(column), 0);
            text->set_size(60, 16);
            cells->insert_item(text);
        }
        // Only the middle row's toggle is on, so one picture shows both values whatever state the
        // table is in.
        auto* on = new toggle("", 0, row == 1);
        on->set_size(13, 13);
        cells->insert_item(on);
        body->insert_item(cells);
    }
    return shown;
}

// Each entry pairs a sheet's name with the maker that build_sheet() calls once per state. The name
// is both the sheet's caption and its PNG file name, so it must be unique among all sheets and
// scenes, or two pictures would go to the same file. Makers of toggles pass the value themselves,
// since stage() only gives focus for the on state. The list is built on the first call and kept.
const std::vector<std::pair<std::string, widget_maker>>& gallery_classes() {
    static const std::vector<std::pair<std::string, widget_maker>> classes{
        {"button", [](widget_state s) { return make<button>(s, {100, 22}, "Button", 1); }},
        {"sub_list_button", make_fold_arrow},
        {"toggle",
         [](widget_state s) { return make<toggle>(s, {100, 20}, "Toggle", 1, s == widget_state::on); }},
        {"check_box",
         [](widget_state s) { return make<check_box>(s, {120, 16}, "Check box", 1, s == widget_state::on); }},
        {"list_item", [](widget_state s) { return make<list_item>(s, {140, 18}, "List row", 1); }},
        {"menu_button", [](widget_state s) { return make_menu_entry<menu_button>(s, "Menu entry", 1); }},
        {"menu_toggle",
         [](widget_state s) { return make_menu_entry<menu_toggle>(s, "Menu toggle", 1, s == widget_state::on); }},
        {"sub_menu_toggle",
         [](widget_state s) {
             staged<sub_menu_toggle>* shown = make_menu_entry<sub_menu_toggle>(s, "Sub-menu", 1);
             shown->set_value(s == widget_state::on);  // its sub-menu is open
             return shown;
         }},
        {"label", [](widget_state s) { return make<label>(s, {150, 20}, "A label's text", 1); }},
        {"label_framed",
         [](widget_state s) {
             staged<label>* shown = make<label>(s, {150, 20}, "A framed label", 1);
             shown->set_skin_type(framed_label_skin);
             shown->set_size(150, 20);
             return shown;
         }},
        {"line", [](widget_state s) { return make<line>(s, {}, 140, 12, 2.0f, false, 1); }},
        {"combo", [](widget_state s) { return make<combo>(s, {140, 20}, "Combo", 1); }},
        {"icon", [](widget_state s) { return make<icon>(s, {32, 32}, "Icon", 1); }},
        {"list", [](widget_state s) { return make<list>(s, {150, 100}, "List", 1, true, false, true, origin); }},
        {"menu", [](widget_state s) { return make<menu>(s, {150, 22}, "Menu", 1); }},
        {"tab_widget",
         [](widget_state s) {
             return make<tab_widget>(s, {150, 100}, "Tabs", 1, true, false, true, origin, false);
         }},
        {"table", make_table},
        {"table_cell",
         [](widget_state s) {
             staged<table_cell>* shown = make<table_cell>(s, {120, 18}, 1);
             shown->set_label("Cell text");
             return shown;
         }},
        {"table_header",
         [](widget_state s) {
             staged<table_header>* shown = make<table_header>(s, {120, 18}, 1);
             shown->set_label("Header");
             return shown;
         }},
        {"widget", [](widget_state s) { return make<widget>(s, {150, 100}, "Window", 1, true, true, false, origin); }},
        {"widget_gl",
         [](widget_state s) { return make<widget_gl>(s, {150, 100}, "GL widget", 1, true, true, true, origin); }},
        {"message_box",
         [](widget_state s) { return make<message_box>(s, {150, 100}, "Message", 1, origin, false); }},
        {"file_dialog",
         [](widget_state s) {
             // The skin folder: the same files on every machine.
             return make<file_dialog>(s, {}, "Open", 1, false, message_box_button("Open", 1, event(), 13),
                                      message_box_button("Cancel", 0, event(), 27), message_box_button(),
                                      std::vector<file_type_filter>{}, 0, KESTRIX_SKIN_DIR);
         }},
        {"contextual_menu",
         [](widget_state s) { return make<contextual_menu>(s, {150, 100}, "Contextual menu", 1, nullptr); }},
    };
    return classes;
}

// Buttons, toggles and list rows in their other looks, and a question box.
template <typename shown>
staged<shown>* skinned(staged<shown>* made, int skin_type, vec2i size) {
    made->set_skin_type(skin_type);
    made->set_size(size.x, size.y);
    return made;
}

// The on state differs from free in two ways: the toggle's value is true and stage() has given it
// focus.
item* make_toggle_look(widget_state state, int skin_type) {
    return skinned(make<toggle>(state, {}, "Toggle", 1, state == widget_state::on), skin_type, {100, 20});
}

item* make_list_row(widget_state state, int skin_type) {
    staged<list_item>* shown = make<list_item>(state, {}, "List row", 1);
    shown->set_value(state == widget_state::on);
    // The row index is the same for every state, so the cells of one sheet differ by state alone.
    shown->set_row_index(1);
    return skinned(shown, skin_type, {140, 18});
}

// The box keeps its own size because {} is passed; cell_size() then widens the cells of the whole
// sheet to the largest of the five boxes.
item* make_question(widget_state state) {
    return make<message_box>(state, {}, "Question", "Save the changes?", 1, origin, true,
                             message_box_button("Yes", 1, event(), 13), message_box_button("No", 2, event(), -1),
                             message_box_button("Cancel", 0, event(), 27), nullptr);
}

// Skin type 46 appears for the button, the toggle and the list row, so those three sheets show one
// skin type on different classes.
const std::vector<std::pair<std::string, widget_maker>>& button_family_looks() {
    static const std::vector<std::pair<std::string, widget_maker>> looks{
        {"button_clip", [](widget_state s) { return skinned(make<button>(s, {}, "Clip", 1), 15, {100, 22}); }},
        {"button_flat", [](widget_state s) { return skinned(make<button>(s, {}, "Flat", 1), 46, {100, 22}); }},
        {"toggle_box", [](widget_state s) { return make_toggle_look(s, 78); }},
        {"toggle_flat", [](widget_state s) { return make_toggle_look(s, 46); }},
        {"toggle_selection", [](widget_state s) { return make_toggle_look(s, 57); }},
        {"toggle_rounded", [](widget_state s) { return make_toggle_look(s, 181); }},
        {"toggle_rounded_mirrored", [](widget_state s) { return make_toggle_look(s, 182); }},
        {"toggle_state_error", [](widget_state s) { return make_toggle_look(s, 16); }},
        {"list_item_flat", [](widget_state s) { return make_list_row(s, 46); }},
        {"list_item_check", [](widget_state s) { return make_list_row(s, 113); }},
        {"message_box_question", make_question},
    };
    return looks;
}

// Menus in use, opened through the interface's pointer entries (sheet pixels).

constexpr int key_f5 = 116;

// Moves the pointer to the middle of the item and, if asked, clicks there. An item at absolute
// (10, 10) measuring 200 by 120 is hit at (110, 70). The item must already have its place on the
// sheet, since its position is read at the time of the call. Without a click the button argument
// is unused and the pointer just stays there.
void point_at(const item& shown, int button, bool click) {
    velg_interface& ui = velg_interface::instance();
    const vec2i at = shown.get_absolute_position();
    const vec2i middle{at.x + shown.get_width() / 2, at.y + shown.get_height() / 2};
    // The hover comes before the press, as with a real pointer, which has to reach an item before
    // it can click on it.
    ui.on_mouse_hover(middle.x, middle.y);
    if (!click) return;
    ui.on_mouse(middle.x, middle.y, button, mouse_press);
    ui.on_mouse(middle.x, middle.y, button, mouse_release);
}

// A menu that opens faded out shows fully 300 ms later.
void let_menu_fade_in() {
    // Waits out the fade with 50 ms to spare, as only one frame is drawn and it would otherwise
    // show a half-faded menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
}

// Entries with shortcuts, toggles on and off, separators and a disabled entry.
std::unique_ptr<contextual_menu> file_menu(const std::string& name, int id) {
    velg_interface& ui = velg_interface::instance();
    // Each binding carries the id of the entry it belongs to, id + 1 to id + 3, and is registered
    // with the interface before that entry is made.
    ui.add_key_binding(key_binding::make('O', {.control = true}, id + 1, "open"));
    ui.add_key_binding(key_binding::make('S', {.control = true, .shift = true}, id + 2, "save as"));
    ui.add_key_binding(key_binding::make(key_f5, {}, id + 3, "reload"));
    auto made = std::make_unique<contextual_menu>(name, id, nullptr);
    made->insert_menu_button(menu_button("Open...", id + 1));
    made->insert_menu_button(menu_button("Save as...", id + 2));
    made->insert_menu_button(menu_button("Reload", id + 3));
    made->insert_separator();
    made->insert_menu_button(menu_toggle("Autosave", id + 4, true));
    made->insert_menu_button(menu_toggle("Show hidden files", id + 5, false));
    made->insert_separator();
    // A named object, unlike the other entries, because it has to be disabled before it is
    // inserted.
    menu_button quit("Quit", id + 6);
    quit.set_enabled(false);
    made->insert_menu_button(quit);
    return made;
}

// A window whose menu bar has its File menu open, the pointer resting on one of its entries.
void menu_bar_scene(widget& sheet) {
    auto* window = new widget("Editor", 1, true, true, false, {0, 0});
    window->set_size(400, 250);
    sheet.insert_item(window);
    window->set_position(10, 10);
    auto bar = std::make_shared<menu>("Kestrix", 2);
    bar->insert_sub_menu(file_menu("File", 10));
    for (const char* name : {"View", "Tools", "Help"})
        bar->insert_sub_menu(std::make_unique<contextual_menu>(name, 30, nullptr));
    // The bar joins the window, which already stands on the sheet, before anything is clicked:
    // point_at() needs the absolute position of the bar's items.
    window->set_menu(bar);
    // The click on the first item, File, opens its menu; only then can the pointer be sent to an
    // entry inside it. Entry 13 is Reload, from base 10 plus 3.
    point_at(*bar->get_items().front(), mouse_button_left, true);
    point_at(*bar->get_item(13, type_id::menu_button), mouse_button_left, false);
    let_menu_fade_in();
}

// A panel's contextual menu opened by a right click on it, the pointer resting on a toggle.
void contextual_menu_scene(widget& sheet) {
    auto* panel = new widget("Panel", 1, true, true, false, {0, 0});
    panel->set_size(200, 120);
    sheet.insert_item(panel);
    panel->set_position(10, 10);
    // The menu is held by a shared pointer here as well, so that its entries can still be looked
    // up after the panel has been given it.
    std::shared_ptr<contextual_menu> shown = file_menu("Panel menu", 40);
    panel->set_contextual_menu(shown);
    // The right click lands in the middle of the panel and opens the menu; the second call then
    // only hovers over entry 44, Autosave.
    point_at(*panel, mouse_button_right, true);
    point_at(*shown->get_item(44, type_id::menu_toggle), mouse_button_left, false);
    let_menu_fade_in();
}

// The size is that of the whole sheet and so of the picture, and it must leave room for whatever
// opens. The editor window of 400 by 250 at (10, 10) ends at (410, 260), inside 420 by 280.
const std::vector<gallery_scene>& gallery_scenes() {
    static const std::vector<gallery_scene> scenes{
        {"menu_bar_open", {420, 280}, menu_bar_scene},
        {"contextual_menu_open", {420, 280}, contextual_menu_scene},
        {"list_flat_selected", {420, 200}, flat_list_scene},
        {"list_tree_folded_and_selected", {300, 260}, tree_list_scene},
        {"list_row_dragged_between_rows", {300, 300}, list_drag_scene},
    };
    return scenes;
}

// Every sheet: the classes above, then the value widgets' sheets and the button family's looks.
std::vector<std::pair<std::string, widget_maker>> all_sheets() {
    // A copy of the first list, so that the other groups can be appended without touching the
    // static one.
    std::vector<std::pair<std::string, widget_maker>> sheets = gallery_classes();
    const auto& sliders = slider_sheets();
    sheets.insert(sheets.end(), sliders.begin(), sliders.end());
    const auto& looks = button_family_looks();
    sheets.insert(sheets.end(), looks.begin(), looks.end());
    const auto& tables = table_sheets();
    sheets.insert(sheets.end(), tables.begin(), tables.end());
    const auto& combos_and_tabs = combo_tab_sheets();
    sheets.insert(sheets.end(), combos_and_tabs.begin(), combos_and_tabs.end());
    return sheets;
}

}  // namespace

// Exits with 2 on wrong usage, with 1 when there is no GL context or at least one picture failed,
// and with 0 when all were saved.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velg_gallery <folder for the PNG sheets>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    // The overload with an error code does not throw, and a folder that already exists is no
    // error. The code is not looked at: a folder that could not be made shows up as failed saves
    // below.
    std::filesystem::create_directories(folder, error);
    // The window is there for its GL context. The pictures are drawn into offscreen framebuffers
    // of their own size, so 64 by 48 does not limit them.
    kelm::gl::gl_window window("kestrix velg gallery", 0, 0, 64, 48, kelm::platform::ws_popup, true);
    window.create_context(true, 0, true);
    // This return comes before the GL half is installed, so there is nothing to take down yet.
    if (!window.context().native_context()) {
        std::fprintf(stderr, "an X display with GL is needed (DISPLAY)\n");
        return 1;
    }
    // The order matters: the context has to exist before the GL half, and both the GL half and the
    // skin must be ready before the first widget is made.
    install_gl_half();
    velg_interface::instance().init_skin(KESTRIX_SKIN_DIR);
    int failed = 0;
    // The temporary returned by all_sheets() lives until the loop ends, so the references into it
    // stay valid.
    for (const auto& [name, maker] : all_sheets()) {
        if (draw_sheet(name, maker, folder)) continue;
        std::fprintf(stderr, "could not save the sheet of %s in %s\n", name.c_str(), folder.c_str());
        // A failure is counted and the loop goes on, so one run reports every picture that could
        // not be saved.
        ++failed;
    }
    std::vector<gallery_scene> scenes = gallery_scenes();
    scenes.insert(scenes.end(), colour_scenes().begin(), colour_scenes().end());
    // begin() and end() come from two separate calls, which requires the function to return a
    // reference to the same vector each time.
    scenes.insert(scenes.end(), combo_tab_scenes().begin(), combo_tab_scenes().end());
    for (const gallery_scene& scene : scenes) {
        if (draw_scene(scene.name, scene.size, scene.build, folder)) continue;
        std::fprintf(stderr, "could not save the scene %s in %s\n", scene.name.c_str(), folder.c_str());
        ++failed;
    }
    // Teardown happens while the window, and with it the GL context, still exists; the window
    // itself goes only when main returns.
    uninstall_gl_half();
    velg_interface::destroy_instance();
    // The count is reduced to 0 or 1, as a raw count could wrap in the exit status: 256 failures
    // would read as success.
    return failed == 0 ? 0 : 1;
}
