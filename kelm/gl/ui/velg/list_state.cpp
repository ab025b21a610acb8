// The widget state text of the lists (list, combo::combo_drop_down) and of the tab widget: their
// container text in a wrapper, then their own fields. A list writes its row widgets as children
// and reads each back as a row of its list item.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

namespace {

// A row widget being read from its list's text: it keeps its list item aside, with the texts of
// its extra-text box; its fold arrow and the box itself are the list's to build again.
class saved_row : public widget {
public:
    saved_row() : widget("", invalid_id, true, false, true, {0, 0}) {}

    void adopt_loaded_child(std::unique_ptr<item> child) override {
        if (child->get_type() == type_id::list_item && !entry)
            entry.reset(static_cast<list_item*>(child.release()));
        else if (const auto* box = dynamic_cast<const container*>(child.get()))
            for (const item* text : box->get_items()) extra_texts.push_back(text->get_label());
    }

    std::unique_ptr<list_item> entry;
    std::vector<std::string> extra_texts;
};

}  // namespace

std::unique_ptr<item> list::make_loaded_child(const std::string& tag) const {
    if (tag == "<widget>") return std::make_unique<saved_row>();
    return container::make_loaded_child(tag);
}

void list::adopt_loaded_child(std::unique_ptr<item> child) {
    std::unique_ptr<list_item> entry;
    if (child->get_type() == type_id::list_item) {
        entry.reset(static_cast<list_item*>(child.release()));
    } else if (auto* row = dynamic_cast<saved_row*>(child.get())) {
        entry = std::move(row->entry);
        if (entry) entry->set_extra_texts(std::move(row->extra_texts));
    }
    // Only rows may be the list's children.
    if (!entry) return;
    // The selection is the list's own fields; the item's saved value would disagree with them.
    entry->set_value(false);
    insert_list_item(entry.release(), get_row_count(), 0);
}

std::ostream& list::save(std::ostream& stream) const {
    container::save(stream << "<list>\n<list_container> ") << " </list_container> ";
    write_field(stream, "selected", current_index_);
    write_field(stream, "selection_mode", selection_mode_);
    write_field(stream, "editable", editable_);
    write_field(stream, "items_draggable", items_draggable_);
    write_field(stream, "allow_internal_drops", allow_internal_drops_);
    write_field(stream, "auto_size_mode", auto_size_mode_);
    write_field(stream, "items_size", items_size_);
    for (const int index : selected_indexes_) stream << "<msi> " << index << "</msi> ";
    return stream << "</list>\n";
}

void list::load(std::istream& stream) {
    using field = element_reader::field<list>;
    static constexpr std::array fields{
        field{"<list_container>", read_base_part<list, container>},
        field{"<selected>", [](element_reader& r, list& l) { l.select_index(r.read_value(l.current_index_)); }},
        field{"<selection_mode>",
              [](element_reader& r, list& l) { l.set_selection_mode(r.read_value(l.selection_mode_)); }},
        field{"<editable>", [](element_reader& r, list& l) { l.set_editable(r.read_value(l.editable_)); }},
        field{"<items_draggable>", [](element_reader& r, list& l) { r.read(l.items_draggable_); }},
        field{"<allow_internal_drops>", [](element_reader& r, list& l) { r.read(l.allow_internal_drops_); }},
        field{"<auto_size_mode>",
              [](element_reader& r, list& l) {
                  r.read(l.auto_size_mode_);
                  if (!l.auto_size_mode_) l.set_items_size(l.items_size_.x, l.items_size_.y);
              }},
        field{"<items_size>",
              [](element_reader& r, list& l) {
                  const vec2i size = r.read_value(l.items_size_);
                  l.set_items_size(size.x, size.y);
              }},
        field{"<msi>", [](element_reader& r, list& l) { l.add_selection(r.read_value(-1)); }},
    };
    if (peek_word(stream) == "<list>") selected_indexes_.clear();
    read_element<list>(stream, *this, "kelm/gl/ui/velg/list_impl", "<list>", fields);
}

std::ostream& tab_widget::save(std::ostream& stream) const {
    container::save(stream << "<tab_widget>\n<container_widget> ") << " </container_widget> ";
    write_field(stream, "current_tab_id", current_tab_id_);
    return stream << "</tab_widget>\n";
}

void tab_widget::load(std::istream& stream) {
    using field = element_reader::field<tab_widget>;
    static constexpr std::array fields{
        field{"<container_widget>", read_base_part<tab_widget, container>},
        field{"<current_tab_id>",
              [](element_reader& r, tab_widget& t) {
                  const int index = r.read_value(-1);
                  // Shown afresh: the tab the pages' insertion made current would otherwise take
                  // it as a second click and fold its page in fold mode.
                  if (!t.is_page(index)) return;
                  t.current_tab_id_ = -1;
                  t.set_current_tab(index);
              }},
    };
    // Torn-off pages are the interface's windows: they go with the attached ones.
    if (peek_word(stream) == "<tab_widget>") clear_tabs();
    read_element<tab_widget>(stream, *this, "kelm/gl/ui/velg/tab_widget_impl", "<tab_widget>", fields);
}

}  // namespace kelm::velg
