/*
 * Reads a product name, version, flags and build text out of an installer-style file name, orders
 * and compares such records, and turns them back into file names or JSON. Parsing first checks the
 * naming rule, then splits the text around the version triple and hands the parts to the
 * constructor. The generated names chain: the executable name is built on the base name, which is
 * cut from the installer name. A change to a marker such as "_installer_" or "_lab" therefore has
 * to be made both where names are built and where they are parsed.
 */
#include "kelm/product_version_info.h"

#include <array>
#include <charconv>
#include <optional>
#include <tuple>
#include <vector>

#include "kelm/platform/json.h"
#include "kelm/string_utils.h"

namespace kelm {
namespace {

constexpr std::string_view installer_marker = "_installer";

// Gives 0 when the position is at or past the end, so callers need no bounds check of their own.
size_t digit_run_length(std::string_view text, size_t position) {
    size_t end = position;
    while (end < text.size() && is_digit(text[end])) ++end;
    return end - position;
}

// Length of the three numbers "1_3_5" at the position; 0 when they are not there.
size_t version_numbers_length(std::string_view text, size_t position) {
    // Only the start of the text counts: "1_3_5" and "1_3_5_7" both give 5, while "12_3" gives 0
    // because the third number is absent.
    size_t end = position;
    for (int number = 0; number < 3; ++number) {
        if (number > 0) {
            if (end >= text.size() || text[end] != '_') return 0;
            ++end;
        }
        const size_t digits = digit_run_length(text, end);
        if (digits == 0) return 0;
        end += digits;
    }
    return end - position;
}

// The rule's pattern ".*_v_\d+_\d+_\d+.*" matched against the whole text; "." takes no line
// break.
bool follows_naming_rule(std::string_view text) {
    if (text.find_first_of("\n\r") != std::string_view::npos) return false;
    // The search resumes one character after the last hit because markers can share an underscore:
    // in "_v_v_1_3_5" the hit at 0 has no numbers behind it, but the one at 2 does.
    for (size_t marker = text.find("_v_"); marker != std::string_view::npos; marker = text.find("_v_", marker + 1))
        if (version_numbers_length(text, marker + 3) > 0) return true;
    return false;
}

// The leading decimal digits of a piece; nothing when they do not fit 32 bits.
std::optional<int32_t> leading_number(std::string_view piece) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // 2147483647 is still accepted and 2147483648 gives nothing. A piece without leading digits
    // counts as 0 and is not an error.
    if (error == std::errc::result_out_of_range) return std::nullopt;
    return error == std::errc() ? value : 0;
}

// The build text between a suffix's leading "_" and its last "_lab" or "_show" (the greedy
// group of "^_(.*)_(lab|show)"); empty when the suffix does not have that shape.
std::string build_info_of_suffix(std::string_view suffix) {
    if (suffix.empty() || suffix.front() != '_') return {};
    // Scans backwards so that the last marker wins: "_demo_lab_show.exe" gives "demo_lab". The
    // scan stops at index 1, since the leading "_" cannot also open the marker; a plain "_lab.exe"
    // thus has no build text.
    for (size_t end = suffix.size(); end-- > 1;) {
        const std::string_view rest = suffix.substr(end);
        if (rest.starts_with("_lab") || rest.starts_with("_show")) return std::string(suffix.substr(1, end - 1));
    }
    return {};
}

// The product name in front of the version: cut at the first of these markers that occurs.
std::string_view product_name_of_prefix(std::string_view prefix) {
    // The order matters: the longer markers come before those they contain. With "_installer_"
    // tried first, "kelm_beta_installer_v_" would yield "kelm_beta" instead of "kelm".
    for (const std::string_view marker : {"_beta_installer_", "_installer_", "_beta_v_", "_v_"}) {
        const size_t found = prefix.find(marker);
        if (found != std::string_view::npos) return prefix.substr(0, found);
    }
    return prefix;
}

// The 8-bit code page is UTF-8; a byte that cannot start or continue a character becomes
// U+FFFD, so that every text handed to the JSON writer is valid UTF-8.
std::string ansi_to_utf8(std::string_view text) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](size_t at) { return at < text.size() ? static_cast<uint8_t>(text[at]) : 0; };
        const uint8_t lead = byte(i);
        size_t length = 0;
        // Only the second byte has a range that depends on the lead byte; later ones always run
        // from 0x80 to 0xBF. A lead byte outside the branches below (0x80 to 0xC1, or above 0xF4)
        // keeps length 0 and is invalid.
        uint8_t second_low = 0x80;
        uint8_t second_high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) second_low = 0xA0;   // no overlong forms
            if (lead == 0xED) second_high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) second_low = 0x90;
            if (lead == 0xF4) second_high = 0x8F;  // nothing above U+10FFFF
        }
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const uint8_t low = k == 1 ? second_low : 0x80;
            const uint8_t high = k == 1 ? second_high : 0xBF;
            valid = byte(i + k) >= low && byte(i + k) <= high;
        }
        if (valid) {
            result.append(text.substr(i, length));
            i += length;
        } else {
            result.append(replacement);
            // Only one byte is skipped, so a valid character right after a broken one survives. A
            // three-byte character cut off after two bytes becomes two replacement characters.
            ++i;
        }
    }
    return result;
}

// A member is written onto an object; whatever else the caller passed is replaced.
nlohmann::json& as_object(nlohmann::json& value) {
    if (!value.is_object()) value = nlohmann::json::object();
    return value;
}

}  // namespace

void version_number::from_json(const nlohmann::json& value) {
    major = get_value_i32("major", value);
    minor = get_value_i32("minor", value);
    build = get_value_i32("build", value);
}

void version_number::to_json(nlohmann::json& value) const {
    as_object(value);
    value["major"] = major;
    value["minor"] = minor;
    value["build"] = build;
}

bool version_number::operator==(const version_number& other) const {
    return major == other.major && minor == other.minor && build == other.build;
}

std::strong_ordering version_number::operator<=>(const version_number& other) const {
    // Compares numerically, field by field, so 1_10_0 comes after 1_9_5, which a text comparison
    // would reverse.
    return std::tie(major, minor, build) <=> std::tie(other.major, other.minor, other.build);
}

// The name is lower-cased here, so records built this way, parsed ones included, match whatever
// the case of the name they came from.
product_version_info::product_version_info(std::string_view product_name, const version_number& version,
                                           int32_t flags, const timing::date_time& build_date,
                                           std::string build_info)
    : product_name_(string_utils::to_lower(product_name)),
      flags_(flags),
      version_(version),
      build_date_(build_date),
      build_info_(std::move(build_info)) {}

// Compares the whole flags value, whereas the ordering looks only at the M bit and the lab state.
// Two records can thus be unequal with neither less than the other.
bool product_version_info::operator==(const product_version_info& other) const {
    return product_name_ == other.product_name_ && flags_ == other.flags_ && build_date_ == other.build_date_ &&
           version_ == other.version_ && build_info_ == other.build_info_;
}

bool product_version_info::operator<(const product_version_info& other) const {
    // std::string compares bytes as unsigned values.
    if (product_name_ != other.product_name_) return product_name_ < other.product_name_;
    if (version_ != other.version_) return version_ < other.version_;
    // Dates that differ only in the day of the week are neither less nor greater.
    if (!(build_date_ == other.build_date_)) return build_date_ < other.build_date_;
    const int32_t m_bit = flags_ & product_flag_m;
    const int32_t other_m_bit = other.flags_ & product_flag_m;
    if (m_bit != other_m_bit) return m_bit < other_m_bit;
    // With all else equal up to here, a record that is not lab sorts before a lab one.
    if (is_lab() != other.is_lab()) return !is_lab();
    return build_info_ < other.build_info_;
}

bool product_version_info::is_same_product(const product_version_info& other) const {
    if (product_name_ != other.product_name_ || is_lab() != other.is_lab()) return false;
    // An odd minor number on either side ties the product to its major version: 1_3_5 and 2_4_0
    // are different products, while 1_2_0 and 2_4_0 are the same one.
    const bool either_odd = version_.minor % 2 != 0 || other.version_.minor % 2 != 0;
    return !either_odd || version_.major == other.version_.major;
}

bool product_version_info::is_newer_than(const product_version_info& other) const {
    // Records of different products are never newer than each other, in either direction.
    return is_same_product(other) && other < *this;
}

bool product_version_info::has_version() const {
    return version_.major != 0 || version_.minor != 0 || version_.build != 0;
}

std::string product_version_info::get_installer_name() const {
    std::string name = product_name_;
    // An even minor number marks a beta: "kelm" at 1_2_5 starts "kelm_beta_installer_v_1_2_5", at
    // 1_3_5 "kelm_installer_v_1_3_5".
    if (version_.minor % 2 == 0) name += "_beta";
    name += "_installer_v_" + std::to_string(version_.major) + "_" + std::to_string(version_.minor) + "_" +
            std::to_string(version_.build);
    if (flags_ & product_flag_m) name += "M";
    if (!build_info_.empty()) name += "_" + build_info_;
    name += is_lab() ? "_lab" : "_show";
    return name + ".exe";
}

std::string product_version_info::get_base_name() const {
    std::string name = get_file_name(get_installer_name(), false);
    const size_t marker = name.find(installer_marker);
    // Removes only the first occurrence and keeps the "_" after it, so "kelm_beta_installer_v_"
    // becomes "kelm_beta_v_", a form that the parser's marker list also knows.
    if (marker != std::string::npos) name.erase(marker, installer_marker.size());
    return name;
}

std::string product_version_info::get_executable_path() const {
    return get_base_name() + "_x64.exe";
}

// On false the record keeps its former contents, as it is assigned only after every check has
// passed. On success all of it is replaced, including the build date, which a file name does not
// carry.
bool product_version_info::parse_file_name(std::string_view text) {
    if (!follows_naming_rule(text)) return false;

    // The scan below has no end test: it relies on the naming rule having proved that a triple
    // exists. It takes the leftmost triple in the text.
    size_t start = 0;
    size_t length = 0;
    while ((length = version_numbers_length(text, start)) == 0) ++start;
    const bool m_bit = start + length < text.size() && text[start + length] == 'M';
    const std::string_view version_text = text.substr(start, length);
    const std::string_view prefix = text.substr(0, start);
    // The M is skipped so that the suffix begins with the "_" that the build text needs.
    // "Kelm_v_1_3_5M_demo_show.exe" splits into prefix "Kelm_v_", version "1_3_5" and suffix
    // "_demo_show.exe", giving the name "kelm" and build text "demo".
    const std::string_view suffix = text.substr(start + length + (m_bit ? 1 : 0));

    const std::vector<std::string> pieces = string_utils::split(version_text, '_');
    const std::optional<int32_t> major = leading_number(pieces[0]);
    const std::optional<int32_t> minor = leading_number(pieces[1]);
    const std::optional<int32_t> build = leading_number(pieces[2]);
    // A number too large for the record is no version of the naming rule.
    if (!major || !minor || !build) return false;

    const bool lab = suffix.find("_lab") != std::string_view::npos;
    const int32_t flags = (m_bit ? product_flag_m : 0) | (lab ? product_flag_lab : 0);
    *this = product_version_info(product_name_of_prefix(prefix), version_number(*major, *minor, *build), flags,
                                 timing::date_time(), build_info_of_suffix(suffix));
    return true;
}

void product_version_info::from_json(const nlohmann::json& value) {
    // JSON text is UTF-8, which is already the 8-bit code page.
    product_name_ = get_value_text("product_name", value);
    flags_ = get_value_i32("flags", value);
    version_ = get_value_version_number("version", value);
    // These two members are optional because to_json leaves them out when they are default or
    // empty. When one is absent, the record's current value stays, so reading into a used record
    // does not reset it.
    if (value.is_object() && value.contains("build_date")) build_date_ = get_value_date_time("build_date", value);
    if (value.is_object() && value.contains("build_info")) build_info_ = get_value_text("build_info", value);
}

void product_version_info::to_json(nlohmann::json& value) const {
    as_object(value);
    value["product_name"] = ansi_to_utf8(product_name_);
    value["flags"] = flags_;
    // Indexing adds a null member when there is none, which version_number::to_json then turns
    // into an object.
    version_.to_json(value["version"]);
    // A default date is not written, but a "build_date" already present in the caller's object is
    // not removed either.
    if (!(build_date_ == timing::date_time::get_default())) build_date_.to_json(value["build_date"]);
    if (!build_info_.empty()) value["build_info"] = ansi_to_utf8(build_info_);
}

}  // namespace kelm
