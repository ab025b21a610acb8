#pragma once
// The process-wide scissor rectangle (window pixels, origin bottom left) with its enable flag
// and a lock that keeps scissor testing off. GL thread only; the accessor is safe anywhere.

#include <cstdint>

namespace kelm::gl {

struct scissor_state {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 10;
    int32_t height = 10;
    bool enabled = false;
};

class gl_scissor {
public:
    static gl_scissor& instance();

    gl_scissor(const gl_scissor&) = delete;
    gl_scissor& operator=(const gl_scissor&) = delete;

    // Stores the rectangle and applies it.
    void set_rect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Stores the flag; scissor testing is on only while enabled and not locked.
    void set_enabled(bool on);
    // Takes effect at the next set_enabled.
    void set_locked(bool on);
    // The rectangle and the stored flag, for a caller that restores them later.
    scissor_state get() const { return state_; }

private:
    gl_scissor() = default;

    scissor_state state_;
    bool locked_ = false;
};

}  // namespace kelm::gl
