#pragma once
// The process-wide registry of callbacks for GL events: around each buffer swap and at context
// destruction. Contexts fire the events on their own thread; callbacks run there, one after
// another, with the registry's lock held, so they must be short and should not fire events.

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>

namespace kelm::gl {

class gl_hooks {
public:
    enum gl_event : int32_t {
        before_swap = 2,       // queued context commands ran; the swap comes next
        after_swap = 3,        // the swap was made, or failed
        after_swap_done = 4,   // right after after_swap
        context_destroy = 5,   // the context is current and about to be deleted
    };
    using callback = std::function<void(gl_event)>;

    // Made on first use; safe from any thread.
    static gl_hooks& instance();

    gl_hooks(const gl_hooks&) = delete;
    gl_hooks& operator=(const gl_hooks&) = delete;

    // A handle above 0, never reused. Takes effect at once, also inside a running trigger.
    uint64_t register_hook(gl_event event, callback hook);
    // True when the handle was registered. Called from a callback of a running trigger, the
    // removal waits until the trigger's callbacks have all run. Handle 0 is never registered.
    bool unregister_hook(uint64_t handle);
    // Calls every callback of the event. A trigger from inside a callback is a programming error,
    // reported as an assertion; its callbacks run all the same, and removals made meanwhile
    // wait for the end of the outermost trigger.
    void trigger(gl_event event);

private:
    gl_hooks() = default;

    void apply_pending_removals();

    std::recursive_mutex mutex_;
    std::unordered_map<int32_t, std::unordered_map<uint64_t, callback>> hooks_;
    uint64_t next_handle_ = 0;
    bool inside_trigger_ = false;
    std::unordered_map<int32_t, std::set<uint64_t>> pending_removals_;
};

}  // namespace kelm::gl
