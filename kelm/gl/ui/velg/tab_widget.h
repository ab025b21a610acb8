#pragma once
// tab_widget: a container of pages (widgets), one shown at a time, under a header that lists the
// pages as tabs: a row (or grid) of list rows that can be chosen, edited, dragged and torn off,
// two arrows that scroll the row when it is wider than the tab widget, a combo offering the same
// pages, and an optional action button. A torn-off page is a floating window of the interface
// until it is closed, which puts it back. A page that dies keeps its place (the others keep
// their indexes) and loses its tab.

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/item_watch_list.h"

namespace kelm::velg {

class button;
class combo;
class list;
class widget;

// Header modes: the tabs form a row, or a grid.
inline constexpr int tab_header_row = 0;
inline constexpr int tab_header_grid = 1;

class tab_widget : public container {
public:
    // `tab_list_options`: the header's tabs can be dragged and dropped, also onto tabs.
    tab_widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position,
               bool tab_list_options);
    // Torn-off pages leave the interface and die with the tab widget.
    ~tab_widget() override;

    int get_type() const override { return type_id::tab_widget; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;
    // Widgets become pages; anything else is ignored.
    void insert_item(item* child) override;
    void insert_items(std::vector<item*> children) override;
    void clear(bool update) override;
    void process_event(const event& e) override;
    // One image per page: prefix_label_page_label.png.
    void save_screenshot(const std::string& prefix) override;
    // The header, then the current page under it; the height follows the shown page.
    void layout_children() override;

    // Null is ignored. The first page becomes current.
    void insert_tab(widget* page);
    // Deletes every page, attached or torn off.
    void clear_tabs();
    // Shows the page (another tab), or, for the current tab, brings its window forward or folds
    // it in fold mode. Indexes that are not pages are ignored.
    void set_current_tab(int index);
    // Tears an attached page off into a floating window, or puts a torn-off page back.
    void set_tab_floating(int index, bool floating);
    void build_tab_buttons();
    void layout_tab_header();
    // The arrows: the tab row moves by one tab width, never past either end.
    void scroll_tabs_left();
    void scroll_tabs_right();

    int get_current_tab_id() const { return current_tab_id_; }
    // Null when there is none, or when it has died.
    widget* get_current_page() const { return page_at(current_tab_id_); }
    // The living pages in tab order.
    std::vector<widget*> get_pages() const;
    vec2i get_tab_button_size() const { return tab_button_size_; }
    void set_tab_width(int width) { tab_button_size_.x = width; }
    bool shows_page_combo() const { return show_page_combo_; }
    void set_show_page_combo(bool shown) { show_page_combo_ = shown; }
    void set_show_action_button(bool shown) { show_header_button_ = shown; }
    void set_header_mode(int mode, int grid_columns) {
        tab_header_mode_ = mode;
        tab_list_rows_ = grid_columns;
    }
    void set_width_from_tabs(bool enabled) { fit_header_ = enabled; }
    // Both reach the tabs at once when the header exists.
    void set_tabs_editable(bool editable);
    void set_fold_on_current_tab(bool fold) { fold_on_current_tab_ = fold; }
    void set_tab_menu(std::shared_ptr<contextual_menu> menu);
    bool has_tab_list_options() const { return tab_list_options_; }
    int get_scroll_offset() const { return tab_header_offset_; }
    bool is_floating(int index) const;
    widget* get_header() const { return tab_header_; }
    list* get_tab_list() const { return tab_list_; }
    combo* get_tab_combo() const { return tab_combo_; }
    button* get_scroll_left_button() const { return scroll_left_; }
    button* get_scroll_right_button() const { return scroll_right_; }
    button* get_action_button() const { return action_button_; }

protected:
    void on_tab_list_event(event& e);
    void on_tab_combo_event(event& e);
    void on_page_event(event& e);

    int current_tab_id_ = -1;
    // Not owning while torn off: the application may delete a page's window.
    item_watch_list pages_{std::vector<item*>{}};
    widget* tab_header_ = nullptr;
    button* scroll_left_ = nullptr;
    button* scroll_right_ = nullptr;
    button* action_button_ = nullptr;
    widget* tab_box_ = nullptr;
    list* tab_list_ = nullptr;
    combo* tab_combo_ = nullptr;
    int tab_header_mode_ = tab_header_row;
    int tab_list_rows_ = -1;
    vec2i tab_button_size_{default_item_width, default_item_height};
    bool show_header_button_ = false;
    bool show_page_combo_ = true;
    int tab_header_offset_ = 0;
    bool fit_header_ = true;
    bool tabs_editable_ = false;
    bool fold_on_current_tab_ = false;
    bool tab_list_options_;
    std::shared_ptr<contextual_menu> tab_list_menu_;

private:
    // The page at the index, null for an index without a living page.
    widget* page_at(int index) const;
    bool is_page(int index) const { return page_at(index) != nullptr; }
    int first_living_page() const;
    bool is_attached(const widget* page) const;
    // The event the tab widget sends for a page: its own type and id, `i` and the page's id.
    event make_tab_event(int kind, int page_index) const;
    // Fold mode: the page sits under its tab.
    void place_page_under_tab(widget& page, int index) const;
    void build_header();
    // One tab per enabled page, then the combo and the minimum width.
    void refresh_tabs();
    void move_tab_list();
    void show_only(int index);
    void current_tab_again();
};

}  // namespace kelm::velg
