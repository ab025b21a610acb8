// The widget state text of the lists (list, combo::combo_drop_down) and of the tab widget: their
// container text in a wrapper, then their own fields. A list writes its row widgets as children;
// read back they come as plain widgets, so a list's rows are not rebuilt from its own text.

#include <algorithm>
#include <array>

#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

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
        field{"<selected>",
              [](element_reader& r, list& l) {
                  int index = l.current_index_;
                  r.read(index);
                  l.select_index(index);
              }},
        field{"<selection_mode>",
              [](element_reader& r, list& l) {
                  int mode = l.selection_mode_;
                  r.read(mode);
                  l.set_selection_mode(mode);
              }},
        field{"<editable>",
              [](element_reader& r, list& l) {
                  bool editable = l.editable_;
                  r.read(editable);
                  l.set_editable(editable);
              }},
        field{"<items_draggable>", [](element_reader& r, list& l) { r.read(l.items_draggable_); }},
        field{"<allow_internal_drops>", [](element_reader& r, list& l) { r.read(l.allow_internal_drops_); }},
        field{"<auto_size_mode>",
              [](element_reader& r, list& l) {
                  r.read(l.auto_size_mode_);
                  if (!l.auto_size_mode_) l.set_items_size(l.items_size_.x, l.items_size_.y);
              }},
        field{"<items_size>",
              [](element_reader& r, list& l) {
                  vec2i size = l.items_size_;
                  r.read(size);
                  l.set_items_size(size.x, size.y);
              }},
        field{"<msi>",
              [](element_reader& r, list& l) {
                  int index = -1;
                  r.read(index);
                  l.add_selection(index);
              }},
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
                  r.read(t.current_tab_id_);
                  const bool exists = t.current_tab_id_ >= 0 && t.current_tab_id_ < static_cast<int>(t.pages_.size());
                  t.current_page_ = exists ? t.pages_[static_cast<size_t>(t.current_tab_id_)] : nullptr;
                  if (!exists) t.current_tab_id_ = -1;
              }},
    };
    // The pages are children: the container text deletes them with the others.
    if (peek_word(stream) == "<tab_widget>") {
        pages_.clear();
        current_page_ = nullptr;
        current_tab_id_ = -1;
    }
    read_element<tab_widget>(stream, *this, "kelm/gl/ui/velg/tab_widget_impl", "<tab_widget>", fields);
}

}  // namespace kelm::velg
