/*
 * Hands tasks from other threads to one owner thread through a locked list. Posting ends the
 * owner's wait but runs nothing; the owner must then call run_pending.
 */
#include "kelm/main_thread_queue.h"

#include <algorithm>
#include <chrono>

namespace kelm {

main_thread_queue& main_thread_queue::instance() {
    static main_thread_queue queue;
    return queue;
}

main_thread_queue::main_thread_queue() : owner_(std::this_thread::get_id()) {}

void main_thread_queue::set_owner_thread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
}

void main_thread_queue::post(task work) {
    {
        std::lock_guard lock(mutex_);
        if (owner_ != std::this_thread::get_id()) {
            tasks_.push_back(std::move(work));
            work_came_.notify_all();
            return;
        }
    }
    // Runs with the lock released, so a long task does not hold up other threads' posts.
    work();
}

void main_thread_queue::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    work_came_.notify_all();
}

bool main_thread_queue::wait_for_work(int64_t milliseconds) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so an earlier wake or queued task returns true at
    // once.
    const bool cut_short = work_came_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0)),
                                               [this] { return woken_ || !tasks_.empty(); });
    woken_ = false;
    return cut_short;
}

void main_thread_queue::run_pending() {
    std::list<task> taken;
    {
        std::lock_guard lock(mutex_);
        // Tasks that other threads post while these run land in the emptied list and wait for the
        // next call.
        taken.swap(tasks_);
    }
    for (task& work : taken) work();
}

void run_on_owner_thread(main_thread_queue& queue, main_thread_queue::task work) { queue.post(std::move(work)); }

}  // namespace kelm
