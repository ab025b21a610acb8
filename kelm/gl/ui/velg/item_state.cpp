// The widget state text of item itself: the fields every class writes first.

#include <array>

#include "kelm/gl/ui/velg/item.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

// Each tag written here has its entry in the table of load, spelled there with angle brackets, so
// a tag must change in both places at once. Tags need not resemble their members: "do" carries
// scroll_offset_ and "sl" carries plain_.
std::ostream& item::save(std::ostream& stream) const {
    stream << "<item>\n";
    write_field(stream, "id", id_);
    write_field(stream, "st", skin_type_);
    write_text_field(stream, "str_id", str_id_);
    write_text_field(stream, "la", label_);
    write_text_field(stream, "dl", display_label_);
    write_field(stream, "sl", plain_);
    write_field(stream, "en", enabled_);
    write_field(stream, "vis", visible_);
    write_field(stream, "po", position_);
    write_field(stream, "do", scroll_offset_);
    write_field(stream, "pp", placement_);
    write_field(stream, "si", size_);
    write_field(stream, "ls", label_size_);
    write_field(stream, "ad", accept_drop_);
    write_field(stream, "acb", ask_confirmation_);
    stream << '\n';
    // Read through get(), not edit(), so that saving a plain item does not make it a record of its
    // own.
    write_text_field(stream, "acm", extras_.get().confirmation_message);
    write_text_field(stream, "tm", extras_.get().tooltip);
    write_field(stream, "ase", wheel_changes_value_);
    write_field(stream, "fmep", forward_mouse_events_);
    write_field(stream, "aco", automatic_colors_);
    write_field(stream, "fc", get_color());
    write_field(stream, "sc", get_second_color());
    write_field(stream, "af", accept_all_buttons_);
    write_field(stream, "cpe", copy_paste_keys_);
    write_field(stream, "fn", font_.get().family);
    write_field(stream, "fs", static_cast<unsigned>(font_.get().size));
    write_field(stream, "ulat", label_as_tooltip_);
    return stream << "</item>\n";
}

// Each table entry pairs a tag with a lambda that captures nothing and gets the reader and the
// item as arguments, which lets the table be constexpr and shared by all calls. A field whose
// entry does not run keeps the value the item already had.
void item::load(std::istream& stream) {
    using field = element_reader::field<item>;
    static constexpr std::array fields{
        field{"<id>", [](element_reader& r, item& i) { r.read(i.id_); }},
        field{"<st>", [](element_reader& r, item& i) { r.read(i.skin_type_); }},
        field{"<str_id>", [](element_reader& r, item& i) { r.read_text(i.str_id_); }},
        field{"<la>", [](element_reader& r, item& i) { r.read_text(i.label_); }},
        field{"<dl>", [](element_reader& r, item& i) { r.read_text(i.display_label_); }},
        field{"<sl>", [](element_reader& r, item& i) { r.read(i.plain_); }},
        field{"<en>", [](element_reader& r, item& i) { r.read(i.enabled_); }},
        field{"<vis>",
              [](element_reader& r, item& i) {
                  // Read into a local first, because a failed extraction can still overwrite its
                  // target: text that is no number leaves false there. The stream check keeps such
                  // a value from hiding the item, and a good one goes through set_visible instead
                  // of straight into the member. The closing tag is asked for here since the value
                  // was taken from the bare stream.
                  bool visible = i.visible_;
                  r.stream() >> visible;
                  if (r.stream()) i.set_visible(visible);
                  r.expect_closing();
              }},
        field{"<po>", [](element_reader& r, item& i) { r.read(i.position_); }},
        field{"<do>", [](element_reader& r, item& i) { r.read(i.scroll_offset_); }},
        field{"<pp>", [](element_reader& r, item& i) { i.placement_ = r.read_value(i.placement_); }},
        // An older form of the placement: absolute or laid out.
        field{"<ap>",
              [](element_reader& r, item& i) {
                  // Only read, never written: save puts out "pp" alone. True becomes
                  // placement_layout and false placement_absolute, so this form cannot express any
                  // other placement.
                  const bool laid_out = r.read_value(i.placement_ == placement_layout);
                  i.placement_ = laid_out ? placement_layout : placement_absolute;
              }},
        field{"<si>", [](element_reader& r, item& i) { r.read(i.size_); }},
        field{"<ls>", [](element_reader& r, item& i) { r.read(i.label_size_); }},
        field{"<ad>", [](element_reader& r, item& i) { r.read(i.accept_drop_); }},
        field{"<acb>", [](element_reader& r, item& i) { r.read(i.ask_confirmation_); }},
        field{"<acm>", [](element_reader& r, item& i) { r.read_single_line(i.extras_.edit().confirmation_message); }},
        field{"<tm>", [](element_reader& r, item& i) { r.read_text(i.extras_.edit().tooltip); }},
        field{"<ase>", [](element_reader& r, item& i) { r.read(i.wheel_changes_value_); }},
        field{"<fmep>", [](element_reader& r, item& i) { r.read(i.forward_mouse_events_); }},
        field{"<aco>", [](element_reader& r, item& i) { r.read(i.automatic_colors_); }},
        field{"<fc>",
              [](element_reader& r, item& i) {
                  // colors_ is set as a pair, so the second colour is passed back unchanged. The
                  // entry for "<sc>" does the reverse, and the two tags can therefore come in
                  // either order.
                  rgba first = i.get_color();
                  r.read(first);
                  i.colors_.set(first, i.get_second_color());
              }},
        field{"<sc>",
              [](element_reader& r, item& i) {
                  rgba second = i.get_second_color();
                  r.read(second);
                  i.colors_.set(i.get_color(), second);
              }},
        field{"<af>", [](element_reader& r, item& i) { r.read(i.accept_all_buttons_); }},
        field{"<cpe>", [](element_reader& r, item& i) { r.read(i.copy_paste_keys_); }},
        field{"<fn>",
              [](element_reader& r, item& i) {
                  // The font is copied, changed and stored back whole. Family and size arrive
                  // under separate tags, and each entry keeps what the other has set.
                  font_description font = i.font_;
                  r.read(font.family);
                  i.font_ = font;
              }},
        field{"<fs>",
              [](element_reader& r, item& i) {
                  font_description font = i.font_;
                  // Matches the unsigned form that save writes. With a 32-bit int, a size of -12
                  // is written as 4294967284 and the cast turns it back into -12.
                  font.size = static_cast<int>(r.read_value(static_cast<unsigned>(font.size)));
                  i.font_ = font;
              }},
        field{"<ulat>", [](element_reader& r, item& i) { r.read(i.label_as_tooltip_); }},
    };
    element_reader reader(stream, "kelm/gl/ui/velg/item_impl");
    // Without the opening tag the item is left exactly as it was, since no entry has run yet.
    if (!reader.open({"<item>"})) return;
    reader.read_fields<item>(*this, "</item>", fields);
}

}  // namespace kelm::velg
