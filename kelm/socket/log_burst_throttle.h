#pragma once
// A throttle for a kind of message that an outside party can provoke many times in a row: the
// first lines of each window are written as they come, the first one beyond the burst is written
// with the repeat note, and the rest of that window is dropped. Shared by all threads.

#include <cstdint>
#include <mutex>

namespace kelm::socket {

class log_burst_throttle {
public:
    enum class verdict { write, write_with_note, drop };

    log_burst_throttle(uint32_t burst, uint64_t window_ms) : burst_(burst), window_ms_(window_ms) {}

    verdict pass();

private:
    std::mutex mutex_;
    uint32_t burst_;
    uint64_t window_ms_;
    uint64_t window_start_ = 0;
    uint32_t count_ = 0;
};

}  // namespace kelm::socket
