/*
 * Converts an EDID between raw bytes, hex text and files. Loading looks at a file's first eight
 * bytes to choose between hex text and raw bytes, and both paths end in edid_info::check_header.
 * Saving chooses the form by the file extension and builds the whole content before writing. One
 * stream reader and one stream writer do the text work, and the string and file functions wrap
 * them.
 */
#include "kelm/system/display/edid_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "kelm/platform/shared_file.h"
#include "kelm/string_utils.h"

namespace kelm::system {

namespace {

constexpr size_t signature_size = 8;

// A text dump starts "00 FF FF" (either case).
bool is_text_signature(const std::array<char, signature_size>& start) {
    const std::string text(start.data(), 8);
    // The casts matter: toupper is undefined for a negative char other than EOF.
    return text.compare(0, 3, "00 ") == 0 && std::toupper(static_cast<unsigned char>(text[3])) == 'F' &&
           std::toupper(static_cast<unsigned char>(text[4])) == 'F' && text[5] == ' ' &&
           std::toupper(static_cast<unsigned char>(text[6])) == 'F' &&
           std::toupper(static_cast<unsigned char>(text[7])) == 'F';
}

bool is_binary_signature(const std::array<char, signature_size>& start) {
    static constexpr std::array<unsigned char, signature_size> header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // Where char is signed, a 0xFF byte reads as -1 and would not equal 255 without the cast.
    return std::equal(header.begin(), header.end(), start.begin(),
                      [](unsigned char expected, char got) { return expected == static_cast<unsigned char>(got); });
}

bool is_binary_extension(const std::string& path) {
    const std::string extension = string_utils::to_lower(get_file_extension(path));
    return extension == ".bin" || extension == ".hex";
}

}  // namespace

bool read_edid_bytes(edid_info& edid, std::istream& in) {
    edid.bytes().clear();
    if (in.fail()) return false;
    in >> std::hex;
    // The loop ends alike at the end of input and at a word that is not hex; check_header then
    // judges what was read. "1FF" is stored as FF.
    unsigned long value = 0;
    while (in >> value) edid.bytes().push_back(static_cast<uint8_t>(value & 0xFF));
    return edid.check_header();
}

bool parse_edid_text(edid_info& edid, const std::string& text, char separator) {
    std::string spaced = text;
    if (separator != ' ') std::replace(spaced.begin(), spaced.end(), separator, ' ');
    std::istringstream in(spaced);
    return read_edid_bytes(edid, in);
}

bool write_edid_bytes(const edid_info& edid, std::ostream& out, char separator) {
    if (out.fail()) return false;
    out << std::hex << std::setfill('0');
    for (size_t n = 0; n < edid.size(); ++n) {
        if (n > 0) out << separator;
        // The width lasts for one output only, so it is set after the separator and again for each
        // byte. Without unsigned the byte would print as a character.
        out << std::setw(2) << unsigned{edid.bytes()[n]};
    }
    return out.good();
}

bool edid_info::load_file(const std::string& path) {
    std::array<char, signature_size> start{};
    {
        std::ifstream probe(path, std::ios::binary);
        // A file shorter than eight bytes, or one with neither signature, returns false with the
        // bytes held before untouched.
        if (!probe || !probe.read(start.data(), start.size())) return false;
    }
    if (is_text_signature(start)) {
        std::ifstream text(path);
        return read_edid_bytes(*this, text);
    }
    if (!is_binary_signature(start)) return false;
    std::ifstream raw(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    return check_header();
}

bool edid_info::save_file(const std::string& path) const {
    // Saving nothing would only truncate whatever the file held.
    if (bytes_.empty()) return false;
    std::string content;
    if (is_binary_extension(path))
        content.assign(bytes_.begin(), bytes_.end());
    else if (!to_text(content, ' '))
        return false;
    // Through a temporary beside the file: a failed write leaves the old file whole.
    return !platform::replace_file(path, content);
}

bool edid_info::to_text(std::string& text, char separator) const {
    std::ostringstream out;
    const bool written = write_edid_bytes(*this, out, separator);
    text = out.str();
    return written;
}

}  // namespace kelm::system
