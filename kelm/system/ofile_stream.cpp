#include "kelm/system/ofile_stream.h"

#include <cstring>
#include <utility>

#include "kelm/log.h"
#include "kelm/platform/memory.h"
#include "kelm/system/process_tools.h"

namespace kelm::system {
namespace {

uint64_t round_up_to_cluster(uint64_t bytes) {
    return (bytes + cluster_size - 1) / cluster_size * cluster_size;
}

}  // namespace

void ofile_stream::aligned_free::operator()(uint8_t* block) const { platform::unmap_pages(block, size); }

// Direct transfers need memory aligned to the device's block, which a page is. The blocks are
// megabytes, made per file.
ofile_stream::aligned_block ofile_stream::allocate(uint64_t size) {
    return aligned_block(static_cast<uint8_t*>(platform::map_pages(size)), aligned_free{size});
}

ofile_stream::ofile_stream() = default;

ofile_stream::~ofile_stream() { close(); }

void ofile_stream::open(const std::string& file_name, uint32_t open_mode, uint32_t flags_and_attributes) {
    close();
    const bool keep = open_mode & open_mode_keep;
    const auto mode = keep ? platform::file_open_mode::write_keep : platform::file_open_mode::write_truncate;
    uint64_t bytes = 0;
    if (!open_stream_file(file_name, mode, flags_and_attributes, "ofile_stream", file_, bytes)) {
        open_ = false;
        state_ = stream_failed;
        return;
    }
    size_ = bytes;
    position_ = keep ? bytes : 0;
    open_ = true;
    state_ = stream_good;
    writer_ = std::make_unique<overlapped_writer>();
}

void ofile_stream::close() {
    if (!open_) return;
    flush();
    if (const std::error_code error = file_.close()) fail("ofile_stream close error : ", error);
    writer_.reset();
    position_ = 0;
    size_ = 0;
    open_ = false;
    staging_.reset();
    staging_capacity_ = 0;
    buffer_.reset();
    buffer_size_ = 0;
    fill_ = 0;
}

bool ofile_stream::flush() {
    flush_buffer();
    bool flushed = collect_write();
    if (open_) {
        if (const std::error_code error = file_.flush()) {
            fail("ofile_stream flush error : ", error);
            flushed = false;
        }
    }
    // Data that an earlier write lost is not on the disk either.
    return flushed && good();
}

uint64_t ofile_stream::size() {
    collect_write();
    return size_;
}

uint64_t ofile_stream::tellp(bool include_buffered) {
    collect_write();
    return position_ + (include_buffered ? fill_ : 0);
}

bool ofile_stream::seekp(int64_t offset, int32_t whence) {
    if (!good()) return false;
    flush_buffer();
    const bool collected = collect_write();
    switch (whence) {
        case 0: position_ = static_cast<uint64_t>(offset); break;
        case 1: position_ += static_cast<uint64_t>(offset); break;
        case 2: position_ = size_ + static_cast<uint64_t>(offset); break;
        default: break;
    }
    return collected;
}

void ofile_stream::seekp(uint64_t position) {
    flush_buffer();
    collect_write();
    // The buffer is written in whole clusters from where it starts: it needs a cluster boundary.
    if (buffer_size_ != 0 && position % cluster_size != 0) set_buffer_size(0);
    position_ = position;
}

void ofile_stream::set_file_size(uint64_t size) {
    if (!open_) return;
    flush();
    if (const std::error_code error = file_.resize(size)) {
        log_error << "Cannot set file size to : " << size;
        state_ = stream_failed;  // the file keeps a wrong length: the caller must learn of it
    }
    size_ = size;
    seekp(uint64_t{0});
}

void ofile_stream::write_file(const void* data, uint64_t count) {
    if (buffer_size_ == 0) {
        raw_write(data, count);
        return;
    }
    if (count > buffer_size_) {
        if (fill_ != 0) flush_buffer();
        raw_write(data, count);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (fill_ + count > buffer_size_) {
        const uint64_t first = buffer_size_ - fill_;
        std::memcpy(buffer_.get() + fill_, bytes, first);
        fill_ = buffer_size_;
        flush_buffer();
        bytes += first;
        count -= first;
    }
    std::memcpy(buffer_.get() + fill_, bytes, count);
    fill_ += count;
}

void ofile_stream::set_buffer_size(uint64_t size) {
    log_debug << "ofile_stream::set_buffer_size : " << size << "\t detected cluster size : " << cluster_size;
    if (size != 0 && size % cluster_size != 0) {
        log_debug << "BUFFERING non CLUSTER_SIZE multiple LIMIT CASE";
        size = round_up_to_cluster(size);
    }
    if (size == buffer_size_) return;
    flush_buffer();  // buffered bytes go out, not away with the buffer
    buffer_.reset();
    buffer_size_ = 0;
    fill_ = 0;
    log_debug << "wofstream buffer allocation : " << size / 1048576 << "MB";
    if (size == 0) return;
    buffer_ = allocate(size);
    if (!buffer_) {
        log_error << "WFSTREAM BUFFER ERROR - not enough memory to allocate : " << size / 1048576
                  << "MB \nBUFFERING Disabled";
        return;
    }
    buffer_size_ = size;
}

void ofile_stream::flush_buffer() {
    if (buffer_size_ == 0 || fill_ == 0) return;
    // A full buffer is whole clusters. A part-filled one goes out with its real length: padded to
    // a cluster, its padding would sit inside the file between it and the next write, or end the
    // file with bytes that were never written.
    const uint64_t count = std::exchange(fill_, 0);
    if (!start_staging(buffer_size_)) return;
    // The buffer itself is written, and the block written last is filled next: copying megabytes
    // into the staging block would cost the writing thread as much as filling the buffer did.
    std::swap(buffer_, staging_);
    staging_capacity_ = staging_.get_deleter().size;
    start_write(count);
}

void ofile_stream::raw_write(const void* data, uint64_t count) {
    if (!start_staging(count)) return;
    std::memcpy(staging_.get(), data, count);
    start_write(count);
}

bool ofile_stream::start_staging(uint64_t count) {
    if (!open_ || !good()) return false;
    collect_write();
    if (!good()) return false;
    if (staging_capacity_ >= count) return true;
    staging_.reset();
    staging_capacity_ = 0;
    staging_ = allocate(count);
    if (!staging_) {
        fail("ofile_stream write error : ", std::make_error_code(std::errc::not_enough_memory));
        return false;
    }
    staging_capacity_ = count;
    return true;
}

void ofile_stream::start_write(uint64_t count) {
    writer_->start(file_, staging_.get(), count, position_);
    write_pending_ = true;
}

bool ofile_stream::collect_write() {
    if (!write_pending_) return true;
    uint64_t written = 0;
    const std::error_code error = writer_->wait(written);
    write_pending_ = false;
    if (error) {
        fail("ofile_stream write error : ", error);
        return false;
    }
    position_ += written;
    size_ = std::max(size_, position_);
    return true;
}

void ofile_stream::fail(const std::string& what, const std::error_code& error) {
    log_error << what << get_error_text(error.value());
    state_ = stream_failed;
}

}  // namespace kelm::system
