/*
 * Stores a command text in the user's private folder and loads it back for an elevated run. The
 * writer gives its caller the full path, which the reader later needs; the two functions share no
 * other state. Both turn the platform layer's results into a plain bool.
 */
#include "kelm/system/admin_command_file.h"

#include "kelm/log.h"
#include "kelm/platform/private_file.h"
#include "kelm/system/process_tools.h"

namespace kelm::system {
namespace {

// Meant for the two distrust faults only: any other value would also come out as "others may write
// it".
const char* distrust_text(platform::private_file_fault fault) {
    return fault == platform::private_file_fault::foreign_owner ? "it belongs to another user"
                                                                : "others may write it";
}

}  // namespace

bool write_admin_command_file(const std::string& name, const std::string& text, std::string& path) {
    // Cleared first and set only after the write succeeded, so a caller never sees an old path
    // after a failure.
    path.clear();
    std::string folder;
    if (const std::error_code error = platform::private_folder(folder)) {
        log_error << "Cannot use the private folder '" << folder << "': " << get_error_text(error.value());
        return false;
    }
    const std::string file = folder + "/" + name;
    if (const std::error_code error = platform::write_private_file(file, text)) {
        log_error << "Cannot write '" << file << "': " << get_error_text(error.value());
        return false;
    }
    path = file;
    return true;
}

bool read_admin_command_file(const std::string& path, std::string& text) {
    std::error_code not_reported;
    const platform::private_file_fault fault = platform::read_private_file(path, text, not_reported);
    if (fault == platform::private_file_fault::none) return true;
    // Other faults stay silent here and only give false.
    const bool distrusted = fault == platform::private_file_fault::foreign_owner ||
                            fault == platform::private_file_fault::writable_by_others;
    if (distrusted) log_error << "Refused the command file " << path << ": " << distrust_text(fault);
    return false;
}

}  // namespace kelm::system
