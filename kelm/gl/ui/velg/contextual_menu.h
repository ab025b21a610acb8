#pragma once
// contextual_menu: the pop-up menu opened for an item by a right click, or from a menu bar;
// items share it. Its entries (menu buttons, menu toggles and separator lines) stand in a column
// widget, the menu's one child, all as wide as the widest entry. An entry may open a sub-menu
// beside the menu: the sub-menus are owned by the menu but are not its children; the menu draws
// the open ones in front of itself and takes the pointer over them as its own.

#include <memory>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

class menu_button;
class menu_toggle;
class sub_menu_toggle;

class contextual_menu : public pop_up_widget {
public:
    // Unclipped, without margin or spacing, holding an empty entries widget.
    contextual_menu(const std::string& label, int id, item* owner);
    // The entries widget and the entries go first.
    ~contextual_menu() override;

    int get_type() const override { return type_id::contextual_menu; }

    // Adds a copy of the entry (the caller keeps its own) as the last one, laid out in the
    // column: a narrower copy is widened to the widest entry; a wider one widens every entry
    // already there (separators keep their width).
    void insert_menu_button(const menu_button& button);
    void insert_menu_button(const menu_toggle& toggle);
    // A faint horizontal line as wide as the widest entry so far.
    void insert_separator();
    // Adds the sub-menu, hidden, with an entry named after it at the end of the column; the menu
    // owns it from then on. Nothing for null.
    void insert_sub_menu(std::unique_ptr<contextual_menu> sub_menu);
    const std::vector<std::unique_ptr<contextual_menu>>& get_sub_menus() const { return sub_menus_; }
    // The margin and spacing are the column's; the menu keeps none of its own.
    void set_margin(int margin) override;
    void set_spacing(int spacing) override;

    widget* get_entries_widget() const { return items_w_; }
    int get_context_id() const { return context_id_; }
    const std::string& get_context_text() const { return context_text_; }
    // The item the menu is opened for (its id and string id): the entries' events name it, in
    // the sub-menus too.
    void set_context_recursive(int id, const std::string& text);
    // Kind 24, naming the item the menu is opened for; sent before the menu shows.
    void send_action_event();

    // Closes every sub-menu, whatever the flag, then shows or hides the menu.
    void set_visible(bool visible) override;
    // In the column (scrolled as the menu is) or in an open sub-menu.
    bool is_inside(vec2i point) const override;
    // The open sub-menus first: they stand in front of the menu.
    item* get_item_at(vec2i point, const hit_test_options& options) override;
    bool contains_item(const item* candidate) const override;

    // Presses and moves keep the menu open; a press on a sub-menu's entry opens it. A release on
    // an enabled entry runs it (a toggle entry flips first) and answers true, which closes the
    // menu.
    bool mouse_event(const mouse_info& info) override;
    // The entry under the pointer is highlighted, the others not; a sub-menu's entry opens its
    // sub-menu and every other sub-menu closes.
    void mouse_in(vec2i point) override;
    void mouse_out() override;
    // The menu, then its open sub-menus over it.
    void on_draw(vec2i position, float alpha) override;

protected:
    // Places a new entry in the column at the widest entry's width.
    void insert_entry(item* entry);
    // Highlights the entry that is `hit` (when enabled) and no other.
    void highlight_entries(const item* hit);
    bool run_entry_at(vec2i local);
    // Opens the sub-menu of the entry that is `hit` (when enabled) and closes the others.
    void switch_sub_menus(const item* hit);
    // Beside the menu, level with the entry and inside the workspace; announced before it shows.
    void open_sub_menu(sub_menu_toggle& entry);
    void close_sub_menu(sub_menu_toggle& entry);
    // A point of the menu as the sub-menu sees it.
    vec2i point_in(const contextual_menu& sub_menu, vec2i point) const;
    widget* items_w_ = nullptr;
    std::vector<std::unique_ptr<contextual_menu>> sub_menus_;
    std::vector<sub_menu_toggle*> sub_menu_toggles_;
    int context_id_ = invalid_id;
    std::string context_text_;
    int widest_entry_ = 0;
};

}  // namespace kelm::velg
