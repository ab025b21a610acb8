#pragma once
// Small stateless helpers over 8-bit text: formatting, splitting, trimming, case folding, the
// natural (number-aware) order, wide-text conversion, path pieces, numbered unique names and the
// IPv4 text check.
//
// Paths: "/" and "\" both count as separators when a path is taken apart; a joined path uses
// "/". The 8-bit text is UTF-8. Nothing here touches the file system.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelm {

// "0" to "9" alone, whatever the locale.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// printf-style formatting of any length.
std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Wide text to UTF-8; a character that has no UTF-8 form becomes "?".
std::string wide_to_narrow(std::wstring_view wide);

// folder + "/" + name + extension, without doubled separators; name + extension when the
// folder is empty. The extension is appended as given (with its dot, or empty).
std::string join_path(std::string_view folder, std::string_view name, std::string_view extension);

// Copy without trailing "/" and "\" ("C:/" gives "C:", "///" gives "").
std::string remove_trailing_slashes(std::string_view path);

// From the last "." of the file name to the end, dot included; "" when the name has none.
std::string get_file_extension(std::string_view path);

// The part after the last separator, the whole path when it has none; without its extension
// when with_extension is false.
std::string get_file_name(std::string_view path, bool with_extension = true);

// Index of the last "/" or "\", -1 when there is none.
int64_t find_last_path_separator(std::string_view path);

// The path before its last separator, trailing separators ignored. False, and parent left as it
// was, for an empty path, a path without separator, or one whose parent would be empty or a bare
// separator or drive ("C:/" and "a/b" give false, "C:/dir" gives "C:").
bool get_parent_directory(std::string_view path, std::string& parent);

// The first of base, "base (2)", "base (3)", ... for which is_taken returns false; is_taken is
// called once per candidate, in that order.
std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& is_taken);

// Four dot-separated decimal parts of 0 to 255 (leading zeros accepted); "0.0.0.0" is refused.
bool is_valid_ipv4(std::string_view text);

namespace string_utils {

// Pieces between delimiters; the last piece is always there, even empty ("a,b," gives "a", "b",
// ""). With keep_delimiter each piece but the last ends with its delimiter.
std::vector<std::string> split(std::string_view text, char delimiter, bool keep_delimiter = false);
// The same, appended to pieces.
void split_into(std::string_view text, char delimiter, std::vector<std::string>& pieces,
                bool keep_delimiter = false);
// The numbers in decimal with the separator between them ("0,2"); empty for no numbers.
std::string join_numbers(const std::vector<uint32_t>& numbers, char separator = ',');

// The texts with the separator between two of them; empty for none.
std::string join(const std::vector<std::string>& texts, std::string_view separator);
// Pieces between occurrences of a non-empty separator (an empty piece where the text starts with
// it or two meet), then the rest after the last one only when it is not empty: "a @ b" and
// "a @ b @ " both give "a", "b".
std::vector<std::string> split_at(std::string_view text, std::string_view separator);

inline constexpr std::string_view white_space = " \n\r\t\f\v";

// Copy without leading and trailing characters of set.
std::string trim(std::string_view text, std::string_view set = white_space);

// Copy with "A" to "Z" lowered; other bytes unchanged.
std::string to_lower(std::string_view text);

// Negative, zero or positive: case-insensitive, with digit runs compared by value ("a2" before
// "a10", "file007" equal to "file7").
int natural_compare(std::string_view a, std::string_view b);
bool natural_less(std::string_view a, std::string_view b);

// The text before the last "." of the file name; the whole text when the name has none.
std::string remove_extension(std::string_view path);

// Wide text to the 8-bit text of a code page; every code page is UTF-8 here.
std::string to_narrow(std::wstring_view wide, uint32_t code_page);

}  // namespace string_utils
}  // namespace kelm
