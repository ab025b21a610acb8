#pragma once
// What the framework's file streams (ifile_stream.h, ofile_stream.h) share.

#include <cstdint>
#include <string>

#include "kelm/platform/file_io.h"

namespace kelm::system {

// File flags of the streams' open calls (the values of the file-creation call they come from).
inline constexpr uint32_t file_flag_overlapped = 0x40000000;   // transfers overlap the caller's work
inline constexpr uint32_t file_flag_no_buffering = 0x20000000;  // bypass the system's cache

// Open-mode bits.
inline constexpr uint32_t open_mode_threaded = 0x20;  // input with file_flag_overlapped: reader threads
inline constexpr uint32_t open_mode_keep = 0x10;      // output: keep the content and continue at its end

// Stream states.
inline constexpr int32_t stream_good = 0;
inline constexpr int32_t stream_end_of_file = 1;
inline constexpr int32_t stream_failed = 2;  // the file could not be opened, or a write failed

// The unit of the write-behind buffer: it is always written out in whole clusters.
inline constexpr int32_t cluster_size = 4096;

// A threaded read gives each reader thread a piece of this size.
inline constexpr uint64_t reader_piece_size = 16777216;

// Opens the file of a stream and reads its size; a failure is logged at WARNING under the
// stream's name and leaves the handle closed.
bool open_stream_file(const std::string& file_name, platform::file_open_mode mode, uint32_t flags_and_attributes,
                      const char* stream_name, platform::file_handle& file, uint64_t& size);

}  // namespace kelm::system
