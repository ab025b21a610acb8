#include "kelm/platform/clipboard.h"

#include <mutex>

#include "kelm/platform/linux/sdl_video.h"

namespace kelm::platform {
namespace {

// Windows lets one holder open the clipboard at a time; within the process we keep that rule.
std::mutex holder_mutex;
bool held = false;

}  // namespace

clipboard_session::clipboard_session() {
    std::lock_guard guard(holder_mutex);
    if (held || !linux_detail::open_sdl_video()) return;
    held = true;
    open_ = true;
}

clipboard_session::~clipboard_session() {
    if (!open_) return;
    std::lock_guard guard(holder_mutex);
    held = false;
}

void clipboard_session::empty() {
    if (open_) SDL_SetClipboardText("");
}

void clipboard_session::set_text(const std::string& text) {
    // The X11 selection carries a C string: text after a zero byte is not carried.
    if (open_) SDL_SetClipboardText(text.c_str());
}

std::optional<std::string> clipboard_session::get_text() const {
    if (!open_) return std::nullopt;
    // One request to the owner: a client that serves a single request (xclip -loops 1) is
    // asked only once. An empty text is no text, as an emptied clipboard holds.
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string copy(text);
    SDL_free(text);
    if (copy.empty()) return std::nullopt;
    return copy;
}

}  // namespace kelm::platform
