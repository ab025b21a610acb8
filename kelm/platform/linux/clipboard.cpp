#include "kelm/platform/clipboard.h"

#include <mutex>

namespace kelm::platform {
namespace {

struct clipboard_state {
    std::mutex lock;
    bool held = false;
    std::optional<std::string> text;
};

clipboard_state& state() {
    static clipboard_state shared;
    return shared;
}

}  // namespace

clipboard_session::clipboard_session() {
    std::lock_guard guard(state().lock);
    if (state().held) return;
    state().held = true;
    open_ = true;
}

clipboard_session::~clipboard_session() {
    if (!open_) return;
    std::lock_guard guard(state().lock);
    state().held = false;
}

void clipboard_session::empty() {
    if (!open_) return;
    std::lock_guard guard(state().lock);
    state().text.reset();
}

void clipboard_session::set_text(const std::string& text) {
    if (!open_) return;
    std::lock_guard guard(state().lock);
    state().text = text;
}

std::optional<std::string> clipboard_session::get_text() const {
    if (!open_) return std::nullopt;
    std::lock_guard guard(state().lock);
    return state().text;
}

}  // namespace kelm::platform
