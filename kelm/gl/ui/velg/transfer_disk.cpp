#include "kelm/gl/ui/velg/transfer_disk.h"

#include <atomic>
#include <filesystem>

#include "kelm/platform/host.h"
#include "kelm/system/file_operations.h"

namespace kelm::velg {
namespace {

namespace fs = std::filesystem;

transfer_disk*& installed() {
    static transfer_disk* disk = nullptr;
    return disk;
}

}  // namespace

bool transfer_disk::copy_file(const std::string& source, const std::string& destination) {
    return system::copy_file(source, destination);
}

bool transfer_disk::copy_link(const std::string& source, const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const fs::path target = fs::read_symlink(source, error);
    if (error) return false;
    // Made under a hidden name and renamed over, so that a replaced entry is never missing.
    // A backslash is part of a name here, not a separator.
    const fs::path place(destination);
    const fs::path temporary = place.parent_path() / ("." + place.filename().string() + ".partial-link-" +
                                                      std::to_string(platform::process_id()) + "-" +
                                                      std::to_string(counter++));
    fs::create_symlink(target, temporary, error);
    if (error) return false;
    fs::rename(temporary, destination, error);
    if (!error) return true;
    fs::remove(temporary, error);
    return false;
}

bool transfer_disk::make_folder(const std::string& path) {
    std::error_code error;
    return fs::create_directory(path, error) && !error;
}

bool transfer_disk::remove(const std::string& path) {
    std::error_code error;
    return fs::remove(path, error) && !error;
}

std::error_code transfer_disk::rename(const std::string& source, const std::string& destination) {
    std::error_code error;
    fs::rename(source, destination, error);
    return error;
}

transfer_disk& transfer_disk::current() {
    static transfer_disk real;
    return installed() ? *installed() : real;
}

void transfer_disk::install(transfer_disk* disk) { installed() = disk; }

}  // namespace kelm::velg
