// The message queue of the GUI thread: SDL events translated into Windows messages, the
// characters that translate_message makes, and the quit message.
#include "kelm/platform/window.h"

#include <deque>
#include <optional>

#include "kelm/platform/linux/sdl_video.h"

namespace kelm::platform {
namespace {

struct message_queue {
    std::deque<window_message> messages;
    std::optional<int32_t> quit_code;
    key_modifiers modifiers;  // as of the last key message taken
};

message_queue& queue() {
    static message_queue shared;
    return shared;
}

// Moves every waiting SDL event into the queue.
void pump_events() {
    if (!linux_detail::open_sdl_video()) return;
    std::vector<window_message> translated;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) linux_detail::translate_sdl_event(event, translated);
    queue().messages.insert(queue().messages.end(), translated.begin(), translated.end());
}

void follow_modifiers(const window_message& message, key_modifiers& modifiers) {
    const bool down = message.message == wm_keydown || message.message == wm_syskeydown;
    if (!down && message.message != wm_keyup && message.message != wm_syskeyup) return;
    switch (static_cast<int32_t>(message.wparam)) {
        case vk_control: modifiers.control = down; break;
        case vk_menu: modifiers.alt = down; break;
        case vk_shift: modifiers.shift = down; break;
        default: break;
    }
}

bool take_message(window_message& message) {
    message_queue& pending = queue();
    if (!pending.messages.empty()) {
        message = pending.messages.front();
        pending.messages.pop_front();
        follow_modifiers(message, pending.modifiers);
        return true;
    }
    if (pending.quit_code) {
        message = {0, wm_quit, static_cast<uint64_t>(static_cast<uint32_t>(*pending.quit_code)), 0};
        pending.quit_code.reset();
        return true;
    }
    return false;
}

// The character a key-down types by itself, as Windows' TranslateMessage makes it; 0 for none.
// Printable characters come from the keyboard layout as text instead.
char control_character_of(int32_t virtual_key, bool control) {
    if (control && virtual_key >= 'A' && virtual_key <= 'Z') return static_cast<char>(virtual_key - 'A' + 1);
    switch (virtual_key) {
        case vk_back: return control ? '\x7F' : '\b';
        case vk_tab: return control ? '\0' : '\t';
        case vk_return: return control ? '\n' : '\r';
        case vk_escape: return '\x1B';
        default: return '\0';
    }
}

}  // namespace

key_modifiers linux_detail::get_message_key_modifiers() { return queue().modifiers; }

bool peek_message(window_message& message) {
    if (queue().messages.empty()) pump_events();
    return take_message(message);
}

bool get_message(window_message& message) {
    while (!peek_message(message)) {
        if (!linux_detail::open_sdl_video()) {
            // Without a display nothing can arrive: the loop ends as if told to quit.
            if (!take_message(message)) message = {0, wm_quit, 0, 0};
            break;
        }
        SDL_WaitEventTimeout(nullptr, 100);
    }
    return message.message != wm_quit;
}

void translate_message(const window_message& message) {
    if (message.message != wm_keydown) return;  // Alt+key (a system key) types nothing
    if (message.lparam & key_lparam_alt_down) return;
    const char character = control_character_of(static_cast<int32_t>(message.wparam), queue().modifiers.control);
    if (character == '\0') return;
    queue().messages.push_front({message.window, wm_char, static_cast<uint8_t>(character), message.lparam});
}

void post_quit_message(int32_t exit_code) { queue().quit_code = exit_code; }

}  // namespace kelm::platform
