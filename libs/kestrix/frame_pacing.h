#pragma once
// How long the main loop rests after a frame: frames are paced to 16 ms while window messages
// keep coming, and to 250 ms once none has come for 2 s, so that an idle GUI costs little; work
// that other threads post may end a long rest early.

#include <cstdint>

namespace kestrix {

inline constexpr int64_t busy_frame_budget_ms = 16;
inline constexpr int64_t idle_frame_budget_ms = 250;
inline constexpr int64_t idle_after_ms = 2000;

class frame_pacing {
public:
    // A message was taken in the iteration that began at `now` (ms).
    void note_message(int64_t now) { last_message_ = now; }
    // The budget of a frame whose iteration began at `now`.
    int64_t budget_ms(int64_t now) const {
        return now - last_message_ <= idle_after_ms ? busy_frame_budget_ms : idle_frame_budget_ms;
    }
    // The rest after a frame that took `elapsed` ms of its budget: none once the budget is
    // spent (or the clock went back), never more than the budget.
    static int64_t rest_ms(int64_t elapsed, int64_t budget) {
        return elapsed >= 0 && elapsed <= budget ? budget - elapsed : 0;
    }
    // The part of that rest that work posted meanwhile cannot cut short: up to a busy frame's
    // budget, so that a stream of posts never draws faster than input does.
    static int64_t least_rest_ms(int64_t elapsed, int64_t budget) {
        return rest_ms(elapsed, budget < busy_frame_budget_ms ? budget : busy_frame_budget_ms);
    }

private:
    int64_t last_message_ = 0;
};

}  // namespace kestrix
