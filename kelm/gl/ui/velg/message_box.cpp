#include "kelm/gl/ui/velg/message_box.h"

#include <algorithm>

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
    std::ranges::copy(buttons, buttons_.begin());
    if (content_w_) insert_item(content_w_);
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
