// The widget state text of containers: their own fields, their scroll sliders and their children,
// which loading re-creates from the children's class tags; and of widget and widget_gl, which
// wrap it.

#include <array>
#include <memory>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/color_picker.h"
#include "kelm/gl/ui/velg/combo.h"
#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/icon.h"
#include "kelm/gl/ui/velg/label.h"
#include "kelm/gl/ui/velg/line.h"
#include "kelm/gl/ui/velg/list.h"
#include "kelm/gl/ui/velg/list_item.h"
#include "kelm/gl/ui/velg/pan_zoom_slider.h"
#include "kelm/gl/ui/velg/slider.h"
#include "kelm/gl/ui/velg/slider_2d.h"
#include "kelm/gl/ui/velg/slider_ltc.h"
#include "kelm/gl/ui/velg/tab_widget.h"
#include "kelm/gl/ui/velg/time_bar_widget.h"
#include "kelm/gl/ui/velg/toggle.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/gl/ui/velg/widget.h"
#include "kelm/gl/ui/velg/widget_gl.h"
#include "kelm/gl/ui/velg/widget_state_text.h"

namespace kelm::velg {

using namespace state_text;

namespace {

// The item a child's class tag stands for, made as a new one of its class would be.
struct child_class {
    // Kept with its angle brackets, because it is compared whole with the word that read_child
    // peeks from the stream.
    std::string_view tag;
    std::unique_ptr<item> (*make)();
};

constexpr vec2i origin{0, 0};

// Searched from the top by make_loaded_child, so of two entries with one tag the first would win.
// Tags and classes do not pair one to one: "<item>" makes a button, and "<container>" makes a
// widget, whose load also accepts a bare "<container>" element. The constructor arguments only
// give the new object a starting state; read_child then loads the child's own text into it.
const std::array child_classes{
    child_class{"<button>", []() -> std::unique_ptr<item> { return std::make_unique<button>("default button", invalid_id); }},
    child_class{"<item>", []() -> std::unique_ptr<item> { return std::make_unique<button>("default button", invalid_id); }},
    child_class{"<label>", []() -> std::unique_ptr<item> { return std::make_unique<label>("", invalid_id); }},
    child_class{"<icon>", []() -> std::unique_ptr<item> { return std::make_unique<icon>("", invalid_id); }},
    child_class{"<combo>", []() -> std::unique_ptr<item> { return std::make_unique<combo>("", invalid_id); }},
    child_class{"<list>",
                []() -> std::unique_ptr<item> { return std::make_unique<list>("", invalid_id, true, false, true, origin); }},
    child_class{"<slider_2d>",
                []() -> std::unique_ptr<item> {
                    return std::make_unique<slider_2d>("", invalid_id, value_pair{0, 0}, value_pair{0, 0},
                                                       value_pair{100, 100});
                }},
    child_class{"<toggle>", []() -> std::unique_ptr<item> { return std::make_unique<toggle>("", invalid_id, false); }},
    child_class{"<slider_ltc>",
                []() -> std::unique_ptr<item> { return std::make_unique<slider_ltc>("", invalid_id, 0, 0, 100); }},
    child_class{"<pan_zoom_slider>",
                []() -> std::unique_ptr<item> { return std::make_unique<pan_zoom_slider>(invalid_id, 0, 1, 0, 1); }},
    child_class{"<color_picker>", []() -> std::unique_ptr<item> { return std::make_unique<color_picker>("", invalid_id); }},
    child_class{"<slider>", []() -> std::unique_ptr<item> { return std::make_unique<slider>("", invalid_id, 0, 0, 100); }},
    child_class{"<line>", []() -> std::unique_ptr<item> { return std::make_unique<line>("", invalid_id); }},
    child_class{"<widget>",
                []() -> std::unique_ptr<item> { return std::make_unique<widget>("", invalid_id, true, false, true, origin); }},
    child_class{"<container>",
                []() -> std::unique_ptr<item> { return std::make_unique<widget>("", invalid_id, true, false, true, origin); }},
    child_class{"<widget_gl>",
                []() -> std::unique_ptr<item> {
                    return std::make_unique<widget_gl>("", invalid_id, true, true, false, origin);
                }},
    child_class{"<tab_widget>",
                []() -> std::unique_ptr<item> {
                    return std::make_unique<tab_widget>("", invalid_id, true, true, false, origin, false);
                }},
    child_class{"<list_item>", []() -> std::unique_ptr<item> { return std::make_unique<list_item>("", -1); }},
    child_class{"<time_bar_widget>", []() -> std::unique_ptr<item> { return std::make_unique<time_bar_widget>(invalid_id); }},
};

// One "<ii>" element: the child is made from its class tag, reads itself and joins the parent.
void read_child(element_reader& reader, container& parent) {
    std::istream& stream = reader.stream();
    // The tag is only peeked, so it stays in the stream for the child's load, which reads its
    // opening tag itself. For "<ii> <widget> ... </widget> </ii>" the word is "<widget>", the
    // table makes a widget, widget::load reads through "</widget>", and "</ii>" is left for the
    // check at the end.
    std::unique_ptr<item> child = parent.make_loaded_child(peek_word(stream));
    if (child) {
        // Loading comes before joining, so the parent's insert_item sees the child with its loaded
        // state and not with the constructor's. After the move the pointer here is empty.
        child->load(stream);
        parent.adopt_loaded_child(std::move(child));
    } else {
        // Nothing could be made for the tag. The whole element is passed over so that reading goes
        // on at "</ii>" and the siblings behind it can still load.
        skip_element(stream);
    }
    if (reader.word() != "</ii>") reader.expect("</ii>");
}

// The element of a class whose text is its container text in a wrapper: a widget or widget_gl.
void load_container_wrapper(std::istream& stream, container& target, const char* header,
                            std::initializer_list<std::string_view> accepted, std::string_view closing) {
    using field = element_reader::field<container>;
    // The wrapper has a single field, the container part, read into the same object. The save
    // methods of widget and widget_gl write exactly this element.
    static constexpr std::array fields{
        field{"<container_widget>", read_base_part<container, container>},
    };
    element_reader reader(stream, header);
    // With an opening tag that is not accepted, the target keeps its state and children.
    if (!reader.open(accepted)) return;
    // A bare container element has no wrapper to unpack. The tag has already been read, so the
    // reader goes back before it, because container::load opens the element itself.
    if (reader.word() == "<container>") {
        reader.rewind();
        // The call must stay qualified: a virtual one would land in widget::load again, meet the
        // same "<container>" tag and recurse without end.
        target.container::load(stream);
        return;
    }
    reader.read_fields<container>(target, closing, fields);
    reader.check_closing(closing);
}

}  // namespace

// A name written here has its bracketed twin in the table of load, "cs" here and "<cs>" there, so
// a field added or renamed in one must be changed in the other too. The item part comes first and
// the children last: going through the text in order, load has the sizes, margins and layout mode
// before it inserts the first child.
std::ostream& container::save(std::ostream& stream) const {
    stream << "<container>\n<ci> ";
    // Qualified, to write just the base class's part; the virtual call would come back to this
    // method or a subclass's.
    item::save(stream);
    stream << "</ci> ";
    write_field(stream, "cs", content_size_);
    write_field(stream, "mns", min_size_);
    write_field(stream, "mxs", max_size_);
    write_field(stream, "bs", title_bar_size_);
    write_field(stream, "av", alpha_);
    write_field(stream, "eo", margin_);
    write_field(stream, "io", spacing_);
    write_field(stream, "vi", visible_);
    write_field(stream, "bv", title_bar_visible_);
    write_field(stream, "fi", fixed_);
    write_field(stream, "clo", close_button_);
    write_field(stream, "mz", minimised_);
    write_field(stream, "mza", minimise_button_);
    write_field(stream, "ia", help_button_);
    write_field(stream, "edi", title_editable_);
    write_field(stream, "ms", ms_flag_);
    write_field(stream, "ar", auto_size_);
    write_field(stream, "re", resizable_);
    write_field(stream, "is", scroll_bar_size_);
    write_field(stream, "uhsb", h_scroll_policy_);
    write_field(stream, "uvsb", v_scroll_policy_);
    // Written only when the slider exists. The slider puts its own element inside "<hsb>", and
    // meeting that tag is what makes load create the slider.
    if (h_scroll_slider()) h_scroll_slider()->save(stream << "<hsb> ") << " </hsb> ";
    if (v_scroll_slider()) v_scroll_slider()->save(stream << "<vsb> ") << " </vsb> ";
    // The old position and sizes are written only for a maximised container, and each only when it
    // holds a value, so a text may carry none, some or all of the three.
    if (maximised_) {
        write_field(stream, "is_mx", maximised_);
        const container_extras& kept = more_.get();
        if (kept.old_position) write_field(stream, "old_pos", *kept.old_position);
        if (kept.old_size) write_field(stream, "old_size", *kept.old_size);
        if (kept.old_container_size) write_field(stream, "old_container_size", *kept.old_container_size);
    }
    write_field(stream, "fdb", draw_frame_);
    write_field(stream, "ve", layout_mode_);
    // A tab widget's children are its pages in page order.
    const auto* tabs = dynamic_cast<const tab_widget*>(this);
    // For other containers the cast gives null, this list stays empty and the children come from
    // items_.
    const std::vector<widget*> pages = tabs ? tabs->get_pages() : std::vector<widget*>{};
    // Both arms of the conditional need one type, so the page pointers are copied into a vector of
    // item pointers. A child's save has to begin with its class tag, since read_child looks for
    // that tag right behind "<ii>".
    for (const item* child : tabs ? std::vector<item*>(pages.begin(), pages.end()) : items_)
        child->save(stream << "<ii> ") << " </ii>\n";
    return stream << "</container>\n";
}

// The built-in table is asked first, so the interface's loader is reached only for tags the table
// lacks and cannot replace a built-in class. A null result makes read_child skip the element.
std::unique_ptr<item> container::make_loaded_child(const std::string& tag) const {
    for (const child_class& known : child_classes)
        if (known.tag == tag) return known.make();
    return velg_interface::instance().get_loader().create_item(tag);
}

void container::adopt_loaded_child(std::unique_ptr<item> child) {
    // A list item becomes a row only through a list's own insertion; elsewhere it is dropped.
    if (child->get_type() == type_id::list_item) return;
    // The plain pointer is kept because release gives up ownership before the insertion, and the
    // parent has to be checked afterwards.
    item* taken = child.get();
    insert_item(child.release());
    // insert_item gives no answer that is used here; the parent pointer tells whether the child
    // was taken. If it was not, the unique_ptr owns it again and deletes it on return. This relies
    // on insertion leaving a refused item alive.
    if (taken->get_parent() != this) child.reset(taken);
}

// Driven by the table: each tag is paired with a function that reads its value straight into the
// member. The functions capture nothing and get the container as an argument, so one constant
// table serves all containers.
void container::load(std::istream& stream) {
    using field = element_reader::field<container>;
    static constexpr std::array fields{
        field{"<ci>", read_base_part<container, item>},
        field{"<cs>", [](element_reader& r, container& c) { r.read(c.content_size_); }},
        field{"<mns>", [](element_reader& r, container& c) { r.read(c.min_size_); }},
        field{"<mxs>", [](element_reader& r, container& c) { r.read(c.max_size_); }},
        field{"<bs>", [](element_reader& r, container& c) { r.read(c.title_bar_size_); }},
        field{"<av>", [](element_reader& r, container& c) { r.read(c.alpha_); }},
        field{"<eo>", [](element_reader& r, container& c) { r.read(c.margin_); }},
        field{"<io>", [](element_reader& r, container& c) { r.read(c.spacing_); }},
        field{"<vi>", [](element_reader& r, container& c) { r.read(c.visible_); }},
        field{"<bv>", [](element_reader& r, container& c) { r.read(c.title_bar_visible_); }},
        field{"<fi>", [](element_reader& r, container& c) { r.read(c.fixed_); }},
        field{"<clo>", [](element_reader& r, container& c) { r.read(c.close_button_); }},
        field{"<mz>", [](element_reader& r, container& c) { r.read(c.minimised_); }},
        field{"<mza>", [](element_reader& r, container& c) { r.read(c.minimise_button_); }},
        field{"<ia>", [](element_reader& r, container& c) { r.read(c.help_button_); }},
        field{"<edi>", [](element_reader& r, container& c) { r.read(c.title_editable_); }},
        field{"<ms>", [](element_reader& r, container& c) { r.read(c.ms_flag_); }},
        field{"<ar>", [](element_reader& r, container& c) { r.read(c.auto_size_); }},
        field{"<re>", [](element_reader& r, container& c) { r.read(c.resizable_); }},
        field{"<is>", [](element_reader& r, container& c) { r.read(c.scroll_bar_size_); }},
        field{"<uhsb>", [](element_reader& r, container& c) { r.read(c.h_scroll_policy_); }},
        field{"<uvsb>", [](element_reader& r, container& c) { r.read(c.v_scroll_policy_); }},
        field{"<hsb>",
              [](element_reader& r, container& c) {
                  // The slider has to exist before it can load. Its load reads only the slider's
                  // own element, so the closing tag of "<hsb>" is still to be taken here.
                  c.create_horizontal_scroll_slider();
                  c.h_scroll_slider()->load(r.stream());
                  r.expect_closing();
              }},
        field{"<vsb>",
              [](element_reader& r, container& c) {
                  // The same order as for the horizontal slider: create, load, then take the
                  // closing tag of "<vsb>".
                  c.create_vertical_scroll_slider();
                  c.v_scroll_slider()->load(r.stream());
                  r.expect_closing();
              }},
        field{"<is_mx>", [](element_reader& r, container& c) { r.read(c.maximised_); }},
        field{"<old_pos>", [](element_reader& r, container& c) { c.more_.edit().old_position = r.read_value(vec2i{}); }},
        field{"<old_size>", [](element_reader& r, container& c) { c.more_.edit().old_size = r.read_value(vec2i{}); }},
        field{"<old_container_size>",
              [](element_reader& r, container& c) { c.more_.edit().old_container_size = r.read_value(vec2i{}); }},
        field{"<fdb>", [](element_reader& r, container& c) { r.read(c.draw_frame_); }},
        field{"<ve>", [](element_reader& r, container& c) { r.read(c.layout_mode_); }},
        field{"<ii>", [](element_reader& r, container& c) { read_child(r, c); }},
    };
    element_reader reader(stream, "kelm/gl/ui/velg/container_impl");
    // Returning here, ahead of the clear below, leaves the container and its children untouched
    // when the text is not a container's.
    if (!reader.open({"<container>"})) return;
    // The old children go before the fields are read, because the "<ii>" elements insert the
    // loaded ones as they are met; clearing later would remove those, and not clearing would mix
    // old and new.
    clear(true);
    reader.read_fields<container>(*this, "</container>", fields);
}

// The container's element is nested whole, giving "<widget> <container_widget> <container> ...
// </container> </container_widget> </widget>". The outer tag is what lets read_child make a widget
// again.
std::ostream& widget::save(std::ostream& stream) const {
    stream << "<widget>\n<container_widget> ";
    container::save(stream);
    return stream << " </container_widget> </widget>\n";
}

// "<container>" must stay accepted beside "<widget>", because the table of child classes makes a
// widget for that tag as well.
void widget::load(std::istream& stream) {
    load_container_wrapper(stream, *this, "kelm/gl/ui/velg/widget_impl", {"<widget>", "<container>"}, "</widget>");
}

// Same nesting as a widget's, but under its own tag, so that loading makes a widget_gl and not a
// widget.
std::ostream& widget_gl::save(std::ostream& stream) const {
    stream << "<widget_gl>\n<container_widget> ";
    container::save(stream);
    return stream << " </container_widget> </widget_gl>\n";
}

// Only its own tag is accepted, so the helper's branch for a bare "<container>" serves widget
// alone.
void widget_gl::load(std::istream& stream) {
    load_container_wrapper(stream, *this, "kelm/gl/ui/velg/widget_gl_impl", {"<widget_gl>"}, "</widget_gl>");
}

}  // namespace kelm::velg
