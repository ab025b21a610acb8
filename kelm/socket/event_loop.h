#pragma once
// Readiness events for the socket layer: handles watched for data, each with a handler that runs
// on the loop's thread when its handle is ready, and a wake-up for work queued from elsewhere.
// The owner's thread drives the loop one wait at a time (the TCP server and each TCP client);
// the process-wide loop (shared) has a thread of its own and reads every accepted connection.
// A wait ends at the owner's next deadline, never on a fixed tick.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kelm/platform/readiness.h"

namespace kelm::socket {

class event_loop {
public:
    using handler = std::function<void()>;
    using watch_token = uint64_t;

    event_loop();
    ~event_loop();
    event_loop(const event_loop&) = delete;
    event_loop& operator=(const event_loop&) = delete;

    // The process-wide loop, running on its own thread from its first use to the process's end.
    static event_loop& shared();

    // Calls on_ready on the loop's thread while the handle has data or an end to read; 0 when
    // the handle cannot be watched (it is invalid, or the OS refused).
    watch_token watch(platform::socket_handle handle, handler on_ready);
    // No call starts after this returns; a call in progress may still be running. Never waits,
    // so it may be called under any lock the handler takes. Must precede closing the handle.
    void unwatch(watch_token token);
    // As unwatch, and also waits for a call in progress, unless called on the loop's thread.
    // For owners that are about to go.
    void unwatch_and_wait(watch_token token);

    // Ends the current wait, or the next one; any thread, cheap when repeated.
    void wake();

    // One round on the calling thread: waits at most timeout_ms (negative: without limit) for a
    // ready handle or a wake-up, then runs the handlers of the ready handles.
    void run_once(int64_t timeout_ms);

private:
    struct watched_handle {
        platform::socket_handle handle;
        handler on_ready;
    };

    void run_own_thread();

    platform::readiness_set readiness_;
    std::mutex mutex_;  // guards the watches, the running token and the stop flag
    std::condition_variable call_finished_;
    std::unordered_map<watch_token, watched_handle> watches_;
    watch_token next_token_ = 1;
    watch_token running_token_ = 0;
    std::thread::id loop_thread_;
    bool stop_ = false;
    std::atomic<bool> woken_{false};  // a ring is pending: later ones before the wait need no write
    std::vector<uint64_t> ready_;
    std::thread own_thread_;
};

}  // namespace kelm::socket
