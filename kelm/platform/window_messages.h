#pragma once
// The window messages that the window layer delivers, in Windows' own vocabulary: message
// numbers, the packing of their two parameters, mouse-key flags, virtual-key codes and window
// styles. The layer's translation produces them from the display server's events; the window
// procedure routes them as a Windows program would. Only the numbers the system uses are here.

#include <cstdint>

namespace kelm::platform {

// Message numbers (WM_*).
inline constexpr uint32_t wm_destroy = 0x0002;
inline constexpr uint32_t wm_size = 0x0005;  // lparam: client width and height
inline constexpr uint32_t wm_setfocus = 0x0007;
inline constexpr uint32_t wm_killfocus = 0x0008;
inline constexpr uint32_t wm_paint = 0x000F;
inline constexpr uint32_t wm_close = 0x0010;
inline constexpr uint32_t wm_quit = 0x0012;  // wparam: the exit code
inline constexpr uint32_t wm_keydown = 0x0100;  // wparam: virtual key; lparam: key_lparam
inline constexpr uint32_t wm_keyup = 0x0101;
inline constexpr uint32_t wm_char = 0x0102;  // wparam: one 8-bit character
inline constexpr uint32_t wm_syskeydown = 0x0104;  // a key while Alt is held (Ctrl not), F10, Alt itself
inline constexpr uint32_t wm_syskeyup = 0x0105;
inline constexpr uint32_t wm_mousemove = 0x0200;  // wparam: mouse-key flags; lparam: client x, y
inline constexpr uint32_t wm_lbuttondown = 0x0201;
inline constexpr uint32_t wm_lbuttonup = 0x0202;
inline constexpr uint32_t wm_lbuttondblclk = 0x0203;
inline constexpr uint32_t wm_rbuttondown = 0x0204;
inline constexpr uint32_t wm_rbuttonup = 0x0205;
inline constexpr uint32_t wm_rbuttondblclk = 0x0206;
inline constexpr uint32_t wm_mbuttondown = 0x0207;
inline constexpr uint32_t wm_mbuttonup = 0x0208;
inline constexpr uint32_t wm_mbuttondblclk = 0x0209;
inline constexpr uint32_t wm_mousewheel = 0x020A;  // wparam: delta high, flags low; lparam: SCREEN x, y
inline constexpr uint32_t wm_mousehover = 0x02A1;

// Mouse-key flags in the wparam of mouse messages (MK_*).
inline constexpr uint64_t mk_lbutton = 0x0001;
inline constexpr uint64_t mk_rbutton = 0x0002;
inline constexpr uint64_t mk_shift = 0x0004;
inline constexpr uint64_t mk_control = 0x0008;
inline constexpr uint64_t mk_mbutton = 0x0010;

// One notch of the wheel (WHEEL_DELTA); positive: away from the user.
inline constexpr int32_t wheel_delta = 120;

// Virtual-key codes (VK_*) the system names; letters and digits are their upper-case ASCII codes.
inline constexpr int32_t vk_back = 0x08;
inline constexpr int32_t vk_tab = 0x09;
inline constexpr int32_t vk_return = 0x0D;
inline constexpr int32_t vk_shift = 0x10;
inline constexpr int32_t vk_control = 0x11;
inline constexpr int32_t vk_menu = 0x12;  // Alt
inline constexpr int32_t vk_escape = 0x1B;
inline constexpr int32_t vk_space = 0x20;
inline constexpr int32_t vk_end = 0x23;
inline constexpr int32_t vk_home = 0x24;
inline constexpr int32_t vk_left = 0x25;
inline constexpr int32_t vk_up = 0x26;
inline constexpr int32_t vk_right = 0x27;
inline constexpr int32_t vk_down = 0x28;
inline constexpr int32_t vk_delete = 0x2E;
inline constexpr int32_t vk_f1 = 0x70;
inline constexpr int32_t vk_f2 = 0x71;
inline constexpr int32_t vk_f3 = 0x72;
inline constexpr int32_t vk_f4 = 0x73;
inline constexpr int32_t vk_f5 = 0x74;
inline constexpr int32_t vk_f9 = 0x78;
inline constexpr int32_t vk_f10 = 0x79;
inline constexpr int32_t vk_f11 = 0x7A;

// Key-message lparam: repeat count in bits 0-15, bit 29 Alt held, bit 30 key was down before,
// bit 31 key goes up.
inline constexpr int64_t key_lparam_alt_down = int64_t{1} << 29;
inline constexpr int64_t key_lparam_was_down = int64_t{1} << 30;
inline constexpr int64_t key_lparam_going_up = int64_t{1} << 31;

// Window styles (WS_*) that the layer understands: a pop-up has no frame; a sizing frame lets
// the user resize.
inline constexpr uint32_t ws_popup = 0x80000000;
inline constexpr uint32_t ws_clipsiblings = 0x04000000;
inline constexpr uint32_t ws_clipchildren = 0x02000000;
inline constexpr uint32_t ws_caption = 0x00C00000;
inline constexpr uint32_t ws_thickframe = 0x00040000;
inline constexpr uint32_t ws_overlappedwindow = 0x00CF0000;

// Two signed 16-bit words in one parameter, low word first (MAKELPARAM, GET_X_LPARAM, ...).
constexpr int64_t make_lparam(int32_t low, int32_t high) {
    return static_cast<int64_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) |
                                static_cast<uint16_t>(low));
}
constexpr int32_t low_word_signed(uint64_t value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int32_t high_word_signed(uint64_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

// One message as the window procedure receives it. `window` is the window's id (0: none).
struct window_message {
    uint32_t window = 0;
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;

    bool operator==(const window_message&) const = default;
};

}  // namespace kelm::platform
