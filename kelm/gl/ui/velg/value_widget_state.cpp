// The widget state text of the value widgets: slider, slider_2d, slider_ltc, pan_zoom_slider and
// time_bar_widget. A slider read back rebuilds its value text.

#include <array>

#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

namespace {

// A time writes its own XML, so write_field isn't used; this puts the tags around it. With the
// name current_time the stream gets the opening tag, the time's XML and the closing tag, the shape
// that read_time takes apart.
void write_time_field(std::ostream& stream, std::string_view name, const kelm::time& value) {
    stream << '<' << name << "> ";
    value.write_xml(stream);
    stream << " </" << name << "> ";
}

// Counterpart of write_time_field for a field whose opening tag is already matched. The time
// parses itself from the underlying stream, past the reader, so its closing tag has to be consumed
// here or it would stand in front of the next field.
void read_time(element_reader& reader, kelm::time& value) {
    value.read_xml(reader.stream());
    reader.expect_closing();
}

}  // namespace

// The opening tags are part of the argument of item::save, so they come out before the base part,
// and the returned stream takes the closing tag. The qualifier is needed: a plain save call would
// enter this function again. Each name written here has to match a tag in the table of
// slider::load.
std::ostream& slider::save(std::ostream& stream) const {
    item::save(stream << "<slider>\n<slider_item> ") << " </slider_item> ";
    write_field(stream, "value", value_);
    write_field(stream, "min_value", min_value_);
    write_field(stream, "max_value", max_value_);
    write_field(stream, "slider_precision", precision_);
    write_field(stream, "slider_edit_precision", edit_precision_);
    write_field(stream, "vertical", vertical_);
    write_field(stream, "show_value", show_value_);
    write_field(stream, "editable", editable_);
    return stream << "</slider>\n";
}

// Reads straight into the members, not through setters, so the order of value, minimum and maximum
// in the text doesn't matter: no value is clamped against an old range on the way.
void slider::load(std::istream& stream) {
    using field = element_reader::field<slider>;
    // Pairs an opening tag with the code that reads its contents. The lambdas capture nothing, so
    // the table can be a compile-time constant, and the array takes its length from the entries. A
    // field added to save needs its entry here.
    static constexpr std::array fields{
        field{"<slider_item>", read_base_part<slider, item>},
        field{"<value>", [](element_reader& r, slider& s) { r.read(s.value_); }},
        field{"<min_value>", [](element_reader& r, slider& s) { r.read(s.min_value_); }},
        field{"<max_value>", [](element_reader& r, slider& s) { r.read(s.max_value_); }},
        field{"<slider_precision>", [](element_reader& r, slider& s) { r.read(s.precision_); }},
        field{"<slider_edit_precision>", [](element_reader& r, slider& s) { r.read(s.edit_precision_); }},
        field{"<vertical>", [](element_reader& r, slider& s) { r.read(s.vertical_); }},
        field{"<show_value>", [](element_reader& r, slider& s) { r.read(s.show_value_); }},
        field{"<editable>", [](element_reader& r, slider& s) { r.read(s.editable_); }},
    };
    // The value text isn't among the saved fields, so without this call the slider would keep the
    // text of its former value. It runs once, after the whole element has been read, and only if
    // read_element returns true.
    if (read_element<slider>(stream, *this, "kelm/gl/ui/velg/slider_impl", "<slider>", fields)) update_value_text();
}

// Value and limits have two components, and each goes out as one element holding a pair. Unlike
// slider, this widget also saves a mouse precision and a slider size, and writes no vertical flag.
std::ostream& slider_2d::save(std::ostream& stream) const {
    item::save(stream << "<slider_2d>\n<slider_2d_item> ") << " </slider_2d_item> ";
    write_pair_field(stream, "value", value_[0], value_[1]);
    write_pair_field(stream, "min_value", min_value_[0], min_value_[1]);
    write_pair_field(stream, "max_value", max_value_[0], max_value_[1]);
    write_field(stream, "mouse_precision", mouse_precision_);
    write_field(stream, "slider_size", slider_size_);
    write_field(stream, "slider_precision", precision_);
    write_field(stream, "slider_edit_precision", edit_precision_);
    write_field(stream, "show_value", show_value_);
    write_field(stream, "editable", editable_);
    return stream << "</slider_2d>\n";
}

void slider_2d::load(std::istream& stream) {
    using field = element_reader::field<slider_2d>;
    // The pair entries read component 0 and then component 1, the order in which save writes them;
    // changing it on one side alone would swap the two axes.
    static constexpr std::array fields{
        field{"<slider_2d_item>", read_base_part<slider_2d, item>},
        field{"<value>", [](element_reader& r, slider_2d& s) { r.read_pair(s.value_[0], s.value_[1]); }},
        field{"<min_value>", [](element_reader& r, slider_2d& s) { r.read_pair(s.min_value_[0], s.min_value_[1]); }},
        field{"<max_value>", [](element_reader& r, slider_2d& s) { r.read_pair(s.max_value_[0], s.max_value_[1]); }},
        field{"<mouse_precision>", [](element_reader& r, slider_2d& s) { r.read(s.mouse_precision_); }},
        field{"<slider_size>", [](element_reader& r, slider_2d& s) { r.read(s.slider_size_); }},
        field{"<slider_precision>", [](element_reader& r, slider_2d& s) { r.read(s.precision_); }},
        field{"<slider_edit_precision>", [](element_reader& r, slider_2d& s) { r.read(s.edit_precision_); }},
        field{"<show_value>", [](element_reader& r, slider_2d& s) { r.read(s.show_value_); }},
        field{"<editable>", [](element_reader& r, slider_2d& s) { r.read(s.editable_); }},
    };
    if (read_element<slider_2d>(stream, *this, "kelm/gl/ui/velg/slider_2d_impl", "<slider_2d>", fields))
        update_value_text();
}

// Saves fewer fields than slider: value, limits and two flags, with no precision and no
// orientation.
std::ostream& slider_ltc::save(std::ostream& stream) const {
    item::save(stream << "<slider_ltc>\n<slider_ltc_item> ") << " </slider_ltc_item> ";
    write_field(stream, "value", value_);
    write_field(stream, "min_value", min_value_);
    write_field(stream, "max_value", max_value_);
    write_field(stream, "show_value", show_value_);
    write_field(stream, "editable", editable_);
    return stream << "</slider_ltc>\n";
}

void slider_ltc::load(std::istream& stream) {
    using field = element_reader::field<slider_ltc>;
    static constexpr std::array fields{
        field{"<slider_ltc_item>", read_base_part<slider_ltc, item>},
        field{"<value>", [](element_reader& r, slider_ltc& s) { r.read(s.value_); }},
        field{"<min_value>", [](element_reader& r, slider_ltc& s) { r.read(s.min_value_); }},
        field{"<max_value>", [](element_reader& r, slider_ltc& s) { r.read(s.max_value_); }},
        field{"<show_value>", [](element_reader& r, slider_ltc& s) { r.read(s.show_value_); }},
        field{"<editable>", [](element_reader& r, slider_ltc& s) { r.read(s.editable_); }},
    };
    if (read_element<slider_ltc>(stream, *this, "kelm/gl/ui/velg/slider_ltc_impl", "<slider_ltc>", fields))
        update_value_text();
}

// Holds a range, so a low and a high value take the place of the sliders' single value, with one
// pair of limits for both.
std::ostream& pan_zoom_slider::save(std::ostream& stream) const {
    item::save(stream << "<pan_zoom_slider>\n<pan_zoom_slider_item> ") << " </pan_zoom_slider_item> ";
    write_field(stream, "low_value", low_value_);
    write_field(stream, "high_value", high_value_);
    write_field(stream, "min_value", min_value_);
    write_field(stream, "max_value", max_value_);
    write_field(stream, "knob_size", knob_size_);
    return stream << "</pan_zoom_slider>\n";
}

void pan_zoom_slider::load(std::istream& stream) {
    using field = element_reader::field<pan_zoom_slider>;
    static constexpr std::array fields{
        field{"<pan_zoom_slider_item>", read_base_part<pan_zoom_slider, item>},
        field{"<low_value>", [](element_reader& r, pan_zoom_slider& s) { r.read(s.low_value_); }},
        field{"<high_value>", [](element_reader& r, pan_zoom_slider& s) { r.read(s.high_value_); }},
        field{"<min_value>", [](element_reader& r, pan_zoom_slider& s) { r.read(s.min_value_); }},
        field{"<max_value>", [](element_reader& r, pan_zoom_slider& s) { r.read(s.max_value_); }},
        field{"<knob_size>", [](element_reader& r, pan_zoom_slider& s) { r.read(s.knob_size_); }},
    };
    // No value text is rebuilt here, so the result of read_element isn't needed, unlike in the
    // slider loads.
    read_element<pan_zoom_slider>(stream, *this, "kelm/gl/ui/velg/pan_zoom_slider_impl", "<pan_zoom_slider>", fields);
}

// The three times go through write_time_field, the rest are plain values. The base part is tagged
// time_bar_item, without the word widget that the enclosing element carries, and load looks for
// that shorter name.
std::ostream& time_bar_widget::save(std::ostream& stream) const {
    item::save(stream << "<time_bar_widget>\n<time_bar_item> ") << " </time_bar_item> ";
    write_time_field(stream, "current_time", current_time_);
    write_time_field(stream, "reference_time", reference_time_);
    write_time_field(stream, "max_time_frame", max_time_frame_);
    write_field(stream, "division_interval", division_interval_);
    write_field(stream, "min_division_interval", min_division_interval_);
    write_field(stream, "show_reference_time", show_reference_time_);
    write_field(stream, "reference_time_alpha", reference_time_alpha_);
    return stream << "</time_bar_widget>\n";
}

void time_bar_widget::load(std::istream& stream) {
    using field = element_reader::field<time_bar_widget>;
    // The time entries use read_time because it also consumes their closing tag; the others hand
    // the value to the reader's own read.
    static constexpr std::array fields{
        field{"<time_bar_item>", read_base_part<time_bar_widget, item>},
        field{"<current_time>", [](element_reader& r, time_bar_widget& t) { read_time(r, t.current_time_); }},
        field{"<reference_time>", [](element_reader& r, time_bar_widget& t) { read_time(r, t.reference_time_); }},
        field{"<max_time_frame>", [](element_reader& r, time_bar_widget& t) { read_time(r, t.max_time_frame_); }},
        field{"<division_interval>", [](element_reader& r, time_bar_widget& t) { r.read(t.division_interval_); }},
        field{"<min_division_interval>",
              [](element_reader& r, time_bar_widget& t) { r.read(t.min_division_interval_); }},
        field{"<show_reference_time>", [](element_reader& r, time_bar_widget& t) { r.read(t.show_reference_time_); }},
        field{"<reference_time_alpha>",
              [](element_reader& r, time_bar_widget& t) { r.read(t.reference_time_alpha_); }},
    };
    read_element<time_bar_widget>(stream, *this, "kelm/gl/ui/velg/time_bar_widget_impl", "<time_bar_widget>", fields);
}

}  // namespace kelm::velg
