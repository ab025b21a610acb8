#pragma once
// Whole files and tagged elements as text, for the tests and the fuzz targets alike.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelm::test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// One element of the tagged text form: the tag, the value, the closing tag, each on its line.
inline std::string element(const std::string& tag, const std::string& value) {
    return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

inline void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The permission bits of the entry at the path; a link's own, not its target's.
inline std::filesystem::perms permissions_of(const std::string& path) {
    return std::filesystem::symlink_status(path).permissions() & std::filesystem::perms::mask;
}

}  // namespace kelm::test
