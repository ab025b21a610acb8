/*
 * Assembles a dialog's children and turns a button press into its single answer. The constructors
 * that take buttons all end in the private one, which stores the text, content and records before
 * add_message_label and add_buttons read them, and inserts message, content and row in that order.
 * A press travels from the button's callback through a virtual button_N_pressed method, so a
 * derived box can override it, to answer, which sends the events and hides the box.
 */
#include "kelm/gl/ui/velg/message_box.h"

#include <algorithm>

#include "kelm/gl/ui/velg/button.h"
#include "kelm/gl/ui/velg/label.h"

namespace kelm::velg {

message_box::message_box(const std::string& title, int id, vec2i position, bool modal)
    : widget(title, id, true, true, false, position), title_(title), modal_(modal) {
    margin_ = 10;
    spacing_ = 10;
    set_minimize_allowed(false);
    set_close_button(false, 12);
}

message_box::message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                         std::initializer_list<message_box_button> buttons, widget* content)
    : message_box(title, id, position, modal) {
    text_ = text;
    content_w_ = content;
    // The copy checks no bound, so the list may hold at most four records. With two given, records
    // 2 and 3 keep their empty captions and get no button.
    std::ranges::copy(buttons, buttons_.begin());
    add_message_label();
    if (content_w_) insert_item(content_w_);
    add_buttons();
}

message_box::message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                         const message_box_button& button_0, const message_box_button& button_1,
                         const message_box_button& button_2, widget* content)
    : message_box(title, text, id, position, modal, {button_0, button_1, button_2}, content) {}

message_box::message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                         const message_box_button& button_0, const message_box_button& button_1, widget* content)
    : message_box(title, text, id, position, modal, {button_0, button_1}, content) {}

message_box::message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                         const message_box_button& button_0, widget* content)
    : message_box(title, text, id, position, modal, {button_0}, content) {}

message_box::~message_box() {
    // The content is a child: deleting it takes it out of the box first.
    delete content_w_;
}

}  // namespace kelm::velg

namespace kelm::velg {
namespace {

// An event made by its default constructor carries nothing to send.
bool is_set(const event& e) {
    // One changed field is enough: a type of 5 counts as set even while event_type is still -1.
    return e.event_type != -1 || e.type != 0;
}

}  // namespace

void message_box::add_message_label() {
    if (text_.empty()) return;
    auto* message = new label(text_, invalid_id);
    message->set_text_mode(text_mode_multi_line);
    insert_item(message);
}

widget* message_box::add_buttons() {
    auto* row = new widget("", invalid_id, true, false, true, {0, 0});
    row->set_layout_mode(layout_horizontal);
    // The whole of record 0 is replaced, so this button gives result 0 with no event and no
    // shortcut key, whatever the record without a caption held.
    if (std::ranges::all_of(buttons_, [](const message_box_button& b) { return b.caption_.empty(); }))
        buttons_[0] = message_box_button("Ok", 0, event(), -1);
    using handler = void (message_box::*)(event&);
    static constexpr handler handlers[] = {&message_box::button_0_pressed, &message_box::button_1_pressed,
                                           &message_box::button_2_pressed, &message_box::button_3_pressed};
    for (size_t n = 0; n < buttons_.size(); ++n) {
        // A skipped record still uses up its index: captions in records 0 and 2 alone make two
        // buttons, bound to button_0_pressed and button_2_pressed.
        if (buttons_[n].caption_.empty()) continue;
        auto* choice = new button(buttons_[n].caption_, invalid_id);
        // The button is the box's child: its queued events die with the box.
        choice->set_callback([this, pressed = handlers[n]](event& e) { (this->*pressed)(e); });
        row->insert_item(choice);
    }
    insert_item(row);
    return row;
}

void message_box::answer(int index, const event&) {
    if (!awaiting_answer_) return;
    // Cleared before anything is sent, so a press made while the events are being handled returns
    // at the test above.
    awaiting_answer_ = false;
    const message_box_button& record = buttons_.at(static_cast<size_t>(index));
    // The record's own event goes out before the box's result.
    if (is_set(record.event_)) send_event(record.event_);
    send_event(event(type_id::message_box, id_, record.result_value_));
    // The frame pass takes the box off the stack once it has faded: the application's handler of
    // the answer may still read the box's fields.
    hide();
}

}  // namespace kelm::velg
