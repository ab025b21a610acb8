// What peers send about the target, over arbitrary bytes: the start options of command 10 and
// the project name of command 19. Reading must end without a crash; start options read back from
// their own text must be the same, and a cleaned project name keeps its length and loses every
// character of the list.

#include <cstdint>
#include <string>
#include <string_view>

#include "kelm/socket/agent/target_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Far beyond any real value; keeps each run short.
constexpr size_t max_value = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_value) return 0;
    kelm::fuzz::quiet_log();
    const std::string text = kelm::fuzz::as_text(data, size);

    const kelm::socket::start_options options = kelm::socket::read_start_options(text);
    kelm::fuzz::require(kelm::socket::read_start_options(kelm::socket::write_start_options(options)) == options,
                        "start options that do not read back as written");

    const std::string project = kelm::socket::sanitize_project_name(text);
    kelm::fuzz::require(project.size() == text.size(), "a cleaned project name of another length");
    kelm::fuzz::require(project.find_first_of(std::string_view("!@#$%^&*?<>:;'`\t\n\r")) == std::string::npos,
                        "a cleaned project name that keeps a listed character");
    return 0;
}
