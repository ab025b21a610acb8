// The widget state text of the plain controls: button, toggle, list item, label, line, icon,
// colour picker and combo. Each writes its base class's text in a wrapper, then its own fields.

#include <array>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

// The open tags go onto the stream while the argument of item::save is built, so they come before
// the item text, and the closing tag follows from the stream that item::save returns. The tag
// names here must stay the same as those in the table of load.
std::ostream& button::save(std::ostream& stream) const {
    item::save(stream << "<button>\n<button_item> ") << " </button_item> ";
    write_field(stream, "action_on_mouse_down", action_on_mouse_down_);
    write_field(stream, "send_event_on_button_hold", send_event_on_button_hold_);
    return stream << "</button>\n";
}

void button::load(std::istream& stream) {
    // The text of a class that writes a plain item (a check box, a menu entry) fills the item part.
    if (peek_word(stream) == "<item>") {
        // peek_word leaves the word on the stream, so item::load still finds its own open tag. The
        // two button flags keep their present values on this path, because such text has no fields
        // for them.
        item::load(stream);
        return;
    }
    using field = element_reader::field<button>;
    // The table is built at compile time and shared by all calls. That works because the lambdas
    // capture nothing: the button to fill comes in as a parameter, and being written inside a
    // member function they may reach its private fields.
    static constexpr std::array fields{
        field{"<button_item>", read_base_part<button, item>},
        field{"<action_on_mouse_down>", [](element_reader& r, button& b) { r.read(b.action_on_mouse_down_); }},
        field{"<send_event_on_button_hold>",
              [](element_reader& r, button& b) { r.read(b.send_event_on_button_hold_); }},
    };
    read_element<button>(stream, *this, "kelm/gl/ui/velg/button_impl", "<button>", fields);
}

std::ostream& toggle::save(std::ostream& stream) const {
    // The qualified call picks the base class version. A bare save here would call toggle::save
    // again without end.
    item::save(stream << "<toggle>\n<toggle_item> ") << " </toggle_item> ";
    write_field(stream, "value", value_);
    write_field(stream, "action_on_mouse_down", action_on_mouse_down_);
    write_field(stream, "editable", editable_);
    return stream << "</toggle>\n";
}

void toggle::load(std::istream& stream) {
    using field = element_reader::field<toggle>;
    // The base part is read through the same kind of entry as the plain fields. A field added to
    // save needs an entry here under the same tag, or its value is not restored.
    static constexpr std::array fields{
        field{"<toggle_item>", read_base_part<toggle, item>},
        field{"<value>", [](element_reader& r, toggle& t) { r.read(t.value_); }},
        field{"<action_on_mouse_down>", [](element_reader& r, toggle& t) { r.read(t.action_on_mouse_down_); }},
        field{"<editable>", [](element_reader& r, toggle& t) { r.read(t.editable_); }},
    };
    read_element<toggle>(stream, *this, "kelm/gl/ui/velg/toggle_impl", "<toggle>", fields);
}

// The text nests three deep: the list item wraps a whole toggle element, which in turn wraps the
// item text. A change to the toggle's text therefore changes the list item's text too.
std::ostream& list_item::save(std::ostream& stream) const {
    toggle::save(stream << "<list_item>\n<list_item_toggle>\n") << "\n</list_item_toggle>\n";
    stream << "<custom_id>\n" << custom_id_ << "\n</custom_id>\n";
    return stream << "</list_item>\n";
}

void list_item::load(std::istream& stream) {
    using field = element_reader::field<list_item>;
    // The base named here is toggle, not item, to match the wrapper that save writes. The item
    // part is then reached through the toggle's own table.
    static constexpr std::array fields{
        field{"<list_item_toggle>", read_base_part<list_item, toggle>},
        field{"<custom_id>", [](element_reader& r, list_item& l) { r.read(l.custom_id_); }},
    };
    read_element<list_item>(stream, *this, "kelm/gl/ui/velg/list_impl", "<list_item>", fields);
}

std::ostream& label::save(std::ostream& stream) const {
    item::save(stream << "<label>\n<label_item> ") << " </label_item> ";
    write_field(stream, "editable", editable_);
    // One element is written for each text line, in display order, and load appends them in the
    // order met. A label without lines writes none, which reads back as an empty label.
    for (const label_text_line& text_line : label_text_lines_) {
        stream << "<label_info_item>\n\n";
        write_text_field(stream, "label_name", text_line.label_string_);
        stream << "\n<label_width>\n" << text_line.width_ << " </label_width> </label_info_item>\n";
    }
    write_field(stream, "text_mode", text_mode_);
    return stream << "</label>\n";
}

void label::load(std::istream& stream) {
    using field = element_reader::field<label>;
    static constexpr std::array fields{
        field{"<label_item>", read_base_part<label, item>},
        field{"<editable>", [](element_reader& r, label& l) { r.read(l.editable_); }},
        field{"<label_info_item>",
              [](element_reader& r, label& l) {
                  // A fresh line is made for each element, so a missing name or width leaves that
                  // member at its default instead of carrying over the value of the line before.
                  label_text_line text_line;
                  // The two parts are tried in the order in which save writes them, the name first
                  // and then the width.
                  if (r.open_field("<label_name>")) r.read_single_line(text_line.label_string_);
                  if (r.open_field("<label_width>")) r.read(text_line.width_);
                  l.label_text_lines_.push_back(std::move(text_line));
                  r.expect("</label_info_item>");
              }},
        field{"<text_mode>", [](element_reader& r, label& l) { r.read(l.text_mode_); }},
    };
    // The handler above only appends, so the old lines must go first: loading three lines into a
    // label that holds two would otherwise give five. The lines are dropped only when the text
    // really opens a label, so other text does not empty them.
    if (peek_word(stream) == "<label>") {
        label_text_lines_.clear();
        // The caches belong to the old lines and would be stale after the load. They are cleared
        // only if they exist already, so loading does not create them.
        if (auto* caches = line_caches_.if_made()) caches->clear();
    }
    read_element<label>(stream, *this, "kelm/gl/ui/velg/label_impl", "<label>", fields);
}

std::ostream& line::save(std::ostream& stream) const {
    item::save(stream << "<line>\n<line_item> ") << " </line_item> ";
    write_field(stream, "vertical", vertical_);
    write_field(stream, "line_width", line_width_);
    write_field(stream, "manipulable", manipulable_);
    return stream << "</line>\n";
}

void line::load(std::istream& stream) {
    using field = element_reader::field<line>;
    // Each entry pairs a tag with the member that save writes under it, so a renamed tag has to
    // change in both places.
    static constexpr std::array fields{
        field{"<line_item>", read_base_part<line, item>},
        field{"<vertical>", [](element_reader& r, line& l) { r.read(l.vertical_); }},
        field{"<line_width>", [](element_reader& r, line& l) { r.read(l.line_width_); }},
        field{"<manipulable>", [](element_reader& r, line& l) { r.read(l.manipulable_); }},
    };
    read_element<line>(stream, *this, "kelm/gl/ui/velg/line_impl", "<line>", fields);
}

std::ostream& icon::save(std::ostream& stream) const {
    // An icon adds no fields of its own, so the wrapper and the element close together. The
    // wrapper is still needed, since load finds the item part by its tag.
    return item::save(stream << "<icon>\n<icon_item> ") << " </icon_item> </icon>\n";
}

void icon::load(std::istream& stream) {
    using field = element_reader::field<icon>;
    static constexpr std::array fields{
        field{"<icon_item>", read_base_part<icon, item>},
    };
    read_element<icon>(stream, *this, "kelm/gl/ui/velg/icon_impl", "<icon>", fields);
}

std::ostream& color_picker::save(std::ostream& stream) const {
    item::save(stream << "<color_picker>\n<color_picker_item> ") << " </color_picker_item> ";
    // The picker and its linked button are each identified twice, by a number and by a string. The
    // strings go through write_text_field and are read with read_text, while the numbers use the
    // plain pair.
    write_field(stream, "c_id", event_id_);
    write_text_field(stream, "c_sid", event_str_id_);
    write_field(stream, "lb_id", linked_button_id_);
    write_text_field(stream, "lb_sid", linked_button_str_id_);
    write_field(stream, "is_extended", extended_);
    return stream << "</color_picker>\n";
}

void color_picker::load(std::istream& stream) {
    using field = element_reader::field<color_picker>;
    static constexpr std::array fields{
        field{"<color_picker_item>", read_base_part<color_picker, item>},
        field{"<c_id>", [](element_reader& r, color_picker& p) { r.read(p.event_id_); }},
        field{"<c_sid>", [](element_reader& r, color_picker& p) { r.read_text(p.event_str_id_); }},
        field{"<lb_id>", [](element_reader& r, color_picker& p) { r.read(p.linked_button_id_); }},
        field{"<lb_sid>", [](element_reader& r, color_picker& p) { r.read_text(p.linked_button_str_id_); }},
        // Written with the rest, so read with the rest: the compact form survives a round trip.
        field{"<is_extended>", [](element_reader& r, color_picker& p) { r.read(p.extended_); }},
    };
    read_element<color_picker>(stream, *this, "kelm/gl/ui/velg/color_picker_impl", "<color_picker>", fields);
}

std::ostream& combo::save(std::ostream& stream) const {
    item::save(stream << "<combo>\n<combo_item> ") << " </combo_item> ";
    // Entries are written in list order, and since load appends them, their positions survive the
    // round trip. That matters for the two indexes written after them.
    for (const combo_item& entry : items_) {
        stream << "<ci> ";
        write_text_field(stream, "name", entry.text);
        write_field(stream, "id", entry.id);
        stream << "</ci> ";
    }
    write_field(stream, "selected", current_index_);
    write_field(stream, "highlighted", highlighted_index_);
    return stream << "</combo>\n";
}

void combo::load(std::istream& stream) {
    using field = element_reader::field<combo>;
    static constexpr std::array fields{
        field{"<combo_item>", read_base_part<combo, item>},
        // An entry without its id part keeps no id.
        field{"<ci>",
              [](element_reader& r, combo& c) {
                  // The entry starts from its defaults for each element, so nothing leaks from the
                  // entry read before it.
                  combo_item entry;
                  if (r.open_field("<name>")) r.read_single_line(entry.text);
                  if (r.open_field("<id>")) r.read(entry.id);
                  c.items_.push_back(std::move(entry));
                  // The closing tag is taken here because this handler opened the inner parts
                  // itself; the next entry can then start cleanly.
                  r.expect("</ci>");
              }},
        field{"<selected>", [](element_reader& r, combo& c) { r.read(c.current_index_); }},
        field{"<highlighted>", [](element_reader& r, combo& c) { r.read(c.highlighted_index_); }},
    };
    // As with the label's lines, entries are appended, so the old ones are removed first, and only
    // for text that opens a combo. Without this, loading a combo's own text back into it would
    // double its list.
    if (peek_word(stream) == "<combo>") items_.clear();
    read_element<combo>(stream, *this, "kelm/gl/ui/velg/combo_impl", "<combo>", fields);
}

}  // namespace kelm::velg
