/*
 * Runs the subclass's body on a std::thread and pairs each run with one semaphore count:
 * thread_main releases it at the end, and join or the destructor takes it before the OS thread is
 * reaped. A set thread_handle_ marks a run not yet joined and guards each acquire. The body must
 * not call join or start, which would wait for its own end.
 */
#include "kelm/threading/thread.h"

#include <exception>

#include "kelm/log.h"
#include "kelm/message_box.h"
#include "kelm/platform/event_log.h"
#include "kelm/platform/thread_info.h"

namespace kelm::threading {
namespace {

constexpr const char* product_caption = "QAV software";

std::string stopped_text(const std::string& prefix, const std::string& name) {
    return prefix + " exception in thread \"" + name + "\"\nThis thread is now stopped";
}

}  // namespace

thread::thread(std::string name) : thread_base(std::move(name)) {}

thread::~thread() {
    // The subclass has stopped its body already; otherwise this waits for as long as it runs.
    if (thread_handle_) {
        // A run that was joined has no handle and no count left, so without the check above this
        // would block for good.
        finish_semaphore_.acquire();
        running_ = false;
        end_current_run();
    }
}

bool thread::start(void* argument) {
    join();
    argument_ = argument;
    running_ = true;
    try {
        thread_handle_ = std::make_unique<std::thread>([this] {
            thread_id_ = platform::current_thread_id();
            platform::set_current_thread_name(name_);
            thread_main(argument_);
        });
    } catch (const std::system_error&) {
        // With no thread created the handle stays empty, so a later join returns false instead of
        // waiting for a release that never comes.
        thread_handle_.reset();
    }
    return KELM_ASSERT(thread_handle_ != 0);
}

void thread::wait() {
    // Leaves the handle and the semaphore count in place, so a later join still returns true,
    // without blocking.
    if (thread_handle_ && thread_handle_->joinable()) thread_handle_->join();
}

bool thread::join() {
    if (!thread_handle_) return false;
    finish_semaphore_.acquire();
    running_ = false;
    end_current_run();
    return true;
}

// Destroying a joinable std::thread terminates the program, so the join comes before the reset.
// After wait it is no longer joinable, and a second join would throw.
void thread::end_current_run() {
    // The body has ended; the OS thread is about to exit and is reaped here.
    if (thread_handle_->joinable()) thread_handle_->join();
    thread_handle_.reset();
}

void thread::thread_main(void* argument) {
    try {
        log_debug << log_module{"thread"} << name_ << " started.";
        on_thread_start();
        run(argument);
        log_debug << log_module{"thread"} << name_ << " finished.";
    } catch (const std::exception& error) {
        const std::string text = stopped_text(std::string("QAV Software just generated a ") + error.what(), name_);
        log_error << log_module{"thread"} << text;
        show_message_box(product_caption, text);
    } catch (...) {
        const std::string text = stopped_text(std::string(product_caption) + " just generated an uncatched", name_);
        log_error << log_module{"thread"} << text;
        platform::write_event({product_caption, platform::event_type::information, text});
        show_message_box(product_caption, text);
    }
    // Reached after a caught exception too, else join would hang. It follows the message box, so
    // join also waits for that call to return.
    finish_semaphore_.release();
}

}  // namespace kelm::threading
