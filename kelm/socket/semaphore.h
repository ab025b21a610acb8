#pragma once
// A counting semaphore with the maximum count 1024: released by one, waited on with a time-out.
// Used by the mesh network's packet queue and by the command line's wait for a started command.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kelm::socket {

class semaphore {
public:
    static constexpr int32_t max_count = 1024;

    // Starts at min(initial, 1024); a negative count starts at 0.
    explicit semaphore(int32_t initial);
    semaphore(const semaphore&) = delete;
    semaphore& operator=(const semaphore&) = delete;

    // Adds one; false, with the count unchanged, when it is at the maximum already.
    bool release();
    // Takes one, waiting at most timeout_ms; false when none came in time.
    bool wait(int64_t timeout_ms);

private:
    std::mutex mutex_;
    std::condition_variable available_;
    int32_t count_;
};

}  // namespace kelm::socket
