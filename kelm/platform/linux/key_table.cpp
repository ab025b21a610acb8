#include "kelm/platform/linux/sdl_video.h"

namespace kelm::platform::linux_detail {

int32_t virtual_key_of(const SDL_Keysym& key) {
    const SDL_Keycode code = key.sym;
    // Letters and digits follow the keyboard layout, as Windows' virtual keys do.
    if (code >= SDLK_a && code <= SDLK_z) return 'A' + (code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9) return '0' + (code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12) return vk_f1 + (code - SDLK_F1);
    if (code >= SDLK_F13 && code <= SDLK_F24) return vk_f1 + 12 + (code - SDLK_F13);
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return 0x61 + (code - SDLK_KP_1);
    switch (code) {
        case SDLK_BACKSPACE: return vk_back;
        case SDLK_TAB: return vk_tab;
        case SDLK_RETURN: case SDLK_KP_ENTER: return vk_return;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return vk_shift;
        case SDLK_LCTRL: case SDLK_RCTRL: return vk_control;
        case SDLK_LALT: case SDLK_RALT: return vk_menu;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_ESCAPE: return vk_escape;
        case SDLK_SPACE: return vk_space;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return vk_left;
        case SDLK_UP: return vk_up;
        case SDLK_RIGHT: return vk_right;
        case SDLK_DOWN: return vk_down;
        case SDLK_PRINTSCREEN: return 0x2C;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return vk_delete;
        case SDLK_LGUI: return 0x5B;
        case SDLK_RGUI: return 0x5C;
        case SDLK_APPLICATION: return 0x5D;
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_NUMLOCKCLEAR: return 0x90;
        case SDLK_SCROLLLOCK: return 0x91;
        // The US layout's punctuation keys (VK_OEM_*).
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        // Any other key of the layout that types a character (the é of a French keyboard):
        // Windows names such keys by a VK_OEM_* code too. Without a key-down, a label whose edit
        // has just started would refuse the character that follows.
        default: return (code & SDLK_SCANCODE_MASK) == 0 && code > 0 ? 0xDF : 0;
    }
}

}  // namespace kelm::platform::linux_detail
