#include "kelm/main_thread_queue.h"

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
            return;
        }
    }
    work();
}

void main_thread_queue::run_pending() {
    std::list<task> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(tasks_);
    }
    for (task& work : taken) work();
}

void run_on_owner_thread(main_thread_queue& queue, main_thread_queue::task work) { queue.post(std::move(work)); }

}  // namespace kelm
