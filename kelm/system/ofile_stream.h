#pragma once
// The framework's output file stream: each write overlaps the caller's next work (one write is
// under way at a time), optionally through a write-behind buffer of whole clusters, so that files
// opened with file_flag_no_buffering take its writes directly. A write that fails puts the stream
// in the failed state: good() is false and nothing more is written until clear(). One thread uses
// a stream at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/platform/file_io.h"
#include "kelm/system/file_stream.h"
#include "kelm/system/overlapped_writer.h"

namespace kelm::system {

class ofile_stream_base {
public:
    virtual ~ofile_stream_base() = default;
    virtual void open(const std::string& file_name, uint32_t open_mode = 0, uint32_t flags_and_attributes = 0) = 0;
    virtual void close() = 0;
    virtual void clear() = 0;
    virtual bool flush() = 0;
    virtual uint64_t size() = 0;
    virtual uint64_t tellp(bool include_buffered) = 0;
    virtual bool seekp(int64_t offset, int32_t whence) = 0;
    virtual void seekp(uint64_t position) = 0;
    virtual void set_file_size(uint64_t size) = 0;
    virtual void write_file(const void* data, uint64_t count) = 0;
    virtual bool is_open() = 0;
    virtual bool eof() = 0;
    virtual bool good() = 0;
    virtual void set_buffer_size(uint64_t /*size*/) {}
};

class ofile_stream : public ofile_stream_base {
public:
    ofile_stream();
    ~ofile_stream() override;
    ofile_stream(const ofile_stream&) = delete;
    ofile_stream& operator=(const ofile_stream&) = delete;

    // Closes the previous file, then creates the file, or empties it; with open_mode_keep an
    // existing file keeps its content and writing continues at its end. Failure: state failed.
    void open(const std::string& file_name, uint32_t open_mode = 0, uint32_t flags_and_attributes = 0) override;
    // Flushes, closes the file at once and drops the buffers; the state stays as it is.
    void close() override;
    void clear() override { state_ = stream_good; }
    // Writes out the buffer, waits for the write under way and hands the file to the disk; false
    // when any of that failed, or an earlier write did (the stream is not good).
    bool flush() override;
    uint64_t size() override;
    // The offset of the next write to the file, plus the buffered bytes on request.
    uint64_t tellp(bool include_buffered) override;
    // Whence 0 from the start, 1 from the position, 2 from the end, after writing out the buffer;
    // false while the state is not good or when the write under way failed.
    bool seekp(int64_t offset, int32_t whence) override;
    // After writing out the buffer; a position that is not a whole number of clusters turns
    // buffering off.
    void seekp(uint64_t position) override;
    // Flushes and cuts or extends the file to the size (an ERROR line and the failed state when
    // that fails); then the position is 0.
    void set_file_size(uint64_t size) override;
    void write_file(const void* data, uint64_t count) override;

    bool is_open() override { return open_; }
    bool eof() override { return state_ == stream_end_of_file; }
    bool good() override { return state_ == stream_good; }

    // A whole number of clusters (rounded up); 0 turns buffering off. Buffered bytes are written
    // out before the buffer changes. An allocation that fails turns buffering off (ERROR line).
    void set_buffer_size(uint64_t size) override;

private:
    struct aligned_free {
        // The mapping's; without an initializer, which would keep the class from making an empty
        // pointer before it is complete.
        uint64_t size;
        void operator()(uint8_t* block) const;
    };
    using aligned_block = std::unique_ptr<uint8_t[], aligned_free>;
    static aligned_block allocate(uint64_t size);

    void flush_buffer();
    void raw_write(const void* data, uint64_t count);
    // Waits for the write under way and makes the staging block hold at least count bytes;
    // false when the stream fails or has failed.
    bool start_staging(uint64_t count);
    // Writes count bytes of the staging block at the position, overlapping the caller.
    void start_write(uint64_t count);
    bool collect_write();
    void fail(const std::string& what, const std::error_code& error);

    platform::file_handle file_;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    int32_t state_ = stream_good;
    bool open_ = false;
    aligned_block staging_;
    uint64_t staging_capacity_ = 0;
    bool write_pending_ = false;
    aligned_block buffer_;
    uint64_t buffer_size_ = 0;
    uint64_t fill_ = 0;
    std::unique_ptr<overlapped_writer> writer_;
};

}  // namespace kelm::system
