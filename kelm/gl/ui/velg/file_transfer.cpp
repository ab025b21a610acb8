#include "kelm/gl/ui/velg/file_transfer.h"

#include <filesystem>

#include "kelm/system/file_operations.h"

namespace kelm::velg::file_transfer {
namespace {

namespace fs = std::filesystem;

bool is_inside(const std::string& path, const std::string& folder) {
    std::error_code error;
    const std::string inner = fs::weakly_canonical(path, error).string();
    const std::string outer = fs::weakly_canonical(folder, error).string();
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

}  // namespace

bool move(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(source, error);
    if (!fs::exists(status)) return false;
    const bool folder = fs::is_directory(status);
    // Its copy would be deleted with it.
    if (folder && is_inside(destination, source)) return false;
    fs::rename(source, destination, error);
    if (!error) return true;
    if (!folder) return system::move_file(source, destination);
    const bool existed = system::directory_exists(destination);
    if (system::copy_directory(source, destination)) return system::delete_directory(source, true);
    // A half-made new folder goes; a merged one keeps what it had, and the source stays whole.
    if (!existed) system::delete_directory(destination, true);
    return false;
}

bool is_acceptable_name(const std::string& name, bool multiple_paths) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return !(multiple_paths && name.find('|') != std::string::npos);
}

}  // namespace kelm::velg::file_transfer
