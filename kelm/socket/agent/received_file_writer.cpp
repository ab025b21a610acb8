/*
 * Turns queued jobs into file operations on one worker thread and hands the outcomes back as
 * events. The public calls append a job under mutex_ and wake run, which takes the jobs in order
 * and performs each with the lock released. The stream, its temporary path and the transfer id
 * belong to the worker, so they are used without the lock; the destructor touches them only after
 * the join. Packets, finishes and aborts whose id is not that of the open file leave it alone, so
 * a transfer has to be opened before anything else is queued for it.
 */
#include "kelm/socket/agent/received_file_writer.h"

#include <filesystem>
#include <utility>

#include "kelm/log.h"
#include "kelm/platform/memory.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/file_stream.h"

namespace kelm::socket {
namespace {

constexpr uint64_t write_buffer_size = 6348800;

}  // namespace

// One queued request. The kind decides which fields count: packet_idx only for write, size and
// install only for finish.
struct received_file_writer::job {
    enum kind_t { open, write, finish, abort };
    kind_t kind = open;
    int32_t transfer_id = 0;
    int32_t packet_idx = -1;
    std::string bytes;  // write: the packet; open, finish: the path
    uint64_t size = 0;
    install_function install;
};

// thread_ is the last member declared, so run starts when the mutex, the queue and the flags
// already exist. Moving it up in the class would break that.
received_file_writer::received_file_writer(stream_factory make_stream)
    : make_stream_(std::move(make_stream)), thread_([this] { run(); }) {}

// Jobs still in the queue are dropped, as run checks stopping_ before it takes another. The join
// has to come before remove_file, which uses the worker's own stream.
received_file_writer::~received_file_writer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    remove_file();
}

void received_file_writer::open(int32_t transfer_id, const std::string& temporary_path) {
    job work;
    work.kind = job::open;
    work.transfer_id = transfer_id;
    work.bytes = temporary_path;
    queue(std::move(work));
}

void received_file_writer::write(int32_t transfer_id, int32_t packet_idx, std::string bytes) {
    job work;
    work.kind = job::write;
    work.transfer_id = transfer_id;
    work.packet_idx = packet_idx;
    work.bytes = std::move(bytes);
    queue(std::move(work));
}

void received_file_writer::finish(int32_t transfer_id, const std::string& final_path, uint64_t size,
                                  install_function install) {
    job work;
    work.kind = job::finish;
    work.transfer_id = transfer_id;
    work.bytes = final_path;
    work.size = size;
    work.install = std::move(install);
    queue(std::move(work));
}

void received_file_writer::abort(int32_t transfer_id) {
    job work;
    work.kind = job::abort;
    work.transfer_id = transfer_id;
    queue(std::move(work));
}

void received_file_writer::queue(job work) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(work));
    wake_.notify_one();
}

std::vector<received_file_event> received_file_writer::take_events() {
    // The agent asks every step, and nearly always finds nothing.
    if (!has_events_) return {};
    // The flag is cleared under the lock that report sets it under, so no event can stay in the
    // list with the flag down. One reported just after the unlocked look is collected by the next
    // call.
    std::lock_guard lock(mutex_);
    has_events_ = false;
    return std::exchange(events_, {});
}

bool received_file_writer::is_idle() {
    std::lock_guard lock(mutex_);
    // A job being performed has already left the queue; busy_ accounts for it.
    return jobs_.empty() && !busy_;
}

void received_file_writer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Tested before the queue, so stopping wins over waiting jobs.
        if (stopping_) return;
        job work = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the removal from the queue, so is_idle never sees a gap
        // between the two.
        busy_ = true;
        // perform must run unlocked: report takes mutex_ again, and that mutex is not recursive.
        // It also lets callers queue work during a slow write.
        lock.unlock();
        perform(work);
        lock.lock();
        busy_ = false;
    }
}

void received_file_writer::perform(job& work) {
    switch (work.kind) {
    case job::open: open_file(work); return;
    case job::write:
        // A packet of another transfer, or of one whose file could not be opened, is dropped
        // without an event.
        if (work.transfer_id != transfer_id_ || !stream_) return;
        // A failed write leaves the stream failed; the end finds it so.
        stream_->write_file(work.bytes.data(), work.bytes.size());
        // Reported after a failed write too, so this event means the packet was handled, not that
        // it is on the disk.
        report({work.transfer_id, received_file_event::written, work.packet_idx, 0});
        return;
    case job::finish:
        // A finish that does not match the open file produces no finished event.
        if (work.transfer_id == transfer_id_ && stream_) finish_file(work);
        // The packets of the whole file passed through the heap, and the next file may be days off.
        platform::return_freed_memory();
        return;
    case job::abort:
        if (work.transfer_id == transfer_id_) remove_file();
        platform::return_freed_memory();
        return;
    }
}

void received_file_writer::open_file(const job& work) {
    // There is one stream, so an unfinished file of an earlier transfer is closed and deleted
    // before its path is overwritten.
    remove_file();
    system::make_directories(std::filesystem::path(work.bytes).parent_path().string());
    stream_ = make_stream_ ? make_stream_() : std::make_unique<system::ofile_stream>();
    stream_->open(work.bytes, 0, system::file_flag_no_buffering);
    transfer_id_ = work.transfer_id;
    temporary_path_ = work.bytes;
    if (!stream_->is_open()) {
        log_error << "The received file " << work.bytes << " could not be created.";
        // With no stream, the packets and the finish still queued for this transfer are ignored by
        // perform.
        stream_.reset();
        transfer_id_ = 0;
        report({work.transfer_id, received_file_event::open_failed, -1, 0});
        return;
    }
    stream_->set_buffer_size(write_buffer_size);
    report({work.transfer_id, received_file_event::opened, -1, 0});
}

void received_file_writer::finish_file(const job& work) {
    stream_->set_file_size(work.size);
    stream_->close();
    // Asked after the close, so that an error in setting the length or in closing counts as well
    // as one in a packet.
    const bool written = stream_->good();
    stream_.reset();
    // Stays -1 on both failure branches; only a file that reached its final name gets another
    // result.
    int32_t result = -1;
    if (!written) {
        log_error << "The received file " << work.bytes << " could not be written whole: it is deleted, not run.";
        system::delete_file(temporary_path_);
    } else if (!system::move_file(temporary_path_, work.bytes)) {
        log_error << "The received file could not be renamed to " << work.bytes << ": it is deleted, not run.";
        system::delete_file(temporary_path_);
    } else {
        // The install function runs on the worker thread, so later jobs wait until it returns.
        // Without one the result is 0.
        result = work.install ? work.install(work.bytes) : 0;
    }
    temporary_path_.clear();
    transfer_id_ = 0;
    report({work.transfer_id, received_file_event::finished, -1, result});
}

// Does nothing without a stream. finish_file resets the stream before moving the file, so a
// completed file is never deleted from here.
void received_file_writer::remove_file() {
    if (!stream_) return;
    stream_->close();
    stream_.reset();
    system::delete_file(temporary_path_);
    temporary_path_.clear();
    transfer_id_ = 0;
}

void received_file_writer::report(received_file_event event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    has_events_ = true;
}

}  // namespace kelm::socket
