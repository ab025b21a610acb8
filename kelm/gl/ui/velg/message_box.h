#pragma once
// message_box: the toolkit's dialog, shown on the interface's pop-up stack: a title, an optional
// message, optional content and a row of up to four buttons described by records. A modal box
// keeps the focus inside the stack until it closes; a box answers once.

#include <array>
#include <initializer_list>
#include <string>

#include "kelm/gl/ui/velg/event.h"
#include "kelm/gl/ui/velg/widget.h"

namespace kelm::velg {

// One possible button of a box; an empty caption means no button.
struct message_box_button {
    message_box_button() = default;
    message_box_button(std::string caption, int result_value, event e, int shortcut_key)
        : caption_(std::move(caption)), result_value_(result_value), event_(std::move(e)), shortcut_key_(shortcut_key) {}

    std::string caption_;
    int result_value_ = 0;
    // Sent when the button is pressed; the default event means none.
    event event_;
    // A virtual key that presses the button (Enter 13, Escape 27); -1 for none.
    int shortcut_key_ = -1;
};

class message_box : public widget {
public:
    // No message, no buttons, no content: what a box that builds its own content starts from.
    message_box(const std::string& title, int id, vec2i position, bool modal);
    // The box owns `content` (may be null) and shows it between the message and the buttons.
    message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                const message_box_button& button_0, const message_box_button& button_1,
                const message_box_button& button_2, widget* content);
    message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                const message_box_button& button_0, const message_box_button& button_1, widget* content);
    message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                const message_box_button& button_0, widget* content);
    ~message_box() override;

    int get_type() const override { return type_id::message_box; }
    bool is_modal() const { return modal_; }
    const std::string& get_title() const { return title_; }
    const std::string& get_text() const { return text_; }
    widget* get_content() const { return content_w_; }
    const message_box_button& get_button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    bool is_awaiting_answer() const { return awaiting_answer_; }

    // The answers of the four buttons: only the first answer counts; it sends the record's event
    // (when it has one) and the result, then hides the box.
    virtual void button_0_pressed(event& e) { answer(0, e); }
    virtual void button_1_pressed(event& e) { answer(1, e); }
    virtual void button_2_pressed(event& e) { answer(2, e); }
    virtual void button_3_pressed(event& e) { answer(3, e); }
    // The container's keys, then a key pressed (not repeated) presses the first button whose
    // shortcut it is.
    bool key_event(int virtual_key, int& key_state) override;

protected:
    // The button with that shortcut key pressed, as a click would: true when one had it.
    bool press_shortcut_button(int virtual_key);
    // A multi-line label holding the message, when there is one.
    void add_message_label();
    // The row of buttons, one per record with a caption (one "Ok" when none has), each answering
    // with its record; inserted into the box.
    widget* add_buttons();
    void answer(int index, const event& e);

    std::string title_;
    std::string text_;
    bool modal_;
    widget* content_w_ = nullptr;
    std::array<message_box_button, 4> buttons_;
    bool awaiting_answer_ = true;

private:
    // The records given from the first on, then the box's children.
    message_box(const std::string& title, const std::string& text, int id, vec2i position, bool modal,
                std::initializer_list<message_box_button> buttons, widget* content);
};

}  // namespace kelm::velg
