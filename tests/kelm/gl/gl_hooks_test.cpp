/*
 * Exercises the hook registry through its one shared instance: callbacks are registered for an
 * event, fired with trigger and removed by the handle that registration returned. The instance
 * outlives each test, so the tests remove what they registered; otherwise a later trigger in the
 * same process could run a lambda whose captured locals are gone. The last three tests change the
 * registry while a trigger is walking it: a callback removes itself, adds another, or starts a
 * second trigger.
 */
#include "kelm/gl/gl_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm::gl {
namespace {

using event = gl_hooks::gl_event;

TEST(gl_hooks, handles_count_up_from_1_and_unregister_once) {
    gl_hooks& hooks = gl_hooks::instance();
    const uint64_t first = hooks.register_hook(gl_hooks::after_swap, [](event) {});
    const uint64_t second = hooks.register_hook(gl_hooks::before_swap, [](event) {});
    EXPECT_GT(first, 0u);
    // The two hooks belong to different events, so consecutive handles mean one counter numbers
    // both: after 7 comes 8, not a fresh 1.
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(hooks.unregister_hook(first));
    EXPECT_FALSE(hooks.unregister_hook(first));
    EXPECT_FALSE(hooks.unregister_hook(0));
    EXPECT_TRUE(hooks.unregister_hook(second));
}

TEST(gl_hooks, a_trigger_calls_the_callbacks_of_its_event_only) {
    gl_hooks& hooks = gl_hooks::instance();
    std::vector<event> seen;
    const uint64_t a = hooks.register_hook(gl_hooks::after_swap, [&](event fired) { seen.push_back(fired); });
    const uint64_t b = hooks.register_hook(gl_hooks::after_swap, [&](event fired) { seen.push_back(fired); });
    const uint64_t other = hooks.register_hook(gl_hooks::context_destroy, [&](event fired) { seen.push_back(fired); });
    hooks.trigger(gl_hooks::after_swap);
    // Two entries, one from each after_swap hook; a call of the context_destroy hook would add a
    // third.
    EXPECT_EQ(seen, (std::vector<event>{gl_hooks::after_swap, gl_hooks::after_swap}));
    for (const uint64_t handle : {a, b, other}) hooks.unregister_hook(handle);
}

TEST(gl_hooks, a_callback_that_unregisters_itself_finishes_and_is_gone_afterwards) {
    gl_hooks& hooks = gl_hooks::instance();
    int calls = 0;
    // Declared before the registration because the lambda reads it by reference: the handle is
    // only known once register_hook has returned.
    uint64_t self = 0;
    bool result_inside = false;
    self = hooks.register_hook(gl_hooks::after_swap_done, [&](event) {
        result_inside = hooks.unregister_hook(self);
        // Runs after the hook's own removal and still uses the captures, so the callback has to
        // stay alive until it returns.
        ++calls;
    });
    hooks.trigger(gl_hooks::after_swap_done);
    hooks.trigger(gl_hooks::after_swap_done);
    EXPECT_TRUE(result_inside);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hooks.unregister_hook(self));
}

TEST(gl_hooks, a_callback_may_register_another_for_later_triggers) {
    gl_hooks& hooks = gl_hooks::instance();
    int later_calls = 0;
    uint64_t later = 0;
    const uint64_t first = hooks.register_hook(gl_hooks::before_swap, [&](event) {
        // Registers once only; a second registration would overwrite the handle and leave the
        // earlier hook behind.
        if (later == 0) later = hooks.register_hook(gl_hooks::before_swap, [&](event) { ++later_calls; });
    });
    hooks.trigger(gl_hooks::before_swap);
    later_calls = 0;  // whether the same trigger saw it is open
    hooks.trigger(gl_hooks::before_swap);
    EXPECT_EQ(later_calls, 1);
    hooks.unregister_hook(first);
    hooks.unregister_hook(later);
}

TEST(gl_hooks, a_trigger_inside_a_callback_is_reported_and_still_runs_its_callbacks) {
    gl_hooks& hooks = gl_hooks::instance();
    test::log_capture log;
    int inner_calls = 0;
    int outer_calls = 0;
    uint64_t outer = 0;
    // The inner callback removes the outer one, whose trigger is still walking: the removal
    // waits for the outer trigger's end.
    const uint64_t inner = hooks.register_hook(gl_hooks::after_swap, [&](event) {
        ++inner_calls;
        EXPECT_TRUE(hooks.unregister_hook(outer));
    });
    outer = hooks.register_hook(gl_hooks::before_swap, [&](event) {
        ++outer_calls;
        hooks.trigger(gl_hooks::after_swap);
    });
    const uint64_t second_outer = hooks.register_hook(gl_hooks::before_swap, [&](event) { ++outer_calls; });
    hooks.trigger(gl_hooks::before_swap);
    EXPECT_EQ(inner_calls, 1);
    // One call from the outer hook and one from second_outer: the nested trigger did not cut the
    // outer walk short.
    EXPECT_EQ(outer_calls, 2);
    EXPECT_TRUE(log.contains("!inside_trigger_", log_level_error));
    EXPECT_FALSE(hooks.unregister_hook(outer)) << "removed when the outer trigger ended";
    hooks.trigger(gl_hooks::before_swap);
    EXPECT_EQ(inner_calls, 1);
    // Only second_outer is left for before_swap, so 2 + 1 = 3.
    EXPECT_EQ(outer_calls, 3);
    hooks.unregister_hook(inner);
    hooks.unregister_hook(second_outer);
}

}  // namespace
}  // namespace kelm::gl
