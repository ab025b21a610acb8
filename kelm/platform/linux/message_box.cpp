/*
 * Passes message boxes to a handler installed at run time, and answers false while there is none.
 */
#include "kelm/platform/message_box.h"

#include <mutex>

namespace kelm::platform {
namespace {

std::mutex handler_mutex;
message_box_handler handler;

}  // namespace

void set_message_box_handler(message_box_handler new_handler) {
    std::lock_guard lock(handler_mutex);
    handler = std::move(new_handler);
}

bool show_message_box(const std::string& caption, const std::string& text) {
    message_box_handler current;
    {
        // Copied under the lock but called outside it, so an open box does not block
        // set_message_box_handler.
        std::lock_guard lock(handler_mutex);
        current = handler;
    }
    if (!current) return false;
    current(caption, text);  // modal: returns when the box was closed
    return true;
}

}  // namespace kelm::platform
