/*
 * Turns readiness reports from the OS into handler calls. watch files a handle under a fresh
 * token, the readiness set reports that token back, and run_once looks it up and calls the handler
 * with the mutex released. A handler may therefore watch or unwatch handles itself, while
 * unwatch_and_wait sleeps until the running token is no longer the one it removed.
 */
#include "kelm/socket/event_loop.h"

#include "kelm/platform/thread_info.h"

namespace kelm::socket {

event_loop::event_loop() = default;

event_loop::~event_loop() {
    if (!own_thread_.joinable()) return;
    {
        // The flag goes up before the wake, so the loop thread finds it set when it looks again
        // after the wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
    own_thread_.join();
}

event_loop& event_loop::shared() {
    // Never destroyed: connections may still be read while the process ends.
    static event_loop* const loop = [] {
        auto* created = new event_loop();
        created->own_thread_ = std::thread([created] { created->run_own_thread(); });
        return created;
    }();
    return *loop;
}

void event_loop::run_own_thread() {
    platform::set_current_thread_name("socket_events");
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        run_once(-1);
    }
}

event_loop::watch_token event_loop::watch(platform::socket_handle handle, handler on_ready) {
    if (handle == platform::invalid_socket_handle) return 0;
    std::lock_guard lock(mutex_);
    const watch_token token = next_token_++;
    if (!readiness_.add(handle, token)) return 0;
    watches_.emplace(token, watched_handle{handle, std::move(on_ready)});
    return token;
}

void event_loop::unwatch(watch_token token) {
    std::lock_guard lock(mutex_);
    const auto found = watches_.find(token);
    if (found == watches_.end()) return;
    readiness_.remove(found->second.handle);
    watches_.erase(found);
}

void event_loop::unwatch_and_wait(watch_token token) {
    unwatch(token);
    std::unique_lock lock(mutex_);
    // On the loop's own thread the call in progress is the caller itself, and waiting for it would
    // never end.
    if (std::this_thread::get_id() == loop_thread_) return;
    call_finished_.wait(lock, [&] { return running_token_ != token; });
}

void event_loop::wake() {
    if (!woken_.exchange(true)) readiness_.wake();
}

void event_loop::run_once(int64_t timeout_ms) {
    {
        std::lock_guard lock(mutex_);
        loop_thread_ = std::this_thread::get_id();
    }
    readiness_.wait(timeout_ms, ready_);
    for (const uint64_t key : ready_) {
        if (key == platform::readiness_set::wake_key) {
            woken_ = false;
            continue;
        }
        handler on_ready;
        {
            std::lock_guard lock(mutex_);
            const auto found = watches_.find(key);
            if (found == watches_.end()) continue;  // unwatched since the wait reported it
            // A copy, because the handler may unwatch its own token and so erase the stored one
            // while it runs.
            on_ready = found->second.on_ready;
            running_token_ = key;
        }
        on_ready();
        {
            std::lock_guard lock(mutex_);
            running_token_ = 0;
        }
        call_finished_.notify_all();
    }
}

}  // namespace kelm::socket
