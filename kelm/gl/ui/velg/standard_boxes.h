#pragma once
// The toolkit's everyday boxes, pushed centred onto the box stack: the "Information Box" with
// its OK button, the "Confirmation Box" whose buttons send an answer event back, and the file
// dialog whose buttons send the chosen path back. All return at once; the answer arrives later
// through the event queue. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/gl/ui/velg/event.h"

namespace kelm::velg {

struct file_type_filter;

// One "OK" button, also on Enter, that closes the box. A fixed box cannot be dragged by its
// title bar; a modal one blocks the rest of the interface while it is open.
void show_information_box(const std::string& text, bool fixed, bool modal);

// A modal box whose confirming button (also on Enter) sends `confirm` and whose cancelling one
// (also on Escape) sends `cancel`.
void show_confirmation_box(const std::string& message, const event& confirm, const event& cancel,
                           const std::string& confirm_caption, const std::string& cancel_caption, bool fixed);

// show_confirmation_box with answers that both carry the event id `id` and the string id: the
// confirm or cancel value in the integer, true or false in the flag.
void confirm_event(int32_t id, const std::string& string_id, const std::string& message, int32_t confirm_value,
                   int32_t cancel_value, const std::string& confirm_caption, const std::string& cancel_caption,
                   bool fixed);

// A modal file dialog (mode_open_file and the other modes of file_dialog.h) whose confirm button
// (also on Enter) sends a copy of the template with its flag true and the chosen path in its
// text, and whose "Cancel" (also on Escape) sends one with its flag false; the extra "Import
// folders" button is offered only when asked for (and shown only in the several-files mode).
void show_velg_file_dialog(const event& event_template, const std::vector<file_type_filter>& filters,
                           const std::string& start_folder, int mode, const std::string& title,
                           const std::string& confirm_caption, bool extra_button);

}  // namespace kelm::velg
