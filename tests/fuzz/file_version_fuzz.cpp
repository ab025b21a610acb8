// Version texts of program files over arbitrary bytes, as a downloaded installer brings them: a
// Windows version resource inside a PE file, or our note inside an ELF file. Nothing may be read
// outside the file, whatever its headers claim.

#include <cstdint>
#include <string>

#include "kelm/system/file_version.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The headers and tables that are read are small; larger files only slow the runs.
constexpr size_t max_file = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_file) return 0;
    kelm::fuzz::quiet_log();
    const std::string path = kelm::fuzz::write_scratch_file("program.exe", data, size);
    for (const char* key : {"CompanyName", "FileDescription", "LegalCopyright", "ProductVersion"})
        kelm::system::get_file_version_string(path, key);
    return 0;
}
