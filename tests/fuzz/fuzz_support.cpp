/*
 * Gives fuzz targets their shared process state: one scratch folder, made on first use, and a log
 * stopped once. The log and the input files both go through scratch_folder(), so whichever needs
 * it first creates it. Failed checks and failed writes end alike, in an abort.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "kelm/log_manager.h"

namespace kelm::fuzz {
namespace {

class scratch_dir {
public:
    scratch_dir() {
        // mkdtemp overwrites the six X's in place, so the string must be writable.
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("kestrix fuzz: cannot make a scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~scratch_dir() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would remove the folder while the other still uses it.
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

void quiet_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The log's own file goes to the scratch folder, not the working folder of the run.
        log_manager::set_log_folder(scratch_folder());
        log_manager::instance().stop();
    });
}

// The explicit size keeps zero bytes: 'a', 0, 'b' gives a string of length 3.
std::string as_text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "kestrix fuzz: %s\n", what);
    // abort runs no static destructors, so the scratch folder and its last input remain.
    std::abort();
}

const std::string& scratch_folder() {
    static const scratch_dir folder;
    return folder.path();
}

std::string write_scratch_file(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = (std::filesystem::path(scratch_folder()) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Stream errors stick, so this one check also covers a failed open, such as a name whose
    // subfolder was not created beforehand.
    require(static_cast<bool>(out.flush()), "cannot write a scratch file");
    return path;
}

}  // namespace kelm::fuzz
