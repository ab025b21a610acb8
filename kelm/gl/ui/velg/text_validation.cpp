/*
 * Checks typed text and reads timecodes. Numbers and timecodes share one character check, which
 * looks at the characters and the number of separators but not at the values. parse_timecode does
 * not run that check: it splits the text into four fields and counts an unreadable one as 0.
 * validation_pattern compiles a regular expression once and then tests whole texts against it;
 * failures are logged and make it refuse the text.
 */
#include "kelm/gl/ui/velg/text_validation.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "kelm/log.h"

// Has to stand before the include: it maps the generic pcre2 names to the 8-bit library, which
// matches the bytes of std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace kelm::velg {
namespace {

// The cast is needed because isdigit is undefined for negative values, which a plain char can
// hold.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The leading character may be one of `first_extra`, later ones one of `separators`; the
// separators may occur at most `max_separators` times in all.
bool is_digit_text(const std::string& text, const std::string& first_extra, const std::string& separators,
                   int max_separators) {
    // Empty text passes, and so does a lone sign; callers that need a value must check for
    // themselves.
    if (text.empty()) return true;
    const auto is_separator = [&separators](char c) { return separators.find(c) != std::string::npos; };
    if (!is_digit(text[0]) && first_extra.find(text[0]) == std::string::npos && !is_separator(text[0]))
        return false;
    if (!std::all_of(text.begin() + 1, text.end(), [&](char c) { return is_digit(c) || is_separator(c); }))
        return false;
    // Counting starts at the first character, so a leading separator uses up the allowance: with
    // one allowed, ".5" passes and ".5,1" does not.
    return std::count_if(text.begin(), text.end(), is_separator) <= max_separators;
}

void log_pattern_error(const std::string& reason) { log_error << "Exception in validate_regex() - " << reason; }

std::string pcre2_message(int error_code) {
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
    // A negative length means that no complete message was written, so the bare number is
    // reported.
    return length < 0 ? "error " + std::to_string(error_code) : std::string(reinterpret_cast<const char*>(buffer));
}

// Stream extraction of a leading integer; anything unreadable or negative counts as 0.
int64_t field_value(const std::string& field) {
    std::istringstream stream(field);
    int64_t value = 0;
    // Empty text and a number too large for 64 bits also fail to extract and give 0. Reading stops
    // at the first character that does not fit, so "12." gives 12.
    if (!(stream >> value) || value < 0) return 0;
    return value;
}

// Hours, minutes, seconds, frames from the text without its sign.
std::vector<std::string> timecode_fields(const std::string& text) {
    // Fields fill from the right, so short text means the small units: "1:30" is 1 second and 30
    // frames, with hours and minutes left empty. Text before a fourth colon from the right is
    // ignored.
    std::vector<std::string> fields(4);
    if (text.find(':') != std::string::npos) {
        size_t end = text.size();
        for (int field = 3; field >= 0; --field) {
            // At end 0, as after the leading colon of ":30", end - 1 would wrap round and the
            // search would find the same colon again.
            const size_t colon = end == 0 ? std::string::npos : text.rfind(':', end - 1);
            const size_t start = colon == std::string::npos ? 0 : colon + 1;
            fields[field] = text.substr(start, end - start);
            if (colon == std::string::npos) break;
            end = colon;
        }
        return fields;
    }
    size_t end = text.size();
    // Without colons the text is cut into pairs from the right: "12345" gives frames 45, seconds
    // 23, minutes 1 and no hours. Whatever remains after three pairs is the hours, however long.
    for (int field = 3; field >= 1 && end > 0; --field) {
        const size_t start = end >= 2 ? end - 2 : 0;
        fields[field] = text.substr(start, end - start);
        end = start;
    }
    fields[0] = text.substr(0, end);
    return fields;
}

}  // namespace

bool is_number_text(const std::string& text) { return is_digit_text(text, "-", ",.", 1); }

bool is_number_pair_text(const std::string& text) {
    const int blanks = count_char(text, ' ');
    if (blanks > 1) return false;
    if (blanks == 0) return is_number_text(text);
    const size_t blank = text.find(' ');
    // Either side may be empty, so "5 " passes while the second number is still to come.
    return is_number_text(text.substr(0, blank)) && is_number_text(text.substr(blank + 1));
}

int count_char(const std::string& text, char character) {
    return static_cast<int>(std::count(text.begin(), text.end(), character));
}

bool is_timecode_text(const std::string& text) { return is_digit_text(text, "+-", ".:", 3); }

// A sign makes the text relative: "+10" adds 10 frames to value and "-10" takes them off, while
// "10" replaces it. Empty text returns false and leaves value untouched.
bool parse_timecode(const std::string& text, time& value) {
    if (text.empty()) return false;
    const char sign = text[0] == '+' || text[0] == '-' ? text[0] : 0;
    const std::vector<std::string> fields = timecode_fields(sign ? text.substr(1) : text);
    time read;
    read.set_timecode(field_value(fields[0]), field_value(fields[1]), field_value(fields[2]),
                      field_value(fields[3]));
    if (sign == '+')
        value += read;
    else if (sign == '-')
        value -= read;
    else
        value = read;
    return true;
}

// An empty pattern accepts every text. One that fails to compile is logged and leaves compiled_
// empty, and accepts then refuses every text.
validation_pattern::validation_pattern(const std::string& pattern) : pattern_(pattern) {
    if (pattern.empty()) return;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // ECMAScript's \u and \x forms, and an unset back reference matching the empty text.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF, &error_code, &error_offset, nullptr);
    if (!code) {
        log_pattern_error(pcre2_message(error_code) + " at offset " + std::to_string(error_offset));
        return;
    }
    compiled_.reset(code, pcre2_code_free);
}

bool validation_pattern::accepts(const std::string& text) const {
    if (pattern_.empty()) return true;
    if (!compiled_) return false;
    // The match data is sized from the pattern's groups and made anew for each call, so the
    // compiled pattern is only read; both helpers are freed on every return path.
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(compiled_.get(), nullptr), pcre2_match_data_free);
    const std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    if (!match || !context) return false;
    // Bounds the backtracking of a costly pattern. Reaching the limit comes back as an error,
    // which is logged below and refuses the text.
    pcre2_set_match_limit(context.get(), match_limit);
    // The whole text: anchored at both ends.
    const int result = pcre2_match(compiled_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   PCRE2_ANCHORED | PCRE2_ENDANCHORED, match.get(), context.get());
    // No match is a plain refusal and stays out of the log; only other negative codes are errors.
    if (result >= 0) return true;
    if (result != PCRE2_ERROR_NOMATCH) log_pattern_error(pcre2_message(result));
    return false;
}

}  // namespace kelm::velg
