#include "kelm/system/ifile_stream.h"

#include <algorithm>
#include <semaphore>
#include <thread>

#include "kelm/log.h"
#include "kelm/platform/thread_info.h"
#include "kelm/system/handle_closer.h"
#include "kelm/system/process_tools.h"

namespace kelm::system {

// One reader thread and the piece of the current request it reads.
struct ifile_stream::async_reader {
    std::thread thread;
    std::binary_semaphore work{0};
    std::binary_semaphore done{0};
    std::atomic<bool> stop{false};
    uint64_t offset = 0;
    uint64_t read_size = 0;
    uint8_t* buffer = nullptr;
};

ifile_stream::ifile_stream() = default;

ifile_stream::~ifile_stream() { close(); }

void ifile_stream::open(const std::string& file_name, uint32_t open_mode, uint32_t flags_and_attributes) {
    close();
    uint64_t bytes = 0;
    if (!open_stream_file(file_name, platform::file_open_mode::read, flags_and_attributes, "ifile_stream", file_,
                          bytes)) {
        open_ = false;
        state_ = stream_failed;
        return;
    }
    size_ = bytes;
    position_ = 0;
    open_ = true;
    state_ = stream_good;
    threaded_ = (flags_and_attributes & file_flag_overlapped) && (open_mode & open_mode_threaded);
}

void ifile_stream::close() {
    stop_readers();
    if (file_.is_open()) close_in_background(std::move(file_));
    read_count_ = 0;
    position_ = 0;
    size_ = 0;
    open_ = false;
}

bool ifile_stream::seekg(int64_t offset, int32_t whence) {
    if (!good()) return false;
    switch (whence) {
        case 0: position_ = static_cast<uint64_t>(offset); break;
        case 1: position_ += static_cast<uint64_t>(offset); break;
        case 2: position_ = size_ + static_cast<uint64_t>(offset); break;
        default: break;
    }
    return true;
}

void ifile_stream::read_file(void* buffer, uint64_t count) {
    const uint64_t position = position_;
    const uint64_t size = size_;
    if (position >= size) state_ = stream_end_of_file;
    if (!open_ || state_ == stream_end_of_file) {
        // Nothing was delivered, and the count says so: a reader that adds up gcount after each
        // read must not count the previous piece twice.
        read_count_ = 0;
        return;
    }
    if (count > size - position) {
        count = size - position;
        state_ = stream_end_of_file;
    }
    if (threaded_)
        read_threaded(buffer, count);
    else
        read_here(buffer, count);
}

void ifile_stream::read_here(void* buffer, uint64_t count) {
    uint64_t done = 0;
    const std::error_code error = file_.read_at(buffer, count, position_, done);
    read_count_ = done;
    position_ += done;
    if (error)
        log_warning << "read_file error : " << get_error_text(error.value());
    else if (done == 0 && count > 0)
        state_ = stream_end_of_file;
}

void ifile_stream::read_threaded(void* buffer, uint64_t count) {
    // A count that is a whole number of pieces gets one reader more than it needs; that one reads
    // nothing. Readers stay while requests keep their number.
    const size_t readers = count <= reader_piece_size ? 1 : static_cast<size_t>(count / reader_piece_size) + 1;
    if (async_readers_.size() != readers) {
        stop_readers();
        while (async_readers_.size() < readers) async_readers_.push_back(std::make_unique<async_reader>());
    }
    read_count_ = 0;
    const uint64_t position = position_;
    for (size_t i = 0; i < readers; ++i) {
        async_reader& reader = *async_readers_[i];
        if (!reader.thread.joinable()) reader.thread = std::thread([this, &reader] { read_thread(reader); });
        const uint64_t start = i * reader_piece_size;
        reader.offset = position + start;
        reader.read_size = std::min(reader_piece_size, count - start);
        reader.buffer = static_cast<uint8_t*>(buffer) + start;
        reader.work.release();
    }
    for (auto& reader : async_readers_) reader->done.acquire();
    // Moving on past what was read keeps a loop of reads going through the file.
    position_ += read_count_;
}

void ifile_stream::read_thread(async_reader& reader) {
    platform::set_current_thread_name("file reader");
    for (;;) {
        reader.work.acquire();
        // Woken to stop: the last request's buffer may be gone already.
        if (reader.stop) return;
        if (reader.read_size && reader.buffer) {
            uint64_t done = 0;
            const std::error_code error = file_.read_at(reader.buffer, reader.read_size, reader.offset, done);
            read_count_ += done;
            if (error) log_warning << "ifile_stream::read_thread - ReadFile error : " << get_error_text(error.value());
        }
        reader.done.release();
    }
}

void ifile_stream::stop_readers() {
    while (!async_readers_.empty()) {
        async_reader& reader = *async_readers_.back();
        reader.stop = true;
        if (reader.thread.joinable()) {
            reader.work.release();
            reader.thread.join();
        }
        async_readers_.pop_back();
    }
}

}  // namespace kelm::system
