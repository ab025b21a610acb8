#pragma once
// The acceptance rules of editable labels: number and number-pair texts, time-code texts, a
// validation pattern, and the time-code reader shared with the time-code slider.

#include <memory>
#include <regex>
#include <string>

#include "kelm/timing/time.h"

namespace kelm::velg {

// True for an empty text; else digits with at most one decimal point or comma, an optional
// leading minus.
bool is_number_text(const std::string& text);
// At most one blank; each side a number text (either may be empty).
bool is_number_pair_text(const std::string& text);
int count_char(const std::string& text, char character);
// A leading digit, sign, point or colon, then digits, points and colons, with at most three
// points and colons in all.
bool is_timecode_text(const std::string& text);

// Reads "[+|-]HH:MM:SS:FF" (fields from the right, missing ones 0) or, without colons, digit
// pairs from the right. A sign adds to or subtracts from `value`; without one the text replaces
// it. False for an empty text, which leaves `value` as it was.
bool parse_timecode(const std::string& text, time& value);

// An ECMAScript pattern that a whole text must match, compiled once when it is set. The
// patterns come from the program, but a bad one must not take the toolkit down: it is logged
// and then refuses every text.
class validation_pattern {
public:
    validation_pattern() = default;
    explicit validation_pattern(const std::string& pattern);

    const std::string& get_pattern() const { return pattern_; }
    bool is_valid() const { return pattern_.empty() || compiled_ != nullptr; }
    // Always true for the empty pattern. The library matches by recursion, one level per
    // character: a longer text (a paste) is refused rather than let overflow the stack.
    bool accepts(const std::string& text) const;
    static constexpr size_t max_matched_length = 1024;

private:
    std::string pattern_;
    std::shared_ptr<const std::regex> compiled_;
};

}  // namespace kelm::velg
