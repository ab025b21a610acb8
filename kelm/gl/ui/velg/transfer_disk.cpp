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

// A hidden name beside the destination that no listing shows and no other step takes. A
// backslash is part of a name here, not a separator.
fs::path hidden_beside(const std::string& destination, const std::string& kind) {
    static std::atomic<unsigned> counter{0};
    const fs::path place(destination);
    return place.parent_path() / ("." + std::to_string(platform::process_id()) + "-" + std::to_string(counter++) +
                                  ".partial-" + kind);
}

// Made under a hidden name, then renamed over the destination, so that a replaced entry is
// never missing.
template <typename make>
bool make_and_rename(const std::string& destination, const std::string& kind, make made) {
    const fs::path temporary = hidden_beside(destination, kind);
    std::error_code error;
    if (made(temporary.string())) {
        fs::rename(temporary, destination, error);
        if (!error) return true;
    }
    fs::remove(temporary, error);
    return false;
}

}  // namespace

bool transfer_disk::copy_file(const std::string& source, const std::string& destination) {
    // system::copy_file reads a backslash as a separator, as in Windows paths, and would make a
    // folder of the name's first part: such a name is copied under a plain one and renamed.
    if (fs::path(destination).filename().string().find('\\') == std::string::npos)
        return system::copy_file(source, destination);
    return make_and_rename(destination, "copy",
                           [&source](const std::string& plain) { return system::copy_file(source, plain); });
}

bool transfer_disk::copy_link(const std::string& source, const std::string& destination) {
    std::error_code error;
    const fs::path target = fs::read_symlink(source, error);
    if (error) return false;
    return make_and_rename(destination, "link", [&target](const std::string& temporary) {
        std::error_code failed;
        fs::create_symlink(target, temporary, failed);
        return !failed;
    });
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
