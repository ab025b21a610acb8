// SDL events to Windows messages. The state kept here (the last press, the buttons and
// modifiers down) belongs to the GUI thread, which pumps the events.
#include "kelm/platform/linux/sdl_video.h"

#include <algorithm>
#include <cstdlib>

namespace kelm::platform::linux_detail {
namespace {

// Our double-click rule, the same for every program setting: the second press of a button
// within 200 ms and 2 pixels of the first, in the same window. A third press starts anew.
constexpr uint32_t double_click_ms = 200;
constexpr int32_t double_click_distance = 2;

struct last_press {
    uint32_t window = 0;
    uint8_t button = 0;
    uint32_t time_ms = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool armed = false;  // the next press nearby makes a double click
};

last_press previous_press;

// The buttons and modifiers as of the last event translated; SDL's own state is that of the
// last event pumped, which may lie further ahead.
uint32_t buttons_down = 0;
SDL_Keymod modifiers_down = KMOD_NONE;

bool is_double_click(const SDL_MouseButtonEvent& press) {
    const last_press before = previous_press;
    const bool doubled = before.armed && before.window == press.windowID && before.button == press.button &&
                         press.timestamp - before.time_ms <= double_click_ms &&
                         std::abs(press.x - before.x) <= double_click_distance &&
                         std::abs(press.y - before.y) <= double_click_distance;
    previous_press = {press.windowID, press.button, press.timestamp, press.x, press.y, !doubled};
    return doubled;
}

uint64_t modifier_flags() {
    return ((modifiers_down & KMOD_SHIFT) ? mk_shift : 0) | ((modifiers_down & KMOD_CTRL) ? mk_control : 0);
}

uint64_t button_flags(uint32_t sdl_buttons) {
    return ((sdl_buttons & SDL_BUTTON_LMASK) ? mk_lbutton : 0) | ((sdl_buttons & SDL_BUTTON_MMASK) ? mk_mbutton : 0) |
           ((sdl_buttons & SDL_BUTTON_RMASK) ? mk_rbutton : 0) | modifier_flags();
}

// Alt without Ctrl makes system keys, as does F10; Ctrl+Alt stands for AltGr and does not.
bool is_system_key(int32_t virtual_key, SDL_Keymod mod) {
    if (mod & KMOD_CTRL) return false;
    return (mod & KMOD_ALT) || virtual_key == vk_menu || virtual_key == vk_f10;
}

void translate_key(const SDL_KeyboardEvent& key, std::vector<window_message>& messages) {
    const int32_t virtual_key = virtual_key_of(key.keysym);
    if (virtual_key == 0) return;
    const auto mod = static_cast<SDL_Keymod>(key.keysym.mod);
    modifiers_down = mod;
    const bool down = key.type == SDL_KEYDOWN;
    const bool system = is_system_key(virtual_key, mod);
    int64_t lparam = 1;
    if (mod & KMOD_ALT) lparam |= key_lparam_alt_down;
    if (!down || key.repeat) lparam |= key_lparam_was_down;
    if (!down) lparam |= key_lparam_going_up;
    const uint32_t message = down ? (system ? wm_syskeydown : wm_keydown) : (system ? wm_syskeyup : wm_keyup);
    messages.push_back({key.windowID, message, static_cast<uint64_t>(virtual_key), lparam});
}

void translate_text(const SDL_TextInputEvent& text, std::vector<window_message>& messages) {
    // Alt+key is a menu accelerator on Windows and types nothing.
    if (modifiers_down & KMOD_ALT) return;
    for (const char* byte = text.text; *byte != '\0'; ++byte)
        messages.push_back({text.windowID, wm_char, static_cast<uint8_t>(*byte), 1});
}

void translate_button(const SDL_MouseButtonEvent& button, std::vector<window_message>& messages) {
    if (button.which == SDL_TOUCH_MOUSEID) return;
    uint32_t message = 0;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    switch (button.button) {
        case SDL_BUTTON_LEFT: message = down ? wm_lbuttondown : wm_lbuttonup; break;
        case SDL_BUTTON_MIDDLE: message = down ? wm_mbuttondown : wm_mbuttonup; break;
        case SDL_BUTTON_RIGHT: message = down ? wm_rbuttondown : wm_rbuttonup; break;
        default: return;
    }
    // The double-click messages follow their button-down ones by one in each trio.
    if (down && is_double_click(button)) message += wm_lbuttondblclk - wm_lbuttondown;
    if (down)
        buttons_down |= SDL_BUTTON(button.button);
    else
        buttons_down &= ~SDL_BUTTON(button.button);
    messages.push_back({button.windowID, message, button_flags(buttons_down), make_lparam(button.x, button.y)});
}

void translate_wheel(const SDL_MouseWheelEvent& wheel, std::vector<window_message>& messages) {
    if (wheel.y == 0) return;
    const int32_t notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    const int32_t delta = std::clamp(notches * wheel_delta, -32768, 32767);
    // Windows gives the wheel's position in screen coordinates.
    int32_t x = 0;
    int32_t y = 0;
    SDL_GetWindowPosition(find_sdl_window(wheel.windowID), &x, &y);
    x += wheel.mouseX;
    y += wheel.mouseY;
    const uint64_t wparam = (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | button_flags(buttons_down);
    messages.push_back({wheel.windowID, wm_mousewheel, wparam, make_lparam(x, y)});
}

void translate_window_event(const SDL_WindowEvent& event, std::vector<window_message>& messages) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: messages.push_back({event.windowID, wm_setfocus, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: messages.push_back({event.windowID, wm_killfocus, 0, 0}); break;
        case SDL_WINDOWEVENT_CLOSE: messages.push_back({event.windowID, wm_close, 0, 0}); break;
        case SDL_WINDOWEVENT_EXPOSED: messages.push_back({event.windowID, wm_paint, 0, 0}); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            messages.push_back({event.windowID, wm_size, 0, make_lparam(event.data1, event.data2)});
            break;
        case SDL_WINDOWEVENT_ENTER: {
            const int32_t cursor = class_cursor_of(event.windowID);
            if (cursor != 0) SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_ShowCursor(cursor != 0 ? SDL_ENABLE : SDL_DISABLE);
            break;
        }
        default: break;
    }
}

}  // namespace

void translate_sdl_event(const SDL_Event& event, std::vector<window_message>& messages) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: translate_key(event.key, messages); break;
        case SDL_TEXTINPUT: translate_text(event.text, messages); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: translate_button(event.button, messages); break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            messages.push_back({event.motion.windowID, wm_mousemove, button_flags(event.motion.state),
                                make_lparam(event.motion.x, event.motion.y)});
            break;
        case SDL_MOUSEWHEEL: translate_wheel(event.wheel, messages); break;
        case SDL_WINDOWEVENT: translate_window_event(event.window, messages); break;
        default: break;  // SDL_QUIT follows the close of the last window, which WM_CLOSE carries
    }
}

}  // namespace kelm::platform::linux_detail
