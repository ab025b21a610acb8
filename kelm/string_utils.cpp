/*
 * Formats, converts, splits, joins and orders text, and takes file paths apart without touching
 * the file system. Reading and removing an extension both go through find_extension_dot, so the
 * two agree on where it starts. natural_compare walks two texts in step and hands digit runs to
 * compare_digit_runs, which moves the caller's indices. Nothing here keeps state between calls.
 */
#include "kelm/string_utils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "kelm/log.h"

namespace kelm {
namespace {

constexpr std::string_view path_separators = "/\\";

// Only "A" to "Z" change, as the default "C" locale does; the result keeps the signed byte value.
int lower(char c) {
    // The cast gives the same order on platforms where plain char is unsigned.
    const auto byte = static_cast<signed char>(c);
    return (c >= 'A' && c <= 'Z') ? byte + ('a' - 'A') : byte;
}

// Index of the dot that starts the file name's extension, npos when the name has none.
size_t find_extension_dot(std::string_view path) {
    // A name that starts with its only dot is all extension: ".profile" has the extension
    // ".profile" and nothing is left once it is removed.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos) return dot;
    const size_t separator = path.find_last_of(path_separators);
    // A dot in a folder name ("./logs/log", "a.d/file") is not an extension.
    return (separator != std::string_view::npos && separator > dot) ? std::string_view::npos : dot;
}

// Compares the digit runs starting at a[i] and b[j] by value, of any length (leading zeros do not
// count), and leaves i and j at the last digit of their runs.
int compare_digit_runs(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    // Returns the run without its leading zeros but keeps the last digit, so "000" becomes "0" and
    // not an empty text. The index stops at the run's last digit because the loop in
    // natural_compare steps past it.
    auto run = [](std::string_view text, size_t& at) {
        size_t end = at;
        while (end < text.size() && is_digit(text[end])) ++end;
        size_t first = at;
        while (first + 1 < end && text[first] == '0') ++first;
        at = end - 1;
        return text.substr(first, end - first);
    };
    const std::string_view x = run(a, i);
    const std::string_view y = run(b, j);
    // With the zeros gone, the longer run is the larger number, and runs of equal length order as
    // text. "007" against "12" compares "7" with "12": one digit against two, so -1.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The lead byte carries the top bits and each following byte six more. 0x20AC takes the three-byte
// branch and gives E2 82 AC. The caller must pass a value that is_unicode_scalar accepts;
// surrogates are not caught here.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool is_unicode_scalar(uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

}  // namespace

std::string string_format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list second_args;
    // The first vsnprintf uses args up, so the second pass for long texts needs its own copy. Both
    // lists must be ended on either way out.
    va_copy(second_args, args);

    char buffer[128] = {};
    // vsnprintf returns the length the whole text needs, even when it was cut to fit. An error is
    // clamped to -1 and leaves by the short path below.
    const int length = std::max(-1, vsnprintf(buffer, sizeof(buffer), format, args));
    va_end(args);
    // The terminator needs a byte too: a length of 127 fits the 128 bytes, while 128 goes on to a
    // vector of 129.
    if (length < static_cast<int>(sizeof(buffer))) {
        va_end(second_args);
        return buffer;
    }

    const size_t req_size = static_cast<size_t>(length) + 1;
    std::vector<char> text(req_size, '\0');
    const size_t req_size2 = static_cast<size_t>(std::max(0, vsnprintf(text.data(), req_size, format, second_args))) + 1;
    va_end(second_args);
    KELM_ASSERT(req_size2 <= req_size);
    return text.data();
}

std::string wide_to_narrow(std::wstring_view wide) {
    std::string narrow;
    narrow.reserve(wide.size());
    for (wchar_t c : wide) {
        const auto code = static_cast<uint32_t>(c);
        // Each wchar_t is taken as one whole code point, so a lone surrogate or a value above
        // 0x10FFFF becomes a single "?".
        if (is_unicode_scalar(code)) append_utf8(narrow, code);
        else narrow += '?';
    }
    return narrow;
}

std::string join_path(std::string_view folder, std::string_view name, std::string_view extension) {
    std::string path;
    // An empty folder adds no "/", which would turn a relative name into one at the root. Folder
    // "/" is trimmed to nothing and gets its slash back, so "/" and "log" give "/log".
    if (!folder.empty()) path = remove_trailing_slashes(folder) + "/";
    path.append(name);
    path.append(extension);
    return path;
}

std::string remove_trailing_slashes(std::string_view path) {
    const size_t last = path.find_last_not_of(path_separators);
    // A path made only of separators becomes empty, "/" included.
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string get_file_extension(std::string_view path) {
    const size_t dot = find_extension_dot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string get_file_name(std::string_view path, bool with_extension) {
    const std::string rest = with_extension ? std::string(path) : string_utils::remove_extension(path);
    // Without a separator the index is -1, and adding 1 makes the name start at 0. "logs/a.txt"
    // without extension is first cut to "logs/a", then to "a".
    return rest.substr(static_cast<size_t>(find_last_path_separator(rest) + 1));
}

int64_t find_last_path_separator(std::string_view path) {
    const size_t at = path.find_last_of(path_separators);
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

bool get_parent_directory(std::string_view path, std::string& parent) {
    if (path.empty()) return false;
    // Trailing separators go first, or "/usr/lib/" would give "/usr/lib" as its own parent instead
    // of "/usr". On false, parent is left as it was.
    const std::string trimmed = remove_trailing_slashes(path);
    const int64_t at = find_last_path_separator(trimmed);
    // Index 0 or 1 would leave "" or a bare separator or drive ("/", "C:").
    if (at < 2) return false;
    parent = trimmed.substr(0, static_cast<size_t>(at));
    return true;
}

std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& is_taken) {
    std::string candidate = base;
    // Numbering starts at 2 because the bare base counts as the first: with "log" taken, "log (2)"
    // is tried next. The loop ends only when is_taken says no.
    for (uint64_t number = 2; is_taken(candidate); ++number)
        candidate = base + " (" + std::to_string(number) + ")";
    return candidate;
}

bool is_valid_ipv4(std::string_view text) {
    if (text.empty() || text == "0.0.0.0") return false;
    const std::vector<std::string> parts = string_utils::split(text, '.');
    if (parts.size() != 4) return false;
    for (const std::string& part : parts) {
        // split keeps empty pieces, so "1.2.3." does have four parts and is refused here for the
        // last one.
        if (part.empty() || !std::all_of(part.begin(), part.end(), is_digit)) return false;
        int value = 0;
        for (char c : part) {
            value = value * 10 + (c - '0');
            // Checking after each digit keeps value at 2559 or less, so a long run of digits
            // cannot overflow the int.
            if (value > 255) return false;
        }
    }
    return true;
}

namespace string_utils {

std::vector<std::string> split(std::string_view text, char delimiter, bool keep_delimiter) {
    std::vector<std::string> pieces;
    split_into(text, delimiter, pieces, keep_delimiter);
    return pieces;
}

std::string join_numbers(const std::vector<uint32_t>& numbers, char separator) {
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i) text += separator;
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::string join(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) text += separator;
        text += texts[i];
    }
    return text;
}

std::vector<std::string> split_at(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    // An empty separator is found at every position without moving from forward, so the loop below
    // would not end.
    if (separator.empty()) return {std::string(text)};
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, from)) {
        pieces.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    // Nothing is added for an empty rest: "a, b, " split at ", " gives two pieces and an empty
    // text none, unlike split, which keeps the empty last piece.
    if (from < text.size()) pieces.emplace_back(text.substr(from));
    return pieces;
}

// Appends to pieces without clearing it. The text after the last delimiter is added even when
// empty, so n delimiters give n + 1 pieces. With keep_delimiter, "a;b" gives "a;" and "b".
void split_into(std::string_view text, char delimiter, std::vector<std::string>& pieces, bool keep_delimiter) {
    std::string piece;
    for (char c : text) {
        if (c != delimiter) {
            piece += c;
            continue;
        }
        if (keep_delimiter) piece += c;
        pieces.push_back(std::move(piece));
        // A moved-from string has no specified content, so it is cleared before the next piece is
        // built.
        piece.clear();
    }
    pieces.push_back(std::move(piece));
}

std::string trim(std::string_view text, std::string_view set) {
    const size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    // first was found, so the search from the end finds a character as well: "  ab " has first 2
    // and last 3, which makes a length of 2.
    return std::string(text.substr(first, text.find_last_not_of(set) - first + 1));
}

std::string to_lower(std::string_view text) {
    std::string lowered(text);
    // Bytes outside "A" to "Z" stay as they are, so UTF-8 sequences survive.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return lowered;
}

// Bytes compare as signed values, so a non-ASCII byte sorts before every ASCII one.
int natural_compare(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    for (;; ++i, ++j) {
        // A text that ends first sorts first, so a prefix comes before the longer text.
        if (i >= a.size()) return j >= b.size() ? 0 : -1;
        if (j >= b.size()) return 1;
        const char x = a[i];
        const char y = b[j];
        // A digit against a non-digit is decided by the bytes alone; runs are compared only where
        // both texts have a digit.
        if (is_digit(x) != is_digit(y)) return static_cast<signed char>(x) - static_cast<signed char>(y);
        if (is_digit(x)) {
            // Runs are compared by value however long they are (a 32-bit sum would wrap).
            if (const int order = compare_digit_runs(a, i, b, j); order != 0) return order;
        } else if (x != y) {
            // Letters that differ only in case count as equal, as do "02" and "2". A result of 0
            // therefore doesn't mean identical texts, and a set ordered by natural_less keeps just
            // one of such a pair.
            if (const int difference = lower(x) - lower(y); difference != 0) return difference;
        }
    }
}

bool natural_less(std::string_view a, std::string_view b) { return natural_compare(a, b) < 0; }

std::string remove_extension(std::string_view path) {
    return std::string(path.substr(0, find_extension_dot(path)));
}

// The code page is ignored; the result is UTF-8 whatever the caller passes.
std::string to_narrow(std::wstring_view wide, uint32_t /*code_page*/) { return wide_to_narrow(wide); }

}  // namespace string_utils
}  // namespace kelm
