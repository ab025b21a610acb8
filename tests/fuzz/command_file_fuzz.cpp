// Command files over arbitrary text: the options that a file of options gives, comments removed,
// each option a piece of one line without blanks at either end.

#include <cstdint>
#include <string>

#include "libs/kestrix/command_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Command files are a few lines long.
constexpr size_t max_file = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_file) return 0;
    kelm::fuzz::quiet_log();
    for (const std::string& option : kestrix::parse_command_file(kelm::fuzz::as_text(data, size)))
        kelm::fuzz::require(option.find_first_of(" \n#") == std::string::npos && option.find("//") == std::string::npos,
                            "an option that holds a blank, a line break or a comment");
    return 0;
}
