#pragma once
// Reading EDID reports line by line in the report tests.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kelm/string_utils.h"
#include "kelm/system/display/edid_report.h"

namespace kelm::test {

// The lines of a report text, without their line breaks (the text ends with one).
inline std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines = string_utils::split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The lines of the whole report of an EDID.
inline std::vector<std::string> report_lines(const system::edid_info& edid) {
    std::ostringstream out;
    system::print_edid(edid, out);
    return text_lines(out.str());
}

// bytes with some of them replaced, as {offset, value} pairs.
inline std::vector<uint8_t> patched(std::vector<uint8_t> bytes,
                                    std::initializer_list<std::pair<size_t, uint8_t>> changes) {
    for (const auto& [offset, value] : changes) bytes.at(offset) = value;
    return bytes;
}

}  // namespace kelm::test
