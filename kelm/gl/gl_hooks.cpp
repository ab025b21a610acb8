#include "kelm/gl/gl_hooks.h"

#include <vector>

#include "kelm/log.h"

namespace kelm::gl {

gl_hooks& gl_hooks::instance() {
    static gl_hooks* hooks = new gl_hooks();  // contexts destroyed at exit still fire their events
    return *hooks;
}

uint64_t gl_hooks::register_hook(gl_event event, callback hook) {
    std::lock_guard lock(mutex_);
    const uint64_t handle = ++next_handle_;
    hooks_[event][handle] = std::move(hook);
    return handle;
}

bool gl_hooks::unregister_hook(uint64_t handle) {
    if (handle == 0) return false;
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto& [event, callbacks] : hooks_) {
        if (!callbacks.contains(handle)) continue;
        found = true;
        // The running trigger may be iterating this very map.
        if (inside_trigger_)
            pending_removals_[event].insert(handle);
        else
            callbacks.erase(handle);
    }
    return found;
}

void gl_hooks::trigger(gl_event event) {
    std::lock_guard lock(mutex_);
    // A trigger from a callback is a programming error, reported; its callbacks still run.
    const bool nested = !KELM_ASSERT(!inside_trigger_);
    inside_trigger_ = true;
    const auto found = hooks_.find(event);
    if (found != hooks_.end()) {
        // A callback may register another one, which rehashes the maps: walk the handles of
        // now, through a reference that outlives a rehash of the outer map.
        std::unordered_map<uint64_t, callback>& callbacks = found->second;
        std::vector<uint64_t> handles;
        for (const auto& entry : callbacks) handles.push_back(entry.first);
        for (const uint64_t handle : handles) {
            const auto hook = callbacks.find(handle);
            if (hook != callbacks.end()) hook->second(event);
        }
    }
    // The outer trigger is still walking its handles: removals wait for its end.
    if (nested) return;
    inside_trigger_ = false;
    apply_pending_removals();
}

void gl_hooks::apply_pending_removals() {
    KELM_ASSERT(!inside_trigger_);
    for (const auto& [event, handles] : pending_removals_) {
        const auto callbacks = hooks_.find(event);
        if (callbacks == hooks_.end()) continue;
        for (const uint64_t handle : handles) callbacks->second.erase(handle);
    }
    pending_removals_.clear();
}

}  // namespace kelm::gl
