#include "libs/kestrix/console_window.h"

#include "kelm/log.h"
#include "kelm/string_utils.h"

namespace kestrix {
namespace {

void log_console(const char* action) {
    const void* console = nullptr;  // see the header: there is no console window of our own
    kelm::log_info << kelm::string_format("%s console: %p", action, console);
}

}  // namespace

void hide_console() { log_console("Hiding"); }

void show_console() { log_console("Showing"); }

}  // namespace kestrix
