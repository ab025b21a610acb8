/*
 * Turns each input callback into a plain value and keeps the values in order of arrival, so a test
 * can compare them with a list it expects. The callbacks and the tests build these values through
 * the same helper functions, which keeps both sides alike. The recorder installs itself when
 * constructed and leaves no toolkit installed when destroyed, so two of them should not overlap.
 */
#pragma once
// A toolkit that records the calls of the window procedure, installed while it lives.

#include <cstdint>
#include <ostream>
#include <vector>

#include "kelm/gl/toolkit_input.h"

namespace kelm::gl::test {

struct toolkit_call {
    enum kind_t { key, character, mouse, hover } kind;
    int32_t a = 0;  // key code, character, x
    int32_t b = 0;  // key state, y
    int32_t c = 0;  // button
    int32_t d = 0;  // action

    // Compares all five members, so fields a kind does not use must keep their 0.
    bool operator==(const toolkit_call&) const = default;
};

inline toolkit_call key_call(int32_t code, int32_t state) { return {toolkit_call::key, code, state}; }
// Passing through uint8_t keeps characters above 127 positive where char is signed: 0xE9 is
// recorded as 233, not -23.
inline toolkit_call char_call(char character) { return {toolkit_call::character, static_cast<uint8_t>(character)}; }
inline toolkit_call mouse_call(int32_t x, int32_t y, int32_t button, int32_t action) {
    return {toolkit_call::mouse, x, y, button, action};
}
inline toolkit_call hover_call(int32_t x, int32_t y) { return {toolkit_call::hover, x, y}; }

// GoogleTest finds this operator and prints calls readably when a comparison fails.
inline std::ostream& operator<<(std::ostream& out, const toolkit_call& call) {
    switch (call.kind) {
        case toolkit_call::key: return out << "on_key(" << call.a << ", " << call.b << ")";
        case toolkit_call::character: return out << "on_char(" << call.a << ")";
        case toolkit_call::mouse: return out << "on_mouse(" << call.a << ", " << call.b << ", " << call.c << ", " << call.d << ")";
        case toolkit_call::hover: return out << "on_mouse_hover(" << call.a << ", " << call.b << ")";
    }
    return out;
}

class recording_toolkit : public toolkit_input {
public:
    recording_toolkit() { set_toolkit_input(this); }
    ~recording_toolkit() override { set_toolkit_input(nullptr); }

    void on_key(int32_t key_code, int32_t key_state) override { calls.push_back(key_call(key_code, key_state)); }
    void on_char(char character) override { calls.push_back(char_call(character)); }
    void on_mouse(int32_t x, int32_t y, int32_t button, int32_t action) override {
        calls.push_back(mouse_call(x, y, button, action));
    }
    void on_mouse_hover(int32_t x, int32_t y) override { calls.push_back(hover_call(x, y)); }

    // Empties the record by the swap, so the next check sees only later calls.
    std::vector<toolkit_call> take() {
        std::vector<toolkit_call> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<toolkit_call> calls;
};

}  // namespace kelm::gl::test
