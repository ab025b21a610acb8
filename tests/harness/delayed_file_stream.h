#pragma once
// A slow disk for the tests: the framework's output file stream, with a call that runs before
// each write and before the close (a sleep, or a wait for the test), so that a node's received
// files are written as slowly as the test wants.

#include <functional>
#include <string>

#include "kelm/system/ofile_stream.h"

namespace kelm::test {

class delayed_file_stream : public system::ofile_stream_base {
public:
    explicit delayed_file_stream(std::function<void()> delay) : delay_(std::move(delay)) {}

    void open(const std::string& file_name, uint32_t open_mode, uint32_t flags) override {
        stream_.open(file_name, open_mode, flags);
    }
    void close() override {
        delay_();
        stream_.close();
    }
    void clear() override { stream_.clear(); }
    bool flush() override { return stream_.flush(); }
    uint64_t size() override { return stream_.size(); }
    uint64_t tellp(bool include_buffered) override { return stream_.tellp(include_buffered); }
    bool seekp(int64_t offset, int32_t whence) override { return stream_.seekp(offset, whence); }
    void seekp(uint64_t position) override { stream_.seekp(position); }
    void set_file_size(uint64_t size) override { stream_.set_file_size(size); }
    void write_file(const void* data, uint64_t count) override {
        delay_();
        stream_.write_file(data, count);
    }
    bool is_open() override { return stream_.is_open(); }
    bool eof() override { return stream_.eof(); }
    bool good() override { return stream_.good(); }
    void set_buffer_size(uint64_t size) override { stream_.set_buffer_size(size); }

private:
    std::function<void()> delay_;
    system::ofile_stream stream_;
};

}  // namespace kelm::test
