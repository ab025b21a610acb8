#pragma once
// A desktop that a test sets up (modifier keys, density, cursor count), and that records what is
// asked of it. Install it with platform::set_desktop_backend and take it out with nullptr.

#include <cstdint>
#include <tuple>
#include <vector>

#include "kelm/platform/desktop.h"

namespace kelm::test {

class fake_desktop : public platform::desktop_backend {
public:
    platform::key_modifiers get_key_modifiers() override { return keys; }
    int32_t get_horizontal_dpi() override { return dpi; }
    bool is_cursor_showing() override { return count >= 0; }
    int32_t change_cursor_count(bool show) override {
        ++changes;
        return count += show ? 1 : -1;
    }
    void set_cursor_position(int32_t x, int32_t y, uint32_t window_id) override { position = {x, y, window_id}; }
    void set_cursor_shape(int32_t cursor_id) override { shapes.push_back(cursor_id); }

    platform::key_modifiers keys;
    int32_t dpi = 96;
    int32_t count = 0;
    int32_t changes = 0;
    std::tuple<int32_t, int32_t, uint32_t> position{};
    std::vector<int32_t> shapes;
};

}  // namespace kelm::test
