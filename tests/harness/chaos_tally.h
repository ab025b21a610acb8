#pragma once
// What a chaos run counts as it goes, and the summary it prints from it at its end. The run
// (kestrix_chaos.cpp) decides what happened; this only keeps and shows the figures.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kelm::test {

// Resident memory (KiB) and threads of one run of a node's agent, from its start to its end: at
// the first and the last look, and the most seen.
struct instance_figures {
    bool seen = false;
    uint64_t rss_start = 0, rss_end = 0, rss_most = 0;
    uint64_t threads_start = 0, threads_end = 0, threads_most = 0;

    void add(uint64_t rss_kib, uint64_t threads);
};

struct node_tally {
    std::vector<instance_figures> instances;  // one per start of its agent
    uint64_t longest_gap_ms = 0;              // between two announcements while it was up
    double idle_cpu_before = 0, idle_cpu_after = 0;  // % of one core
    bool ended_when_asked = false;
};

// Pushes of one kind, and how their requested nodes stood at their end.
struct push_tally {
    size_t pushes = 0, ended = 0, late = 0;
    size_t identical = 0;     // "done", and the file there has the pushed bytes
    size_t named_failed = 0;  // named with any other outcome
};

// A node that was killed or cut off, back in every table and linked both ways with every node up.
struct return_record {
    uint64_t ms = 0;
    bool after_long_outage = false;  // it was away longer than the silence limit
    bool name_was_held = false;      // meanwhile its name, or a name in its table, was at the stranger's address
};

struct chaos_tally {
    size_t crashes = 0;
    std::map<std::string, size_t> sanitizer_reports;  // by kind
    size_t graceful_ends = 0;
    std::vector<return_record> returns;
    size_t link_checks = 0;
    std::vector<uint64_t> link_ms;        // of the checks that found every link in time
    std::vector<std::string> unlinked;    // the others: the event and the links missing 5 s after it
    size_t unlinked_to_held_names = 0;    // of them, those missing only links to names the stranger held
    push_tally small, large;
    uint64_t longest_take_ms = 0;         // a master's time to take a push up
    std::vector<std::string> long_gaps;   // "<node> <length> ms from <ms>"
    std::vector<node_tally> nodes;
    // The first node's threads by name, idle before the chaos and at its last look.
    std::string threads_before, threads_after;

    void print(std::ostream& out) const;
};

}  // namespace kelm::test
