#pragma once
// A named worker thread: the owner derives from it, supplies on_thread_start and run, starts it
// with one argument and joins it. join waits for the end of the body (a finish semaphore),
// not for the OS thread. An exception escaping the body is logged and shown in a message box,
// and ends that run only.

#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>

namespace kelm::threading {

class thread_base {
public:
    virtual ~thread_base() = default;
    virtual bool start(void* argument) = 0;
    virtual void wait() = 0;
    virtual bool join() = 0;
    virtual void on_thread_start() = 0;
    virtual void run(void* argument) = 0;
    virtual void thread_main(void* argument) = 0;

protected:
    explicit thread_base(std::string name) : name_(std::move(name)) {}

    uint32_t thread_id_ = 0;
    std::string name_;
    void* argument_ = nullptr;
    bool running_ = false;
};

class thread : public thread_base {
public:
    explicit thread(std::string name);
    ~thread() override;
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;

    // Joins a previous run first (blocking while its body runs), then starts a new one.
    bool start(void* argument) override;
    // Blocks until the OS thread of the current run has exited; returns at once without one.
    void wait() override;
    // Blocks until the body has ended; false when no run was started or it was joined already.
    bool join() override;

    const std::string& get_name() const { return name_; }
    uint32_t get_thread_id() const { return thread_id_; }

protected:
    void thread_main(void* argument) override;

private:
    void end_current_run();

    std::unique_ptr<std::thread> thread_handle_;
    std::counting_semaphore<1024> finish_semaphore_{0};
};

}  // namespace kelm::threading
