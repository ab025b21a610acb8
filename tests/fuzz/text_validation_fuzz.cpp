// The acceptance checks of editable labels over any typed or pasted text, and a validation
// pattern over any text: nothing throws, the checks agree with each other, and a time code reads.
// Input: a byte choosing the pattern (one of a few the program sets, or the bytes up to the first
// line feed), then the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kelm/gl/ui/velg/text_validation.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::velg;
    kelm::fuzz::quiet_log();
    if (size < 1) return 0;
    static const char* const fixed_patterns[] = {"[0-9]+", "([A-Za-z_][A-Za-z0-9_]*)?", "(\\d{1,3}\\.){3}\\d{1,3}",
                                                 "[^/\\\\]*"};
    std::string text = kelm::fuzz::as_text(data + 1, size - 1);
    std::string pattern;
    if (data[0] < 4) {
        pattern = fixed_patterns[data[0]];
    } else {
        const size_t line_end = text.find('\n');
        pattern = text.substr(0, line_end);
        text = line_end == std::string::npos ? std::string() : text.substr(line_end + 1);
    }
    const validation_pattern compiled(pattern);
    const bool accepted = compiled.accepts(text);
    kelm::fuzz::require(compiled.is_valid() || !accepted, "a broken pattern accepts nothing");
    kelm::fuzz::require(!pattern.empty() || accepted, "the empty pattern accepts everything");

    const bool number = is_number_text(text);
    if (count_char(text, ' ') == 0)
        kelm::fuzz::require(is_number_pair_text(text) == number, "a pair without a blank is one number");
    // Every number without a comma is also a time code (a point counts as a separator there).
    if (number && text.find(',') == std::string::npos)
        kelm::fuzz::require(is_timecode_text(text), "a number without a comma is a time code");
    kelm::time value;
    kelm::fuzz::require(parse_timecode(text, value) == !text.empty(), "every non-empty text reads as a time code");
    return 0;
}
