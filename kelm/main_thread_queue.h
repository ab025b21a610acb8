#pragma once
// Work that other threads hand to the GUI thread. Posted work runs in posting order when the
// owner drains the queue once per frame; work posted by the owner itself runs at once.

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

private:
    main_thread_queue();

    std::recursive_mutex mutex_;
    std::list<task> tasks_;
    std::thread::id owner_;
};

// Runs the task on the queue's owner thread (at once when called there).
void run_on_owner_thread(main_thread_queue& queue, main_thread_queue::task work);

}  // namespace kelm
