/*
 * Turns the text of /proc files into numbers, names and connections. Stat files are cut up by
 * fields_after_name and read by number_of, while status, comm and net/tcp each have their own
 * reader. Every call reads afresh and keeps nothing, and empty text gives zero, nothing or an
 * empty collection.
 */
#include "tests/harness/process_figures.h"

#include <arpa/inet.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/test_files.h"

namespace kelm::test {
namespace {

// From the third field on (the state), in order; none for a process that has gone.
std::vector<std::string> fields_after_name(const std::string& stat_path) {
    const std::string stat = read_file(stat_path);
    // The last parenthesis counts, because the name may hold one itself: "7 (a) b) S 1" gives the
    // fields "S" and "1".
    const size_t name_end = stat.rfind(')');
    std::vector<std::string> fields;
    // The second test keeps substr within the text when it breaks off right behind the name.
    if (name_end == std::string::npos || name_end + 2 > stat.size()) return fields;
    std::istringstream stream(stat.substr(name_end + 2));
    for (std::string field; stream >> field;) fields.push_back(field);
    return fields;
}

uint64_t number_of(const std::vector<std::string>& fields_from_third, int field) {
    // Index 0 is field 3, so utime, field 14, is at index 11. A number below 3 wraps to a huge
    // index and gives 0. Field 3 is the state letter, which stoull cannot convert.
    const size_t index = static_cast<size_t>(field - 3);
    return index < fields_from_third.size() ? std::stoull(fields_from_third[index]) : 0;
}

// "0100007F:0CEA": the address as the kernel stores it (network order, printed as a number of the
// machine's order) and the port in hex.
void read_endpoint(const std::string& text, std::string& address, uint16_t& port) {
    const size_t colon = text.find(':');
    in_addr raw{};
    raw.s_addr = static_cast<in_addr_t>(std::stoul(text.substr(0, colon), nullptr, 16));
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &raw, dotted, sizeof dotted);
    address = dotted;
    port = static_cast<uint16_t>(std::stoul(text.substr(colon + 1), nullptr, 16));
}

}  // namespace

uint64_t stat_number(const std::string& stat_path, int field) { return number_of(fields_after_name(stat_path), field); }

uint64_t cpu_ticks(const std::string& folder) {
    const std::vector<std::string> fields = fields_after_name(folder + "/stat");
    // Both figures come from one reading of the file, so they belong to the same moment.
    return number_of(fields, 14) + number_of(fields, 15);
}

std::optional<uint64_t> status_value(uint32_t pid, const std::string& field) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    // The field is compared with the start of the line and has to include its colon. stoull skips
    // the blanks behind it and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()));
    return std::nullopt;
}

std::map<std::string, size_t> thread_names(uint32_t pid) {
    std::map<std::string, size_t> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = read_file(task.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        // A thread may end between the listing and the reading of its name; an empty name is not
        // counted.
        if (!name.empty()) ++names[name];
    }
    return names;
}

std::vector<tcp_connection> established_connections(uint32_t pid) {
    constexpr const char* established = "01";
    std::vector<tcp_connection> connections;
    // The path through the pid shows the table of that process's namespace, so the caller need not
    // enter it.
    std::istringstream table(read_file("/proc/" + std::to_string(pid) + "/net/tcp"));
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        // sl local remote st tx:rx tr:when retransmits uid timeout inode ...
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode) ||
            state != established)
            continue;
        tcp_connection connection;
        read_endpoint(local, connection.local_address, connection.local_port);
        read_endpoint(remote, connection.remote_address, connection.remote_port);
        // The kernel lists inode 0 for a connection that has no socket file yet.
        connection.held = inode != "0";
        connections.push_back(connection);
    }
    return connections;
}

}  // namespace kelm::test
