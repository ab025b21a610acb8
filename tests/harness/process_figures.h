#pragma once
// What the benchmarks and the chaos run read of a process (or one of its threads) in /proc: its
// CPU time and start from its stat, and the figures of its status.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelm::test {

// The numbered field of a stat file (as proc(5) counts: 14 utime, 15 stime, 22 starttime, in
// clock ticks), read after the command name, which is in parentheses and may hold blanks; 0 for
// a process or thread that has gone.
uint64_t stat_number(const std::string& stat_path, int field);

// The clock ticks (10 ms each) that the process or thread under the folder (/proc/<pid>,
// /proc/<pid>/task/<tid>) has spent in user and kernel mode; 0 once it has gone.
uint64_t cpu_ticks(const std::string& folder);

// The number of a line of /proc/<pid>/status ("VmRSS:", "VmHWM:", "RssAnon:" in KiB,
// "Threads:"); nothing when the process has gone or the line is missing.
std::optional<uint64_t> status_value(uint32_t pid, const std::string& field);

// How many threads of the process carry each name (/proc/<pid>/task/<tid>/comm); none when it
// has gone.
std::map<std::string, size_t> thread_names(uint32_t pid);

// An established IPv4 TCP connection as the kernel lists it for a network namespace, with dotted
// addresses; held is false while no process holds its socket (one still waiting in a listening
// socket's queue, not yet accepted).
struct tcp_connection {
    std::string local_address;
    uint16_t local_port = 0;
    std::string remote_address;
    uint16_t remote_port = 0;
    bool held = false;
};

// The established connections of the network namespace that the process is in
// (/proc/<pid>/net/tcp); none when it has gone.
std::vector<tcp_connection> established_connections(uint32_t pid);

}  // namespace kelm::test
