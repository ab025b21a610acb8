// Menus: the widths and shortcut texts of their entries, the column that widens its entries, the
// lookups that reach into a bar's sub-menus, the bar opening and closing its sub-menus under the
// pointer (the workspace zoom untouched), the events of chosen entries reaching the application
// with the item the menu was opened for, and the drawing of the entries and of the bar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/colour_modes.h"
#include "kelm/gl/ui/velg/contextual_menu.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/menu.h"
#include "kelm/gl/ui/velg/menu_button.h"
#include "kelm/gl/ui/velg/menu_toggle.h"
#include "kelm/gl/ui/velg/vertex_fill.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/platform/window_messages.h"
#include "velg_fixture.h"

namespace kelm::velg::test {
namespace {

using platform::vk_f1;
using platform::vk_f5;
// The number lies outside the named keys used here, so the text built for it ends after the plus
// sign: with control held it reads "Ctrl+".
constexpr int key_backslash = 220;  // no name: a shortcut on it shows its prefixes alone

// Ids of the bar built by the fixture.
constexpr int open_id = 201;
// The bar, File and View take the ids 100, 200 and 300 in window_with_bar, so the hundreds of an
// entry's id tell which menu holds it.
constexpr int save_id = 202;
constexpr int autosave_id = 203;
constexpr int zoom_id = 301;

// A contextual menu that opens sub-menus of its own, as a subclass may make one.
class nesting_menu : public contextual_menu {
public:
    using contextual_menu::contextual_menu;
    // Appends a toggle entry that starts switched on, together with a new empty menu, and returns
    // that menu for the caller to fill. Entry and menu go onto their two lists in the same call,
    // so one index names the pair. The returned menu is owned by this one and must not be deleted
    // by the caller.
    nesting_menu* add_sub_menu(const std::string& name) {
        menu_toggle entry(name, invalid_id, true);
        insert_menu_button(entry);
        // insert_menu_button keeps a copy, so the address of the local entry would dangle after
        // this call. The copy is the column's last item, which holds only while nothing else is
        // inserted in between.
        sub_menu_toggles_.push_back(static_cast<menu_toggle*>(items_w_->get_items().back()));
        sub_menus_.push_back(std::make_unique<nesting_menu>(name, invalid_id, nullptr));
        return static_cast<nesting_menu*>(sub_menus_.back().get());
    }
    // An index without a sub-menu throws from at() instead of reading past the list.
    menu_toggle* toggle_of(size_t index) const { return sub_menu_toggles_.at(index); }
};

// Fixture with a 1280 by 800 workspace whose events are collected in order of arrival. Tests of
// single items build them directly; tests of a bar call window_with_bar first, then aim click and
// hover with middle_of.
class menu_test : public velg_painter_test {
protected:
    // The zoom test also calls this by hand, once per zoom on the same object. Clearing the events
    // keeps its count of opened menus to one round. The callback refers to this fixture, so it
    // must not run once the fixture is gone.
    void SetUp() override {
        velg_painter_test::SetUp();
        events.clear();
        ui().set_workspace_size(1280, 800);
        ui().set_event_callback([this](event& e) { events.push_back(e); });
    }

    // A window at `at` (the bar 16 pixels lower, under the title bar) whose bar holds File (Open,
    // Save with Ctrl+S, a separator and the toggle Autosave) and View (Zoom).
    menu* window_with_bar(vec2i at = {100, 100}) {
        // Binding and entry are tied by the id save_id alone. The binding comes first, so that it
        // already exists when the entry is built and measured.
        ui().add_key_binding(key_binding::make('S', {.control = true}, save_id, "save"));
        window_ = new widget("Editor", 1, true, true, false, {0, 0});
        window_->set_size(400, 300);
        ui().add_top_container(window_);
        window_->set_position(at.x, at.y);
        auto bar = std::make_shared<menu>("", 100);
        auto file = std::make_unique<contextual_menu>("File", 200, nullptr);
        menu_button open("Open", open_id);
        // A string id on Open lets a lookup be tried with the right string and with a wrong one
        // for the same number.
        open.set_str_id("open");
        file->insert_menu_button(open);
        file->insert_menu_button(menu_button("Save", save_id));
        file->insert_separator();
        file->insert_menu_button(menu_toggle("Autosave", autosave_id, false));
        auto view = std::make_unique<contextual_menu>("View", 300, nullptr);
        view->insert_menu_button(menu_toggle("Zoom", zoom_id, false));
        // The order of insertion gives the indices that entry_of and sub_menu_of take: File is 0
        // and View is 1. Ownership moves into the bar, so the local pointers must not be used
        // afterwards.
        bar->insert_sub_menu(std::move(file));
        bar->insert_sub_menu(std::move(view));
        bar->insert_sub_menu(nullptr);  // ignored
        window_->set_menu(bar);
        // The local shared pointer ends here. The plain pointer stays usable only as long as the
        // window keeps its share of the bar.
        return bar.get();
    }
    // get_items lists the bar's entries first and its sub-menus after them, and the cast is
    // unchecked. With two sub-menus only 0 and 1 are valid here: index 2 would pass at() but yield
    // the File menu itself under the wrong type.
    static sub_menu_toggle* entry_of(const menu& bar, int index) {
        return static_cast<sub_menu_toggle*>(bar.get_items().at(static_cast<size_t>(index)));
    }
    // The bar keeps ownership; the pointer is for looking and comparing.
    static contextual_menu* sub_menu_of(const menu& bar, int index) {
        return bar.get_sub_menus().at(static_cast<size_t>(index)).get();
    }
    // The window point that shows the middle of the item (the workspace may be zoomed).
    vec2i middle_of(const item& shown) {
        const vec2i at = shown.get_absolute_position();
        // Halves are whole numbers. An item of 120 x 16 at (100, 118) gives the workspace point
        // (160, 126), which is then converted, because the mouse calls take window points and the
        // two differ once the zoom is not 1.
        return ui().workspace_to_window({at.x + shown.get_width() / 2, at.y + shown.get_height() / 2});
    }
    // Sends both halves of a left click at one window point. A point taken straight from an item's
    // position would miss under a zoom, so callers go through middle_of.
    void click(vec2i at) {
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_press);
        ui().on_mouse(at.x, at.y, mouse_button_left, mouse_release);
    }
    void hover(vec2i at) { ui().on_mouse_hover(at.x, at.y); }
    // Picks out one kind because a single click can cause several: opening a menu and choosing
    // from it report separately. The list covers everything since SetUp, so a second choice of the
    // same kind in one test would add to the count.
    std::vector<event> events_of_kind(int kind) const {
        std::vector<event> found;
        for (const event& e : events)
            if (e.event_type == kind) found.push_back(e);
        return found;
    }

    // Null until window_with_bar has run. The window is handed to the ui as a top container and is
    // not deleted here.
    widget* window_ = nullptr;
    std::vector<event> events;
};

// The ids 7 to 10 link the bindings to the entries below. The text lists the modifiers as Ctrl,
// Shift, Alt whatever order they were set in, and an entry whose id has no binding has an empty
// text.
TEST_F(menu_test, entries_are_as_wide_as_their_text_and_the_shortcut_of_their_binding) {
    ui().add_key_binding(key_binding::make('S', {.control = true}, 7, "save"));
    ui().add_key_binding(key_binding::make(vk_f5, {.control = true, .alt = true, .shift = true}, 8, "export"));
    ui().add_key_binding(key_binding::make(vk_f1, {}, 9, "grid"));
    ui().add_key_binding(key_binding::make(key_backslash, {.control = true}, 10, "wrap"));
    struct entry_case {
        std::string name;
        std::unique_ptr<item> entry;
        std::string shortcut;
        int width;
    };
    // The shortcut text is asked of the two classes separately, so the type decides the cast.
    // Anything that is not a button is taken for a toggle, which holds for the cases listed.
    const auto shortcut_of = [](const item& entry) {
        return entry.get_type() == type_id::menu_button ? static_cast<const menu_button&>(entry).get_shortcut_text()
                                                        : static_cast<const menu_toggle&>(entry).get_shortcut_text();
    };
    // With characters 7 pixels wide, "Save" and "Ctrl+S" need 28 + 8 + 42 + 32 = 110, which the
    // button's minimum lifts to 120; the long label with its long shortcut needs 119 + 8 + 119 +
    // 32 = 278. Toggles have no minimum, so "Grid" stays at 36. The space after "F1" counts as a
    // character: 36 + 21 + 32 = 89.
    entry_case cases[] = {
        // A button is at least 120 wide; text width + 8, plus shortcut width + 32.
        {"short button", std::make_unique<menu_button>("Open", 1), "", 120},
        {"long button", std::make_unique<menu_button>("Export all layers", 2), "", 17 * char_width + 8},
        {"button with shortcut", std::make_unique<menu_button>("Save", 7), "Ctrl+S", 120},
        {"long button with shortcut", std::make_unique<menu_button>("Export all layers", 8), "Ctrl+Shift+Alt+F5",
         17 * char_width + 8 + 17 * char_width + 32},
        {"toggle", std::make_unique<menu_toggle>("Grid", 11, false), "", 4 * char_width + 8},
        {"toggle with F1", std::make_unique<menu_toggle>("Grid", 9, false), "F1 ", 36 + 3 * char_width + 32},
        {"toggle on a nameless key", std::make_unique<menu_toggle>("Wrap", 10, true), "Ctrl+", 36 + 5 * char_width + 32},
        {"toggle without id", std::make_unique<menu_toggle>("Grid", invalid_id, false), "", 36},
    };
    for (const entry_case& c : cases) {
        EXPECT_EQ(shortcut_of(*c.entry), c.shortcut) << c.name;
        EXPECT_EQ(c.entry->get_size(), (vec2i{c.width, 16})) << c.name;
        // Automatic size changes only the width: a taller entry keeps its height.
        c.entry->set_size(10, 30);
        // Switching the automatic size on measures at once, without waiting for a draw: the width
        // of 10 set just before is replaced by the time the size is read.
        c.entry->set_auto_size(true);
        EXPECT_EQ(c.entry->get_size(), (vec2i{c.width, 30})) << c.name;
    }
}

// The room is the width less 4, and a text must be narrower than it, not equal. At 60 the room is
// 56: "Setti..." would be 35 + 21 = 56 and is refused, so one letter fewer remains, 28 + 21 = 49.
// At 24 the room is 20, less than the 21 of the dots, and the label becomes empty while its height
// stays a full line.
TEST_F(menu_test, a_narrow_entry_cuts_its_label_to_end_before_its_last_four_pixels) {
    struct fit_case {
        int width;
        std::string shown;
        int shown_width;
    };
    // "Settings" is 56 pixels wide, "..." 21.
    const fit_case cases[] = {
        {62, "Settings", 56},  // 58 of room: it fits (a plain item would cut it)
        {60, "Sett...", 49},   // exactly the room: cut
        {24, "", 0},           // not even "..." fits
    };
    for (const fit_case& c : cases) {
        menu_button button("Settings", 1);
        menu_toggle toggle("Settings", 2, false);
        button.set_size(c.width, 16);
        toggle.set_size(c.width, 16);
        // Both entries are read through the base type, so the label and size checked are those
        // that code holding a plain item gets.
        for (const item* entry : {static_cast<const item*>(&button), static_cast<const item*>(&toggle)}) {
            EXPECT_EQ(entry->get_display_label(), c.shown) << c.width;
            EXPECT_EQ(entry->get_label_size(), (vec2i{c.shown_width, line_height})) << c.width;
        }
    }
}

TEST_F(menu_test, the_entries_of_a_contextual_menu_take_the_widest_width_and_separators_keep_theirs) {
    contextual_menu menu("menu", 5, nullptr);
    menu_button narrow("Narrow", 1);
    // The width is set by hand because a button measured by its text would be at least 120 wide,
    // and then nothing would be left to widen.
    narrow.set_size(80, 16);
    menu_button wide("Wide", 2);
    wide.set_size(120, 16);
    menu_toggle narrower("Narrower", 3, false);
    // A height that differs from the buttons' shows that widening leaves heights alone.
    narrower.set_size(60, 14);
    menu.insert_menu_button(narrow);
    menu.insert_separator();
    menu.insert_menu_button(wide);
    menu.insert_separator();
    menu.insert_menu_button(narrower);

    const std::vector<item*> column = menu.get_entries_widget()->get_items();
    ASSERT_EQ(column.size(), 5u);
    std::vector<vec2i> sizes;
    for (const item* entry : column) sizes.push_back(entry->get_size());
    // The first separator takes the column's width when it is inserted, 80, and keeps it after the
    // wide button raises the column to 120. The second one comes later and so starts at 120. The
    // entries on both sides of the wide one end at 120, with their own heights of 16 and 14.
    EXPECT_EQ(sizes, (std::vector<vec2i>{{120, 16}, {80, 6}, {120, 16}, {120, 6}, {120, 14}}));
    EXPECT_EQ(narrow.get_width(), 80);  // the caller's own entry is not the menu's
    EXPECT_NE(column[0], &narrow);
    // The copy keeps its concrete class, which the casts from item to menu_toggle elsewhere depend
    // on.
    EXPECT_EQ(column[4]->get_type(), type_id::menu_toggle);
    for (const item* entry : column) EXPECT_EQ(entry->get_placement(), placement_layout);

    // Index 3 is the second separator. The cast is unchecked, so the type is asserted before a
    // member of line is used.
    const auto* separator = static_cast<const line*>(column[3]);
    ASSERT_EQ(separator->get_type(), type_id::line);
    EXPECT_FALSE(separator->is_vertical());
    EXPECT_EQ(separator->get_line_width(), 1.0f);
    EXPECT_EQ(separator->get_id(), invalid_id);
    EXPECT_EQ(separator->get_color(), (rgba{1, 1, 1, 0.2}));
    EXPECT_EQ(separator->get_second_color(), (rgba{1, 1, 1, 0.2}));
}

// Both setters pass the value on to the column and leave the menu's own at 0. Code that needs the
// values in force has to ask the entries widget, since the menu's getters do not report them.
TEST_F(menu_test, the_margin_and_spacing_of_a_contextual_menu_are_its_columns) {
    contextual_menu menu("menu", 5, nullptr);
    menu.set_margin(3);
    menu.set_spacing(4);
    EXPECT_EQ(menu.get_margin(), 0);
    EXPECT_EQ(menu.get_spacing(), 0);
    EXPECT_EQ(menu.get_entries_widget()->get_margin(), 3);
    EXPECT_EQ(menu.get_entries_widget()->get_spacing(), 4);
}

// is_inside takes a point relative to the menu, and the column's position is in the same terms.
// The cases step over the column's edges: its last row, size.y - 1, is inside, while one pixel
// past its height or width is outside though still within the enlarged menu.
TEST_F(menu_test, a_contextual_menu_holds_the_points_of_its_column_only) {
    contextual_menu menu("menu", 5, nullptr);
    menu.insert_menu_button(menu_button("Open", 1));
    menu.insert_menu_button(menu_button("Close", 2));
    const widget& column = *menu.get_entries_widget();
    const vec2i at = column.get_position();
    const vec2i size = column.get_size();
    // An empty column would turn the inside cases into points outside it.
    ASSERT_GT(size.y, 0);
    // A menu larger than its column: only the column counts.
    menu.set_size(size.x + 40, size.y + 40);
    // If the column grew along with the menu, the points below and to the right of it would lie
    // inside and the cases would prove nothing.
    ASSERT_EQ(column.get_size(), size);
    const struct {
        const char* name;
        vec2i point;
        bool inside;
    } cases[] = {
        {"first entry", {at.x + 2, at.y + 2}, true},
        {"last row of the column", {at.x + 2, at.y + size.y - 1}, true},
        {"below the column", {at.x + 2, at.y + size.y + 1}, false},
        {"right of the column", {at.x + size.x + 1, at.y + 2}, false},
        {"left of it", {at.x - 1, at.y + 2}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(menu.is_inside(c.point), c.inside) << c.name;
}

// Three levels are built, so a call that stopped at the direct sub-menus would be noticed. The
// menus stand alone here, without a window or a bar.
TEST_F(menu_test, the_context_closing_and_the_held_points_of_a_contextual_menu_reach_its_sub_menus) {
    nesting_menu top("menu", 5, nullptr);
    top.insert_menu_button(menu_button("Open", 1));
    nesting_menu* more = top.add_sub_menu("More");
    more->insert_menu_button(menu_button("Deeper", 2));
    nesting_menu* deepest = more->add_sub_menu("Deepest");
    top.set_context_recursive(42, "clicked item");
    // The casts give the list one element type, which the loop needs.
    for (const contextual_menu* reached : {static_cast<contextual_menu*>(&top), static_cast<contextual_menu*>(more),
                                           static_cast<contextual_menu*>(deepest)}) {
        EXPECT_EQ(reached->get_context_id(), 42) << reached->get_label();
        EXPECT_EQ(reached->get_context_text(), "clicked item") << reached->get_label();
    }

    // The sub-menu open beside the menu, both in the workspace.
    top.set_position(100, 100);
    // A sub-menu's position is in the workspace, like its parent's, and not relative to the
    // parent.
    more->set_position(300, 120);
    more->show();
    // Relative to the parent the sub-menu starts at (200, 20), so this is (205, 25), 5 pixels into
    // its first entry. Adding the sub-menu's height to y leaves it at the bottom.
    const vec2i in_sub_menu{300 - 100 + 5, 120 - 100 + 5};
    EXPECT_TRUE(top.is_inside(in_sub_menu));
    EXPECT_FALSE(top.is_inside({300 - 100 + 5, 120 - 100 + more->get_height() + 5}));

    // Hiding the top closes the level below and the one below that. The toggles were created
    // switched on, so finding them off shows that closing resets them.
    top.hide();
    EXPECT_FALSE(more->is_visible());
    EXPECT_FALSE(deepest->is_visible());
    EXPECT_FALSE(top.toggle_of(0)->get_value());
    EXPECT_FALSE(more->toggle_of(0)->get_value());
    // Showing the parent again does not bring back the sub-menu, which is why the same point is
    // now outside.
    top.show();
    EXPECT_FALSE(top.is_inside(in_sub_menu));  // a closed sub-menu holds nothing
}

TEST_F(menu_test, a_bar_finds_what_only_its_sub_menus_hold) {
    menu* bar = window_with_bar();
    contextual_menu* file = sub_menu_of(*bar, 0);
    contextual_menu* view = sub_menu_of(*bar, 1);
    // A type of 0 accepts items of every type, as the lookups of a button, a menu and the bar
    // itself with it show. A lookup that finds nothing gives null.
    item* open = bar->get_item(open_id, 0);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(file->contains_item(open));
    EXPECT_EQ(bar->get_item(open_id, type_id::menu_button), open);
    EXPECT_EQ(bar->get_item(open_id, type_id::menu_toggle), nullptr);  // another type: dropped
    EXPECT_EQ(bar->get_item(zoom_id, type_id::menu_toggle)->get_label(), "Zoom");
    EXPECT_EQ(bar->get_item(300, 0), view);
    EXPECT_EQ(bar->get_item(100, 0), bar);
    EXPECT_EQ(bar->get_item(999, 0), nullptr);
    // Number and string must both match; the right number with another string finds nothing.
    EXPECT_EQ(bar->get_item_by_str_id(open_id, "open", type_id::menu_button), open);
    EXPECT_EQ(bar->get_item_by_str_id(open_id, "other", 0), nullptr);

    // The same id in both sub-menus: both found, and only those of the asked type kept.
    auto* twin = new menu_button("Twin", zoom_id);
    file->get_entries_widget()->insert_item(twin);
    EXPECT_EQ(bar->get_items_by_id(zoom_id, 0).size(), 2u);
    EXPECT_EQ(bar->get_items_by_id(zoom_id, type_id::menu_button), std::vector<item*>{twin});

    EXPECT_TRUE(bar->contains_item(bar));
    EXPECT_TRUE(bar->contains_item(twin));
    EXPECT_TRUE(bar->contains_item(entry_of(*bar, 1)));
    // Containment runs downwards: the bar holds its sub-menus and their entries, not the window
    // that holds the bar.
    EXPECT_FALSE(bar->contains_item(window_));
    // This order, entries before sub-menus, is what entry_of relies on. Two of each also shows
    // that the null sub-menu left no gap.
    EXPECT_EQ(bar->get_items(), (std::vector<item*>{entry_of(*bar, 0), entry_of(*bar, 1), file, view}));
}

TEST_F(menu_test, string_ids_and_the_workspace_flag_reach_the_sub_menus_and_their_entries) {
    menu* bar = window_with_bar();
    contextual_menu* file = sub_menu_of(*bar, 0);
    // Fetched before the strings change, so that the later lookup by "main" can be checked against
    // the same object.
    item* save = bar->get_item(save_id, 0);
    // One call on the bar renames three levels: the bar, its own entries with the sub-menus, and
    // the entries inside those. The lookup by string then answers to the new name.
    bar->set_str_id("main", true, true);
    EXPECT_EQ(bar->get_str_id(), "main");
    EXPECT_EQ(file->get_str_id(), "main");
    EXPECT_EQ(save->get_str_id(), "main");
    EXPECT_EQ(entry_of(*bar, 1)->get_str_id(), "main");
    EXPECT_EQ(bar->get_item_by_str_id(save_id, "main", 0), save);

    bar->set_in_workspace(false);
    EXPECT_FALSE(file->is_in_workspace());
    EXPECT_FALSE(save->is_in_workspace());
    EXPECT_FALSE(entry_of(*bar, 0)->is_in_workspace());
}

// The same click is repeated at three zooms. The expected positions are in the workspace and so do
// not change with the zoom, while middle_of turns them into the window points to click.
TEST_F(menu_test, a_press_on_an_entry_opens_its_sub_menu_under_it_and_leaves_the_zoom_alone) {
    for (const float zoom : {1.0f, 0.6f, 2.0f}) {
        // Each round sets up and tears down by itself, which keeps the events of one zoom out of
        // the next.
        SetUp();
        ui().set_zoom(zoom);
        // Near the middle of the workspace, which the zoom keeps in the window.
        const vec2i at{600, 380};
        menu* bar = window_with_bar(at);
        sub_menu_toggle* file_entry = entry_of(*bar, 0);
        contextual_menu* file = sub_menu_of(*bar, 0);
        EXPECT_FALSE(file->is_visible());
        // The index is the link from an entry to its sub-menu, counted from 0 in order of
        // insertion.
        EXPECT_EQ(file_entry->get_sub_menu_index(), 0);
        EXPECT_EQ(entry_of(*bar, 1)->get_sub_menu_index(), 1);

        click(middle_of(*file_entry));
        EXPECT_EQ(ui().get_zoom(), zoom);
        EXPECT_TRUE(file_entry->get_value());
        EXPECT_TRUE(file->is_visible());
        // An open bar is known in two places: the sub-menu is the ui's active popup, while the
        // open menu is the bar. Closing has to clear both.
        EXPECT_EQ(ui().get_active_popup(), file);
        EXPECT_TRUE(ui().is_menu_mode());
        EXPECT_EQ(ui().get_open_menu(), bar);
        // Under its entry, which stands 2 pixels into the bar, minus the bar's margin across and
        // plus it down.
        EXPECT_EQ(file_entry->get_position(), (vec2i{2, 2}));
        // In numbers the menu stands at x = 600 and y = 380 + 16 + 2 + 2 = 400 plus the entry's
        // height.
        EXPECT_EQ(file->get_position(), (vec2i{at.x + 2 - 2, at.y + 16 + 2 + 2 + file_entry->get_height()}));
        EXPECT_EQ(file->get_placement(), placement_absolute);
        const std::vector<event> opened = events_of_kind(event_kind::contextual_menu_opened);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].type, type_id::contextual_menu);
        EXPECT_EQ(opened[0].id, 200);
        // Matches the SetUp at the head of the loop; without it the next round would start on top
        // of this one.
        TearDown();
    }
}

TEST_F(menu_test, hovering_another_entry_of_an_open_bar_switches_to_its_sub_menu) {
    menu* bar = window_with_bar();
    hover(middle_of(*entry_of(*bar, 1)));  // nothing open: only lit
    EXPECT_TRUE(entry_of(*bar, 1)->is_highlighted());
    EXPECT_FALSE(entry_of(*bar, 1)->get_value());
    EXPECT_EQ(ui().get_active_popup(), nullptr);

    // Opening takes a click; after that, moving over a neighbour is enough. The switch takes the
    // light and the value from the old entry as well as closing its menu, so one entry at a time
    // counts as open.
    click(middle_of(*entry_of(*bar, 0)));
    hover(middle_of(*entry_of(*bar, 1)));
    EXPECT_FALSE(entry_of(*bar, 0)->get_value());
    EXPECT_FALSE(entry_of(*bar, 0)->is_highlighted());
    EXPECT_FALSE(sub_menu_of(*bar, 0)->is_visible());
    EXPECT_TRUE(entry_of(*bar, 1)->get_value());
    EXPECT_EQ(ui().get_active_popup(), sub_menu_of(*bar, 1));
    // Across, the menu follows its own entry: the window's 100 plus the entry's x less the bar's
    // margin of 2.
    EXPECT_EQ(sub_menu_of(*bar, 1)->get_position().x, 100 + entry_of(*bar, 1)->get_position().x - 2);

    // The point is outside the window, which starts at (100, 100). Leaving the bar puts out the
    // light but keeps the value, so the way from the bar into the open menu does not close it.
    hover({5, 5});  // off the bar
    EXPECT_FALSE(entry_of(*bar, 1)->is_highlighted());
    EXPECT_TRUE(entry_of(*bar, 1)->get_value());
}

TEST_F(menu_test, an_entry_chosen_in_a_sub_menu_reaches_the_application_and_closes_the_bar) {
    menu* bar = window_with_bar();
    click(middle_of(*entry_of(*bar, 0)));
    item* save = bar->get_item(save_id, 0);
    // The entry's place is read after the bar has opened, because opening is what positions the
    // sub-menu. A point taken earlier could be somewhere else.
    hover(middle_of(*save));
    EXPECT_TRUE(static_cast<menu_button*>(save)->is_highlighted());
    click(middle_of(*save));
    const std::vector<event> chosen = events_of_kind(event_kind::action);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].type, type_id::menu_button);
    EXPECT_EQ(chosen[0].id, save_id);
    EXPECT_EQ(chosen[0].caller_id, invalid_id);  // a bar's menu is opened for no item
    // One choice undoes everything the opening set: the menu mode, the active popup, the bar
    // entry's value and the sub-menu's visibility.
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_active_popup(), nullptr);
    EXPECT_FALSE(entry_of(*bar, 0)->get_value());
    EXPECT_FALSE(sub_menu_of(*bar, 0)->is_visible());

    // A toggle entry flips, then reports its new value.
    click(middle_of(*entry_of(*bar, 0)));
    // The bar was opened again on the line before, since the first choice had closed it.
    auto* autosave = static_cast<menu_toggle*>(bar->get_item(autosave_id, 0));
    click(middle_of(*autosave));
    EXPECT_TRUE(autosave->get_value());
    // The File entry's value has changed several times by now, yet a single event of this kind
    // exists: opening and closing through the mouse does not report the bar entries' values.
    const std::vector<event> flipped = events_of_kind(event_kind::value_changed);
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_EQ(flipped[0].type, type_id::menu_toggle);
    EXPECT_EQ(flipped[0].id, autosave_id);
    EXPECT_TRUE(flipped[0].b_value);
    EXPECT_FALSE(ui().is_menu_mode());
}

TEST_F(menu_test, a_press_on_the_bar_of_an_open_sub_menu_or_hiding_the_bar_closes_it) {
    menu* bar = window_with_bar();
    click(middle_of(*entry_of(*bar, 0)));
    click(middle_of(*entry_of(*bar, 1)));  // the press closes; it opens nothing else
    EXPECT_FALSE(ui().is_menu_mode());
    EXPECT_EQ(ui().get_open_menu(), nullptr);
    // Both entries are checked, as a press that closed File and opened View would leave the second
    // one on.
    for (int n = 0; n < 2; ++n) {
        EXPECT_FALSE(entry_of(*bar, n)->get_value());
        EXPECT_FALSE(sub_menu_of(*bar, n)->is_visible());
    }

    // The bar opens normally again after being closed by a press. Hiding it then has to close the
    // menu and reset the entry too, or the entry would still read as open.
    click(middle_of(*entry_of(*bar, 1)));
    ASSERT_TRUE(sub_menu_of(*bar, 1)->is_visible());
    bar->hide();
    EXPECT_FALSE(entry_of(*bar, 1)->get_value());
    EXPECT_FALSE(sub_menu_of(*bar, 1)->is_visible());
}

// The target has the number 10, the label "target" and the string id "the target". Opening the
// menu stores number and string id as its context, and an entry chosen later copies them into its
// event, so the application learns which item was meant.
TEST_F(menu_test, the_entries_of_a_right_click_menu_report_the_item_it_was_opened_for) {
    ui().set_zoom(0.6f);
    widget* top = new widget("top", 1, true, true, false, {0, 0});
    top->set_size(300, 200);
    ui().add_top_container(top);
    top->set_position(100, 100);
    auto* target = new test_item("target", 10);
    target->set_str_id("the target");
    top->insert_item(target);
    target->set_position(10, 40);
    auto menu = std::make_shared<contextual_menu>("menu", 40, nullptr);
    menu->insert_menu_button(menu_button("Copy", 50));
    menu->insert_menu_button(menu_toggle("Pinned", 51, false));
    target->set_contextual_menu(menu);

    // The point is worked out at every call, so it holds under the zoom of 0.6 set above.
    const auto right_click = [&] {
        const vec2i at = middle_of(*target);
        ui().on_mouse(at.x, at.y, mouse_button_right, mouse_press);
        ui().on_mouse(at.x, at.y, mouse_button_right, mouse_release);
    };
    right_click();
    ASSERT_EQ(ui().get_active_popup(), menu.get());
    EXPECT_EQ(ui().get_zoom(), 0.6f);
    // The context text is the item's string id, not its label.
    EXPECT_EQ(menu->get_context_id(), 10);
    EXPECT_EQ(menu->get_context_text(), "the target");
    const std::vector<event> opened = events_of_kind(event_kind::contextual_menu_opened);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].type, type_id::contextual_menu);
    // The context travels twice in the event: the number as i_value and caller_id, the text as
    // s_value and caller_string_id.
    EXPECT_EQ(opened[0].i_value, 10);
    EXPECT_EQ(opened[0].caller_id, 10);
    EXPECT_EQ(opened[0].s_value, "the target");
    EXPECT_EQ(opened[0].caller_string_id, "the target");

    click(middle_of(*menu->get_entries_widget()->get_items()[0]));
    const std::vector<event> chosen = events_of_kind(event_kind::action);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, 50);
    EXPECT_EQ(chosen[0].i_value, 10);
    EXPECT_EQ(chosen[0].caller_id, 10);
    EXPECT_EQ(chosen[0].s_value, "the target");
    EXPECT_EQ(chosen[0].caller_string_id, "the target");
    EXPECT_EQ(ui().get_active_popup(), nullptr);

    // The first choice closed the menu, so it is opened again before the toggle can be clicked.
    right_click();
    click(middle_of(*menu->get_entries_widget()->get_items()[1]));
    const std::vector<event> flipped = events_of_kind(event_kind::value_changed);
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_EQ(flipped[0].id, 51);
    // The toggle's new value and the context use different fields, so the event carries both.
    EXPECT_TRUE(flipped[0].b_value);
    EXPECT_EQ(flipped[0].i_value, 10);
    EXPECT_EQ(flipped[0].caller_string_id, "the target");
}

TEST_F(menu_test, a_bar_entry_reports_its_value_under_its_index) {
    menu* bar = window_with_bar();
    sub_menu_toggle* view = entry_of(*bar, 1);
    // Setting the value reports nothing by itself, which the single event below confirms;
    // send_value_event has to follow it. No mouse call is involved, so the events are processed by
    // hand.
    view->set_value(true);
    view->send_value_event();
    ui().process_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, type_id::sub_menu_toggle);
    // The id is the entry's index in the bar, not the id 300 of the View menu it opens.
    EXPECT_EQ(events[0].id, 1);
    EXPECT_EQ(events[0].event_type, event_kind::value_changed);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].string_id, "");
}

// Drawing.

// The GL colour each draw of the named vertex kind was made in.
std::vector<std::array<float, 4>> strip_colours(const recording_painter& painter, const std::string& draw) {
    std::vector<std::array<float, 4>> colours;
    std::array<float, 4> current = painter.get_color();
    for (const painter_call& call : painter.calls) {
        if (call.name == "set_color") current = {call.numbers[0], call.numbers[1], call.numbers[2], call.numbers[3]};
        if (call.name == draw) colours.push_back(current);
    }
    return colours;
}

// Turns a recorded "draw_text Save" at (14, 34) into "Save 14,34", with fractions cut off. The
// space in the prefix keeps out draw_texture, and the match at position 0 keeps out prepare_text;
// the prefix is 10 characters long.
std::vector<std::string> texts_drawn(const recording_painter& painter) {
    std::vector<std::string> texts;
    for (const painter_call& call : painter.calls)
        if (call.name.rfind("draw_text ", 0) == 0)
            texts.push_back(call.name.substr(10) + " " + std::to_string(int(call.numbers[0])) + "," +
                            std::to_string(int(call.numbers[1])));
    return texts;
}

TEST_F(menu_test, a_menu_button_draws_its_row_grey_its_highlight_and_both_texts) {
    ui().add_key_binding(key_binding::make('S', {.control = true}, 7, "save"));
    contextual_menu menu("menu", 5, nullptr);
    menu.insert_menu_button(menu_button("Open", 6));
    menu.insert_menu_button(menu_button("Save", 7));
    // The second row, index 1, takes the odd grey. Drawn as the first entry it would not be
    // expected to have this colour.
    auto* save = static_cast<menu_button*>(menu.get_entries_widget()->get_items()[1]);
    const vec2i size = save->get_size();  // 120 x 16

    // The point is the entry's own top left corner. Its place in the column is not added, so the
    // 120 x 16 row runs from (10, 20) to (130, 36). The second argument fades the row's colour.
    save->draw({10, 20}, 0.5f);
    EXPECT_EQ(strip_colours(*painter_, "draw_vertices_v2f"),
              (std::vector<std::array<float, 4>>{rgb_of(row_grey_odd, 0.5)}));
    ASSERT_EQ(painter_->named("draw_vertices_v2f").size(), 1u);
    EXPECT_EQ(painter_->named("draw_vertices_v2f")[0].vertices,
              (std::vector<float>{10, 20, 10, 36, 130, 20, 130, 36}));
    // Both texts on the line through the middle: y + 13 / 2 + 16 / 2.
    EXPECT_EQ(texts_drawn(*painter_), (std::vector<std::string>{"Save 14,34", "Ctrl+S " +
                                                                    std::to_string(10 + size.x - 42 - 4) + ",34"}));
    EXPECT_EQ(painter_->calls.front().name, "push_debug_group menu_button::on_draw()");

    struct highlight_case {
        int action;
        float alpha;
    };
    save->set_highlighted(true);
    for (const highlight_case c : {highlight_case{mouse_press, 0.5f}, {mouse_drag_move, 0.5f}, {mouse_release, 0.25f}}) {
        painter_->calls.clear();
        // The action is written directly into the mouse state, so drawing sees a press or a drag
        // without one being handled as input. A held button doubles the highlight's alpha from
        // 0.25 to 0.5.
        ui().get_mouse_info().action = c.action;
        save->draw({10, 20}, 0.5f);
        // Not faded with the menu.
        EXPECT_EQ(strip_colours(*painter_, "draw_vertices_v2f"),
                  (std::vector<std::array<float, 4>>{rgb_of(row_grey_odd, 0.5), {1, 1, 1, c.alpha}}))
            << c.action;
    }

    painter_->calls.clear();
    save->set_highlighted(false);
    save->set_colors({0.2, 0.4, 0.6, 0.5}, {0, 0, 0, 1});  // its own colour instead of the row's
    save->draw({10, 20}, 1.0f);
    EXPECT_EQ(strip_colours(*painter_, "draw_vertices_v2f"),
              (std::vector<std::array<float, 4>>{{0.2f, 0.4f, 0.6f, 0.5f}}));
}

// The three quads are ranges of four vertices in one list, so the first vertex identifies them: 0
// the frame, 4 the value, 8 the highlight. The order of the draws matters, as later ones cover
// earlier ones.
TEST_F(menu_test, a_menu_toggle_draws_its_frame_its_value_quad_then_its_highlight) {
    menu_toggle toggle("Grid", invalid_id, true);
    toggle.set_size(60, 16);
    const auto strips_drawn = [this] {
        std::vector<int> firsts;
        // The first of the recorded numbers is the start of the range, as record_vertices stores
        // it.
        for (const painter_call& call : painter_->named("draw_vertices_c4f_v2f")) firsts.push_back(int(call.numbers[0]));
        return firsts;
    };
    toggle.draw({0, 0}, 1.0f);
    EXPECT_EQ(strips_drawn(), (std::vector<int>{0, 4}));
    EXPECT_EQ(texts_drawn(*painter_), std::vector<std::string>{"Grid 4,14"});
    painter_->calls.clear();
    toggle.set_highlighted(true);
    toggle.draw({0, 0}, 1.0f);
    EXPECT_EQ(strips_drawn(), (std::vector<int>{0, 4, 8}));
}

TEST_F(menu_test, a_bar_entry_centres_its_label_beside_its_arrow_and_shades_only_while_open_or_lit) {
    // The arrow takes its size from this image, and the label is centred in what the arrow leaves.
    metrics_->set_skin_image_size(74, 1, {10, 8});
    sub_menu_toggle entry("File", invalid_id);
    entry.set_size(60, 16);
    entry.draw({5, 5}, 1.0f);
    EXPECT_EQ(entry.get_arrow_button().get_size(), (vec2i{10, 8}));
    EXPECT_EQ(entry.get_arrow_button().get_skin_type(), 74);
    EXPECT_FALSE(entry.get_arrow_button().is_plain());
    // x + (60 - 10 + 5) / 2 - 28 / 2, y + (13 + 16) / 2.
    EXPECT_EQ(texts_drawn(*painter_), std::vector<std::string>{"File 18,19"});
    EXPECT_TRUE(painter_->named("draw_vertices_c4f_v2f").empty());

    painter_->calls.clear();
    entry.set_value(true);
    entry.draw({5, 5}, 1.0f);
    // Open, the entry draws one coloured strip, from vertex 0. Closed and unlit it drew none.
    ASSERT_EQ(painter_->named("draw_vertices_c4f_v2f").size(), 1u);
    EXPECT_EQ(painter_->named("draw_vertices_c4f_v2f")[0].numbers[0], 0);
}

TEST_F(menu_test, a_bar_entry_sized_by_its_label_keeps_the_arrow_clear_of_it) {
    // Set before the entry is made, because its automatic width, asserted right after
    // construction, already includes the arrow.
    metrics_->set_skin_image_size(74, 1, {10, 8});
    sub_menu_toggle entry("File", invalid_id);
    // The label's 28 and its 8, then the arrow's 10 with its gaps.
    ASSERT_EQ(entry.get_width(), 28 + 8 + 10 + 11);
    // At a width of 57 the label starts at (57 - 10 + 5) / 2 - 14 = 12, which leaves 2 pixels
    // between its end and the arrow.
    entry.draw({0, 0}, 1.0f);
    // The label runs from 12 to 40; the arrow starts at 57 - 10 - 5 = 42.
    EXPECT_EQ(texts_drawn(*painter_), std::vector<std::string>{"File 12,14"});
}

TEST_F(menu_test, the_bar_strip_follows_the_bar_and_the_opacity) {
    menu bar("", 3);
    bar.set_size(200, 20);
    // No strip gives an empty list, so the size assertion fails before corner can index into it.
    const auto strip_drawn = [this] {
        const std::vector<painter_call> strips = painter_->named("draw_vertices_c4f_v2f");
        return strips.empty() ? std::vector<float>{} : strips.front().vertices;
    };
    // A vertex has six floats, four of colour and then x and y. Corner 3 reads the floats 22 and
    // 23, the last of the 24.
    const auto corner = [](const std::vector<float>& strip, int n) {
        return std::array<float, 2>{strip[size_t(n) * 6 + 4], strip[size_t(n) * 6 + 5]};
    };
    bar.draw({0, 0}, 1.0f);
    std::vector<float> strip = strip_drawn();
    ASSERT_EQ(strip.size(), 24u);
    EXPECT_EQ(corner(strip, 0), (std::array<float, 2>{0, 0}));
    EXPECT_EQ(corner(strip, 3), (std::array<float, 2>{200, 20}));

    painter_->calls.clear();
    // The second draw has another origin and the same size, so a strip kept from the first would
    // show up here. Its far corner is (30 + 200, 40 + 20).
    bar.draw({30, 40}, 1.0f);
    strip = strip_drawn();
    EXPECT_EQ(corner(strip, 0), (std::array<float, 2>{30, 40}));
    EXPECT_EQ(corner(strip, 3), (std::array<float, 2>{230, 60}));
    EXPECT_EQ(strip[3], 1.0f);

    painter_->calls.clear();
    // The opacity comes from the ui and reaches the colour's alpha, float 3 of a vertex, although
    // the draw itself is asked for at full strength.
    ui().set_opacity(0.5f);
    bar.draw({30, 40}, 1.0f);
    EXPECT_EQ(strip_drawn()[3], 0.5f);
}

}  // namespace
}  // namespace kelm::velg::test
