#pragma once
// One positioned write at a time on a worker thread, so that the caller's next work overlaps the
// disk. The worker starts with the first write and ends with the object.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "kelm/platform/file_io.h"

namespace kelm::system {

class overlapped_writer {
public:
    overlapped_writer() = default;
    ~overlapped_writer();
    overlapped_writer(const overlapped_writer&) = delete;
    overlapped_writer& operator=(const overlapped_writer&) = delete;

    // Starts writing count bytes at offset. The file and the data must stay valid, and no other
    // write may be started, until wait has returned.
    void start(const platform::file_handle& file, const void* data, uint64_t count, uint64_t offset);
    // Blocks until the started write has ended; written is the bytes it wrote.
    std::error_code wait(uint64_t& written);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool stop_ = false;
    bool started_ = false;  // a write waits for the worker or runs
    const platform::file_handle* file_ = nullptr;
    const void* data_ = nullptr;
    uint64_t count_ = 0;
    uint64_t offset_ = 0;
    uint64_t written_ = 0;
    std::error_code error_;
};

}  // namespace kelm::system
