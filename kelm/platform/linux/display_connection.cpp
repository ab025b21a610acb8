#include <unistd.h>

#include <functional>
#include <mutex>

#include "kelm/platform/linux/sdl_video.h"
#include "kelm/platform/window.h"

// Last: X11's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>

namespace kelm::platform {
namespace {

std::mutex handler_mutex;
std::function<void()> display_lost;

// Xlib ends the process itself when this returns; it must not return at all.
int on_display_io_error(Display*) {
    std::function<void()> handler;
    {
        std::lock_guard lock(handler_mutex);
        handler = display_lost;
    }
    if (handler) handler();
    _exit(1);
}

}  // namespace

void set_display_lost_handler(std::function<void()> handler) {
    std::lock_guard lock(handler_mutex);
    display_lost = std::move(handler);
}

namespace linux_detail {

void watch_display_connection() { XSetIOErrorHandler(on_display_io_error); }

}  // namespace linux_detail
}  // namespace kelm::platform
