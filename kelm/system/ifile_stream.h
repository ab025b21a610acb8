#pragma once
// The framework's input file stream: reads a file by byte offset, either on the caller's thread
// or, for a threaded stream, with reader threads that read 16 MiB pieces of one large request in
// parallel and stay for the next request of the same shape. Its files are closed on a background
// thread (handle_closer.h). One thread uses a stream at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelm/platform/file_io.h"
#include "kelm/system/file_stream.h"

namespace kelm::system {

class ifile_stream_base {
public:
    virtual ~ifile_stream_base() = default;
    virtual void open(const std::string& file_name, uint32_t open_mode = 0, uint32_t flags_and_attributes = 0) = 0;
    virtual void close() = 0;
    virtual void clear() = 0;
    virtual uint64_t size() = 0;
    virtual uint64_t gcount() = 0;
    virtual uint64_t tellg() = 0;
    virtual bool seekg(int64_t offset, int32_t whence) = 0;
    virtual void seekg(uint64_t position) = 0;
    virtual void read_file(void* buffer, uint64_t count) = 0;
    virtual bool is_open() = 0;
    virtual bool eof() = 0;
    virtual bool good() = 0;
    virtual bool fail() = 0;
};

class ifile_stream : public ifile_stream_base {
public:
    ifile_stream();
    ~ifile_stream() override;
    ifile_stream(const ifile_stream&) = delete;
    ifile_stream& operator=(const ifile_stream&) = delete;

    // Closes the previous file, then opens an existing file for reading. Failure: state failed,
    // not open. Success: state good, position 0, size taken now. With file_flag_overlapped and
    // open_mode_threaded, large reads go to the reader threads.
    void open(const std::string& file_name, uint32_t open_mode = 0, uint32_t flags_and_attributes = 0) override;
    // Stops the reader threads and hands the file to the closer; the state stays as it is.
    void close() override;
    void clear() override { state_ = stream_good; }

    uint64_t size() override { return size_; }
    // The bytes that the last read delivered; 0 when it found the stream at its end.
    uint64_t gcount() override { return read_count_; }
    uint64_t tellg() override { return position_; }
    // Whence 0 from the start, 1 from the position, 2 from the end; false, and nothing changed,
    // while the state is not good.
    bool seekg(int64_t offset, int32_t whence) override;
    void seekg(uint64_t position) override { position_ = position; }

    // Reads up to count bytes at the position and moves it past them. Reaching the end of the
    // file (or starting there) sets the end-of-file state; a read error is logged at WARNING.
    void read_file(void* buffer, uint64_t count) override;

    bool is_open() override { return open_; }
    bool eof() override { return state_ == stream_end_of_file; }
    bool good() override { return state_ == stream_good; }
    bool fail() override { return state_ == stream_failed; }

private:
    struct async_reader;

    void read_here(void* buffer, uint64_t count);
    void read_threaded(void* buffer, uint64_t count);
    void read_thread(async_reader& reader);
    void stop_readers();

    platform::file_handle file_;
    std::atomic<uint64_t> read_count_{0};
    std::atomic<uint64_t> position_{0};
    std::atomic<uint64_t> size_{0};
    std::atomic<int32_t> state_{stream_good};
    std::atomic<bool> open_{false};
    bool threaded_ = false;
    std::vector<std::unique_ptr<async_reader>> async_readers_;
};

}  // namespace kelm::system
