#include "tests/harness/process_figures.h"

#include <sstream>
#include <vector>

#include "tests/support/test_files.h"

namespace kelm::test {
namespace {

// From the third field on (the state), in order; none for a process that has gone.
std::vector<std::string> fields_after_name(const std::string& stat_path) {
    const std::string stat = read_file(stat_path);
    const size_t name_end = stat.rfind(')');
    std::vector<std::string> fields;
    if (name_end == std::string::npos || name_end + 2 > stat.size()) return fields;
    std::istringstream stream(stat.substr(name_end + 2));
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

uint64_t number_of(const std::vector<std::string>& fields_from_third, int field) {
    const size_t index = static_cast<size_t>(field - 3);
    return index < fields_from_third.size() ? std::stoull(fields_from_third[index]) : 0;
}

}  // namespace

uint64_t stat_number(const std::string& stat_path, int field) { return number_of(fields_after_name(stat_path), field); }

uint64_t cpu_ticks(const std::string& folder) {
    const std::vector<std::string> fields = fields_after_name(folder + "/stat");
    return number_of(fields, 14) + number_of(fields, 15);
}

std::optional<uint64_t> status_value(uint32_t pid, const std::string& field) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()));
    return std::nullopt;
}

}  // namespace kelm::test
