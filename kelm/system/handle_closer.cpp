#include "kelm/system/handle_closer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "kelm/platform/thread_info.h"

namespace kelm::system {
namespace {

// Constant-initialised, so it still answers while the closer below is destroyed at exit.
std::atomic<bool> closer_ended{false};

class handle_closer {
public:
    handle_closer() : thread_([this] { run(); }) {}
    ~handle_closer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
        closer_ended = true;
    }

    void close_later(platform::file_handle file) {
        {
            std::lock_guard lock(mutex_);
            handles_.push_back(std::move(file));
        }
        wake_.notify_one();
    }

private:
    void run() {
        platform::set_current_thread_name("file closer");
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !handles_.empty(); });
            if (stop_) return;
            platform::file_handle file = std::move(handles_.front());
            handles_.pop_front();
            lock.unlock();
            file.close();  // outside the lock: the queue stays open while the system works
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<platform::file_handle> handles_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

void close_in_background(platform::file_handle file) {
    if (closer_ended) return;  // file closes as it goes out of scope
    static handle_closer closer;
    closer.close_later(std::move(file));
}

}  // namespace kelm::system
