/*
 * Turns the counters in a chaos run's tally into a plain-text summary on a stream.
 * instance_figures::add folds one look at an agent into start, end and peak values;
 * chaos_tally::print later writes the totals and leaves the returns, the two kinds of pushes and
 * the table of nodes to the local helpers. Printing changes nothing in the tally, since sorting
 * works on copies, and empty lists are fine.
 */
#include "tests/harness/chaos_tally.h"

#include <algorithm>
#include <cstdio>

namespace kelm::test {
namespace {

// "median M ms, worst W ms"; "none" for no figures.
std::string spread(std::vector<uint64_t> figures) {
    // Must come first: the median and back() below need at least one figure.
    if (figures.empty()) return "none";
    std::sort(figures.begin(), figures.end());
    // An even count takes the upper of the two middle figures: 10, 20, 30, 40 gives index 2, so
    // 30.
    return "median " + std::to_string(figures[figures.size() / 2]) + " ms, worst " + std::to_string(figures.back()) +
           " ms";
}

// Waits for a held name get a spread of their own, so that they don't distort that of the other
// returns; the leading count and the one over 5 s cover both. Returns of 100 and 6000 ms and a
// held one of 7000 give 3, median 6000, over 5 s: 2.
std::string returns_line(const std::vector<return_record>& returns, bool long_only) {
    std::vector<uint64_t> clean;
    std::vector<uint64_t> held;
    size_t over = 0;
    for (const return_record& back : returns) {
        if (long_only && !back.after_long_outage) continue;
        (back.name_was_held ? held : clean).push_back(back.ms);
        // Adds 0 or 1; exactly 5000 ms is not over.
        over += back.ms > 5000;
    }
    return std::to_string(clean.size() + held.size()) + ", " + spread(clean) + ", over 5 s: " + std::to_string(over) +
           "; waited for a name held by the stranger: " + std::to_string(held.size()) +
           (held.empty() ? "" : " (" + spread(held) + ")");
}

void print_pushes(std::ostream& out, const char* kind, const push_tally& pushes) {
    out << kind << " pushes: " << pushes.pushes << " (" << pushes.ended << " ended, " << pushes.late
        << " of them after the limit); requested nodes done with identical bytes: " << pushes.identical
        << ", named as failed: " << pushes.named_failed << "\n";
}

void print_nodes(std::ostream& out, const std::vector<node_tally>& nodes) {
    out << "node   runs  RSS MiB start    end   most  threads start  end most  gap ms  idle CPU % before after\n";
    for (size_t node = 0; node < nodes.size(); ++node) {
        const node_tally& tally = nodes[node];
        // Peaks span all runs, while start and end come from the first and the last run alone. A
        // node without runs shows these zeros, as front() and back() need a non-empty list.
        instance_figures all;
        for (const instance_figures& run : tally.instances) {
            all.rss_most = std::max(all.rss_most, run.rss_most);
            all.threads_most = std::max(all.threads_most, run.threads_most);
        }
        const instance_figures first = tally.instances.empty() ? all : tally.instances.front();
        const instance_figures last = tally.instances.empty() ? all : tally.instances.back();
        char line[200];
        // The widths follow the header line, so change both together. Memory goes from KiB to MiB:
        // 524288 prints as 512.0.
        std::snprintf(line, sizeof line, "node%-3zu %4zu %13.1f %6.1f %6.1f %13llu %4llu %4llu %7llu %17.2f %5.2f\n", node,
                      tally.instances.size(), static_cast<double>(first.rss_start) / 1024.0,
                      static_cast<double>(last.rss_end) / 1024.0, static_cast<double>(all.rss_most) / 1024.0,
                      static_cast<unsigned long long>(first.threads_start),
                      static_cast<unsigned long long>(last.threads_end),
                      static_cast<unsigned long long>(all.threads_most),
                      static_cast<unsigned long long>(tally.longest_gap_ms), tally.idle_cpu_before,
                      tally.idle_cpu_after);
        out << line;
    }
    out << "(start: the first run's first look; end: the last run's last look before it was asked to end; most: "
           "over all runs)\n";
}

}  // namespace

void instance_figures::add(uint64_t rss_kib, uint64_t threads) {
    // A flag marks the first look, so a figure of zero can be a start too. Looks of 100, 300 and
    // 200 KiB leave start 100, end 200, most 300.
    if (!seen) {
        rss_start = rss_kib;
        threads_start = threads;
        seen = true;
    }
    rss_end = rss_kib;
    threads_end = threads;
    rss_most = std::max(rss_most, rss_kib);
    threads_most = std::max(threads_most, threads);
}

void chaos_tally::print(std::ostream& out) const {
    size_t reports = 0;
    std::string kinds;
    for (const auto& [kind, count] : sanitizer_reports) {
        reports += count;
        kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
    }
    // Each entry of unlinked must also be counted in link_checks, or the unsigned difference wraps
    // around.
    out << "crashes: " << crashes << "\nsanitizer reports: " << reports << (kinds.empty() ? "" : " (" + kinds + ")")
        << "\nnodes that ended when asked at the end: " << graceful_ends << " of " << nodes.size()
        << "\nreturns after restart or heal: " << returns_line(returns, false)
        << "\n  of them after an outage over the silence limit: " << returns_line(returns, true)
        << "\nlinks both ways after each heal or restart: " << link_checks << " checks, "
        << link_checks - unlinked.size() << " with every link within 5 s (" << spread(link_ms) << "), "
        << unlinked.size() << " without (" << unlinked_to_held_names
        << " of them missing only links to names that the stranger held)\n";
    for (const std::string& check : unlinked) out << "  " << check << "\n";
    print_pushes(out, "small", small);
    print_pushes(out, "large", large);
    out << "a master took up to " << longest_take_ms << " ms to take a push up\n";
    uint64_t longest_gap = 0;
    for (const node_tally& node : nodes) longest_gap = std::max(longest_gap, node.longest_gap_ms);
    out << "longest announcement gap of a node up: " << longest_gap << " ms, over 2 s: " << long_gaps.size() << "\n";
    for (const std::string& gap : long_gaps) out << "  " << gap << "\n";
    print_nodes(out, nodes);
    out << "node0's threads by name, idle before: " << threads_before << "\n  at the end: " << threads_after << "\n";
}

}  // namespace kelm::test
