/*
 * Carries out one positioned write at a time on a worker thread that the first start creates.
 * start fills the request fields and raises started_; run copies them, writes with the mutex
 * released, stores the result and lowers started_, which lets wait return it. One mutex guards
 * these fields, and one condition variable wakes both sides.
 */
#include "kelm/system/overlapped_writer.h"

#include "kelm/platform/thread_info.h"

namespace kelm::system {

overlapped_writer::~overlapped_writer() {
    // Without a started write there is no thread to stop.
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void overlapped_writer::start(const platform::file_handle& file, const void* data, uint64_t count, uint64_t offset) {
    {
        std::lock_guard lock(mutex_);
        file_ = &file;
        data_ = data;
        count_ = count;
        offset_ = offset;
        started_ = true;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
}

std::error_code overlapped_writer::wait(uint64_t& written) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !started_; });
    written = written_;
    return error_;
}

void overlapped_writer::run() {
    platform::set_current_thread_name("file writer");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || started_; });
        if (started_) {
            const platform::file_handle* file = file_;
            const void* data = data_;
            const uint64_t count = count_;
            const uint64_t offset = offset_;
            lock.unlock();
            uint64_t written = 0;
            const std::error_code error = file->write_at(data, count, offset, written);
            lock.lock();
            written_ = written;
            error_ = error;
            started_ = false;
            changed_.notify_all();
        }
        // Tested after the write, so a request made just before destruction is still written
        // before join returns.
        if (stop_) return;
    }
}

}  // namespace kelm::system
