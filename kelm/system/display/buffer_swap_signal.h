#pragma once
// What the NVIDIA readers need of the OpenGL layer: a wake-up after every buffer swap. The GL
// layer calls notify_buffer_swap on its thread right after each swap; each live
// buffer_swap_signal then holds one count that its owner's timer thread takes. The swap thread
// never waits for more than the list's lock, so it is never held up by the driver queries.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelm::gl {

// A semaphore of initial count 0 and maximum count 1 that buffer swaps release: swaps that come
// faster than its owner waits leave a single count.
class buffer_swap_signal {
public:
    buffer_swap_signal();   // listens from now on
    ~buffer_swap_signal();  // once it returns, no swap reaches this object
    buffer_swap_signal(const buffer_swap_signal&) = delete;
    buffer_swap_signal& operator=(const buffer_swap_signal&) = delete;

    // Adds the count; false, with nothing changed, when it is 1 already.
    bool release();
    // Takes the count, waiting at most timeout_ms for it; false when none came in time.
    bool wait(int64_t timeout_ms);

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool count_ = false;
};

// Called by the OpenGL layer on its thread after every buffer swap: releases every live signal.
void notify_buffer_swap();

}  // namespace kelm::gl
