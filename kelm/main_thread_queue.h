#pragma once
// Work that other threads hand to the GUI thread. Posted work runs in posting order when the
// owner drains the queue once per frame; work posted by the owner itself runs at once. Between
// frames the owner can rest until work is posted or another thread asks it to wake.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace kelm {

class main_thread_queue {
public:
    using task = std::function<void()>;

    // Made on first use; its first owner is the thread that made it.
    static main_thread_queue& instance();

    // Makes the calling thread the owner.
    void set_owner_thread();

    // On the owner thread: runs the task before returning. Elsewhere: queues it.
    void post(task work);

    // On the owner: runs what was queued before this call, in posting order, without the lock.
    void run_pending();

    // Ends the owner's rest in wait_for_work early (or the next one, when it is not resting):
    // something it draws has changed.
    void wake();
    // Rests for up to `milliseconds`, or less when work is queued or a wake comes; true when the
    // rest was cut short. A wake is used up here.
    bool wait_for_work(int64_t milliseconds);

private:
    main_thread_queue();

    std::recursive_mutex mutex_;
    std::condition_variable_any work_came_;
    std::list<task> tasks_;
    bool woken_ = false;
    std::thread::id owner_;
};

// Runs the task on the queue's owner thread (at once when called there).
void run_on_owner_thread(main_thread_queue& queue, main_thread_queue::task work);

}  // namespace kelm
