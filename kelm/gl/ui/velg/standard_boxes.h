#pragma once
// The toolkit's two everyday boxes, pushed centred onto the box stack: the "Information Box"
// with its OK button and the "Confirmation Box" whose buttons send an answer event back. Both
// return at once; the answer arrives later through the event queue. GUI thread.

#include <cstdint>
#include <string>

#include "kelm/gl/ui/velg/event.h"

namespace kelm::velg {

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

}  // namespace kelm::velg
