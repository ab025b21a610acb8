#pragma once
// The participant's side of a file transfer on the disk. A thread of its own creates the file
// under a temporary name in its folder, appends the packets, and on a good end sets its length,
// renames it to its final name and runs it; an abort, a new file or the writer's end removes the
// temporary file. The agent only queues work and collects what is done, so a slow disk never
// holds the agent mutex nor delays the agent's thread. Not the transfer's rules: those are in
// kestrix_file_transfer.cpp.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelm/system/ofile_stream.h"

namespace kelm::socket {

// What the writer has done for a transfer.
struct received_file_event {
    enum kind_t { opened, open_failed, written, finished };
    int32_t transfer_id = 0;
    kind_t kind = opened;
    int32_t packet_idx = -1;  // written: the packet's index
    int32_t result = 0;       // finished: the run's exit code; -1 when the file was not written whole or not run

    bool operator==(const received_file_event&) const = default;
};

class received_file_writer {
public:
    // The stream each file is written with; the framework's unbuffered file stream when empty.
    using stream_factory = std::function<std::unique_ptr<system::ofile_stream_base>()>;
    // Runs the complete file under its final name; its exit code, -1 when it is not run.
    using install_function = std::function<int32_t(const std::string& path)>;

    explicit received_file_writer(stream_factory make_stream = {});
    // Waits for the work under way; a file not finished by then is removed.
    ~received_file_writer();
    received_file_writer(const received_file_writer&) = delete;
    received_file_writer& operator=(const received_file_writer&) = delete;

    // Each call queues its work and returns at once. A new file removes the unfinished one.
    void open(int32_t transfer_id, const std::string& temporary_path);
    void write(int32_t transfer_id, int32_t packet_idx, std::string bytes);
    // Sets the file's length, renames it to the final path and runs it with install.
    void finish(int32_t transfer_id, const std::string& final_path, uint64_t size, install_function install);
    void abort(int32_t transfer_id);

    // What was done since the last call, in order.
    std::vector<received_file_event> take_events();
    // No work queued or under way.
    bool is_idle();

private:
    struct job;
    void queue(job work);
    void run();
    void perform(job& work);
    void open_file(const job& work);
    void finish_file(const job& work);
    void remove_file();
    void report(received_file_event event);

    stream_factory make_stream_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<job> jobs_;
    std::vector<received_file_event> events_;
    std::atomic<bool> has_events_{false};  // events_ holds some: looked at without the lock
    bool busy_ = false;
    bool stopping_ = false;
    // The writer thread's own: the file being written.
    std::unique_ptr<system::ofile_stream_base> stream_;
    std::string temporary_path_;
    int32_t transfer_id_ = 0;
    std::thread thread_;
};

}  // namespace kelm::socket
