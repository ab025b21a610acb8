/*
 * Shows a message through the platform's box, falling back to stderr and an info log line when
 * that returns false.
 */
#include "kelm/message_box.h"

#include <iostream>

#include "kelm/log.h"
#include "kelm/platform/message_box.h"

namespace kelm {

void show_message_box(const std::string& caption, const std::string& text) {
    if (platform::show_message_box(caption, text)) return;
    std::cerr << caption << ": " << text << std::endl;
    log_info << log_module{"message_box"} << caption << ": " << text;
}

}  // namespace kelm
