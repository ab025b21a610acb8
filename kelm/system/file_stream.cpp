/*
 * Opens a stream's file and reads its size, giving the caller either both or a closed handle.
 */
#include "kelm/system/file_stream.h"

#include "kelm/log.h"
#include "kelm/system/process_tools.h"

namespace kelm::system {

bool open_stream_file(const std::string& file_name, platform::file_open_mode mode, uint32_t flags_and_attributes,
                      const char* stream_name, platform::file_handle& file, uint64_t& size) {
    const bool direct = flags_and_attributes & file_flag_no_buffering;
    std::error_code error = platform::file_handle::open(file_name, mode, direct, file);
    if (!error) error = file.size(size);
    if (!error) return true;
    log_warning << stream_name << " : cannot open " << file_name << " : " << get_error_text(error.value());
    // The size query can fail after a successful open, so the handle may still be open here.
    file.close();
    return false;
}

}  // namespace kelm::system
