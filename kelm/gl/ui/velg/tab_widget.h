#pragma once
// tab_widget: a container of pages, one shown at a time, under a header row of tab buttons
// (with scroll buttons, a page list and a page combo). The pages are children of the tab widget;
// the header's parts belong to the header builder.

#include <memory>
#include <vector>

#include "kelm/gl/ui/velg/container.h"

namespace kelm::velg {

class widget;

class tab_widget : public container {
public:
    // `tab_list_options`: the header's page list lets its rows be dragged and dropped, also onto
    // rows.
    tab_widget(const std::string& label, int id, bool visible, bool title_bar_visible, bool fixed, vec2i position,
               bool tab_list_options);

    int get_type() const override { return type_id::tab_widget; }
    std::ostream& save(std::ostream& stream) const override;
    void load(std::istream& stream) override;

    int get_current_tab_id() const { return current_tab_id_; }
    container* get_current_page() const { return current_page_; }
    const std::vector<container*>& get_pages() const { return pages_; }
    vec2i get_tab_button_size() const { return tab_button_size_; }
    bool shows_page_combo() const { return show_page_combo_; }
    bool has_tab_list_options() const { return tab_list_options_; }

protected:
    int current_tab_id_ = -1;
    container* current_page_ = nullptr;
    std::vector<container*> pages_;
    widget* tab_header_ = nullptr;
    int tab_header_mode_ = 0;
    int tab_list_rows_ = -1;
    vec2i tab_button_size_{default_item_width, default_item_height};
    bool show_header_button_ = false;
    bool show_page_combo_ = true;
    int tab_header_offset_ = 0;
    bool fit_header_ = true;
    bool header_list_layout_ = false;
    bool keep_page_x_ = false;
    bool tab_list_options_;
    std::shared_ptr<contextual_menu> tab_list_menu_;
};

}  // namespace kelm::velg
