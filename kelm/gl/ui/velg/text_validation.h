#pragma once
// The acceptance rules of editable labels: number and number-pair texts, time-code texts, a
// validation pattern, and the time-code reader shared with the time-code slider.

#include <cstdint>
#include <memory>
#include <string>

#include "kelm/timing/time.h"

struct pcre2_real_code_8;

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

// An ECMAScript-style pattern that a whole text must match, compiled once when it is set. A
// pattern that does not compile is logged and then refuses every text, as does a match that
// needs more steps than a text field can wait for.
class validation_pattern {
public:
    validation_pattern() = default;
    explicit validation_pattern(const std::string& pattern);

    const std::string& get_pattern() const { return pattern_; }
    bool is_valid() const { return pattern_.empty() || compiled_ != nullptr; }
    // Always true for the empty pattern.
    bool accepts(const std::string& text) const;
    // Backtracking steps a match may take before it counts as a refusal.
    static constexpr uint32_t match_limit = 1'000'000;

private:
    std::string pattern_;
    std::shared_ptr<pcre2_real_code_8> compiled_;
};

}  // namespace kelm::velg
