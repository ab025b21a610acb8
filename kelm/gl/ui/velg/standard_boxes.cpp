/*
 * Builds each box on the heap, gives it buttons that hold the events they send, and pushes it onto
 * the interface's box stack, keeping no pointer once the call returns. The answers are settled
 * before a box opens, as a pair of events told apart by their flag. confirm_event makes such a
 * pair and hands it to show_confirmation_box, while the file dialog makes its pair from a
 * template.
 */
#include "kelm/gl/ui/velg/standard_boxes.h"

#include "kelm/gl/ui/velg/file_dialog.h"
#include "kelm/gl/ui/velg/message_box.h"
#include "kelm/gl/ui/velg/velg_interface.h"
#include "kelm/platform/window_messages.h"

namespace kelm::velg {
namespace {

event answer_event(int32_t id, const std::string& string_id, int32_t value, bool flag) {
    event answer(type_id::button, id, value);
    answer.event_type = event_kind::action;  // a box sends only an event whose kind is set
    answer.string_id = string_id;
    answer.b_value = flag;
    return answer;
}

}  // namespace

void show_information_box(const std::string& text, bool fixed, bool modal) {
    auto* box = new message_box("Information Box", text, invalid_id, {0, 0}, modal,
                                message_box_button("OK", 1, event(), platform::vk_return), nullptr);
    box->set_fixed(fixed);
    velg_interface::instance().push_message_box(box, true);
}

void show_confirmation_box(const std::string& message, const event& confirm, const event& cancel,
                           const std::string& confirm_caption, const std::string& cancel_caption, bool fixed) {
    // The caller's events go to the buttons unchanged, so one whose kind was left unset sends no
    // answer.
    auto* box = new message_box("Confirmation Box", message, invalid_id, {0, 0}, true,
                                message_box_button(confirm_caption, 1, confirm, platform::vk_return),
                                message_box_button(cancel_caption, 0, cancel, platform::vk_escape), nullptr);
    box->set_fixed(fixed);
    velg_interface::instance().push_message_box(box, true);
}

void confirm_event(int32_t id, const std::string& string_id, const std::string& message, int32_t confirm_value,
                   int32_t cancel_value, const std::string& confirm_caption, const std::string& cancel_caption,
                   bool fixed) {
    show_confirmation_box(message, answer_event(id, string_id, confirm_value, true),
                          answer_event(id, string_id, cancel_value, false), confirm_caption, cancel_caption, fixed);
}

void show_velg_file_dialog(const event& event_template, const std::vector<file_type_filter>& filters,
                           const std::string& start_folder, int mode, const std::string& title,
                           const std::string& confirm_caption, bool extra_button) {
    // Both answers start as copies of the template, so its id, kind and other fields come back
    // with either button. The template's kind must therefore be set by the caller.
    event confirm(event_template);
    confirm.b_value = true;
    event cancel(event_template);
    cancel.b_value = false;
    // The extra button carries the confirm event too, so its flag is also true; it has -1 where
    // the other buttons name a key.
    const message_box_button extra =
        extra_button ? message_box_button("Import folders", 1, confirm, -1) : message_box_button();
    auto* dialog = new file_dialog(title, invalid_id, true,
                                   message_box_button(confirm_caption, 1, confirm, platform::vk_return),
                                   message_box_button("Cancel", 0, cancel, platform::vk_escape), extra, filters,
                                   mode, start_folder);
    velg_interface::instance().push_message_box(dialog, true);
    // Called after the push, when the dialog is already on the box stack.
    dialog->open_file_name_list();
}

}  // namespace kelm::velg
