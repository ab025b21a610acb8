// The chaos run: N headless agents in network namespaces on one bridge, a listener that hears
// every announcement and a hostile host (hostile_host.h) that announces names from many addresses
// of its own and floods the nodes' command ports. For the given time, every few seconds, a node is
// killed (kill -9) and started again or cut off the bridge and joined again, for a few seconds or
// (one outage in three) for 10 to 30 s, past the silence limit; or a node pushes a file of random
// bytes to a few others, or, about once a minute, one of 100 MiB or more to every other node.
// Afterwards the stranger goes, every node is back and idle, and every node is asked to end as the
// program ends, so that the leak checker of a sanitizer build runs. The run reports:
//   - crashes (a node that ended without being killed) and sanitizer reports of the nodes, by kind;
//   - how long each node took to return after a restart or a heal: known to all at its own
//     address, knowing all, and linked both ways with every node up (the links as the kernels of
//     the namespaces show them: established and held by the agent at both ends);
//   - after each restart or heal, whether every pair of nodes up had its links both ways within
//     5 s, and which links were missing when not;
//   - each push: ended or not, every requested node named in the master's outcome, and every
//     node named as having received it holding the file with the same SHA-256 (the others named
//     as failed); how long masters took to take their pushes up, and pushes that ended only after
//     the limit;
//   - files under a final name whose bytes are not those pushed, and temporary files left;
//   - the longest gap between two announcements of each node that was up and connected, and each
//     gap over 2 s, as the listener's kernel stamped their arrival (its own turns may be late);
//   - per node: resident memory and threads of its agent at the start, at the end and the most
//     over all its runs, and idle CPU (% of one core) before the chaos begins and after it ends.
// It fails (exit 1) on a crash, a sanitizer report, a push that did not end, a requested node not
// named, a wrong or partial file, a node that did not end when asked, or nodes that did not all
// find and link each other; it shows the end of what a crashed node printed (each node prints to
// output.txt in its folder) and the start of each sanitizer report. The timings are reported, and
// with --strict a return or a link check over 5 s or an announcement gap over 2 s fails too. Runs
// inside a network namespace, as root there.
//
// With --keep-logs DIR the nodes' logs and output go to DIR/node<i> at the end.
//
//   kestrix_chaos SECONDS NODES [--seed N] [--strict] [--large-mib M] [--keep-logs DIR]

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kelm/socket/agent/file_transfer_record.h"
#include "kelm/timing/clock.h"
#include "tests/harness/chaos_tally.h"
#include "tests/harness/file_digest.h"
#include "tests/harness/node_links.h"
#include "tests/harness/node_network.h"
#include "tests/harness/process_figures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_files.h"
#include "tests/support/test_support.h"

namespace kelm::test {
namespace {

constexpr uint64_t push_limit_ms = 180000;
constexpr uint64_t return_limit_ms = 5000;
constexpr uint64_t link_limit_ms = 5000;
constexpr uint64_t gap_limit_ms = 2000;
constexpr uint64_t large_push_every_ms = 60000;
constexpr auto stop_limit = std::chrono::seconds(30);
constexpr size_t hostile_addresses = 40;
constexpr const char* partial_prefix = ".kestrix-partial-";
constexpr const char* output = "output.txt";
constexpr const char* imported = "Imported Files/";

struct run_options {
    uint64_t seconds = 0;
    size_t nodes = 0;
    uint32_t seed = 0;
    bool strict = false;
    uint64_t large_mib = 100;
    std::string keep_logs;  // a folder for the nodes' logs and output at the end; none when empty
};

// The last `count` lines of a text.
std::string last_lines(const std::string& text, size_t count) {
    size_t start = text.size();
    while (start > 0 && count > 0)
        if (text[--start] == '\n' && start + 1 < text.size()) --count;
    return text.substr(count == 0 ? start + 1 : 0);
}

// The CPU time (ticks of 10 ms), resident memory (KiB) and threads of a process, from /proc.
struct process_usage {
    uint64_t cpu_ticks = 0;
    uint64_t rss_kib = 0;
    uint64_t threads = 0;
};

// "name count, ..." of the process's threads.
std::string threads_by_name(uint32_t pid) {
    std::string text;
    for (const auto& [name, count] : thread_names(pid)) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text;
}

// Zeros for a process that has gone.
process_usage usage_of(uint32_t pid) {
    return {cpu_ticks("/proc/" + std::to_string(pid)), status_value(pid, "VmRSS:").value_or(0),
            status_value(pid, "Threads:").value_or(0)};
}

struct push_record {
    size_t master = 0;
    bool large = false;
    std::string path;
    std::string name;
    std::string digest;
    std::set<std::string> targets;
    uint64_t started_ms = 0;  // posted to the master
    uint64_t taken_ms = 0;    // the master showed it as its push; 0 before
    bool ended = false;
    bool overdue = false;  // not ended within the limit of its start; still watched
    uint64_t ended_ms = 0;
};

// A node's down time: killed or cut off, from..to (ms); to is 0 while it lasts.
struct outage {
    uint64_t from = 0;
    uint64_t to = 0;
    bool is_long = false;
};

// A node on its way back from an outage.
struct comeback {
    uint64_t since = 0;
    bool after_long_outage = false;
    bool name_was_held = false;
};

// Whether every pair of nodes up is linked both ways after an event.
struct link_check {
    std::string event;
    uint64_t started_ms = 0;
};

class chaos_run {
public:
    chaos_run(const run_options& options, const std::string& sanitizer_log);

    bool start();
    void run_for(uint64_t duration_ms);
    int report(bool strict);

private:
    static constexpr uint64_t idle_window_ms = 10000;
    size_t listener() const { return count_; }
    size_t hostile() const { return count_ + 1; }
    bool is_up(size_t node) const { return running_[node] && connected_[node]; }
    std::vector<size_t> nodes_up() const;
    bool start_agent(size_t node);
    bool start_hostile();
    void settle(const std::string& when);
    void measure_idle(bool before);
    void act();
    uint64_t outage_length(bool is_long);
    void kill(size_t node, bool is_long);
    void restart(size_t node);
    void cut(size_t node, bool is_long);
    void heal(size_t node);
    void back(size_t node, const std::string& event);
    void push();
    void push_large();
    bool push_to(push_record record, uint64_t bytes);
    void bring_all_back();
    void wait_for_pushes();
    void watch();
    void watch_crashes();
    void watch_usage();
    void watch_due();
    const node_links& links();
    void watch_returns();
    void watch_links();
    std::string missing_links(const std::vector<size_t>& nodes, bool& all_held);
    std::string held_names(const std::vector<size_t>& nodes);
    void watch_pushes();
    void check_push(push_record& record, const node_status& master);
    void count_file_check(push_tally& kind, const std::string& failure);
    bool has_returned(size_t node, comeback* coming);
    void check_files();
    void count_gaps();
    std::string large_push_during(size_t node, uint64_t from, uint64_t to) const;
    void end_nodes();
    void keep_logs();
    void count_sanitizer_reports();
    void log(const std::string& line);
    size_t pick(size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(random_); }

    size_t count_;
    uint64_t large_bytes_;
    std::string keep_logs_;
    node_network network_;
    temp_dir sources_;
    std::mt19937_64 random_;
    std::string sanitizer_log_;
    std::vector<bool> running_;
    std::vector<bool> connected_;
    std::vector<uint64_t> back_since_;  // when the node last came back from an outage
    std::vector<std::vector<outage>> outages_;
    std::map<size_t, uint64_t> due_;  // node to the time it is restarted or healed
    std::map<size_t, comeback> returning_;
    std::vector<link_check> link_checks_;
    std::optional<node_links> links_;  // of the nodes up, as seen in this turn of watch
    std::vector<push_record> pushes_;
    uint64_t next_large_ms_ = 0;
    // Digest checks of large files, off the watching thread: a failure, or empty.
    std::vector<std::future<std::string>> file_checks_;
    std::vector<std::string> failures_;
    chaos_tally tally_;
};

chaos_run::chaos_run(const run_options& options, const std::string& sanitizer_log)
    : count_(options.nodes), large_bytes_(options.large_mib << 20), keep_logs_(options.keep_logs), network_(options.nodes + 2),
      random_(options.seed), sanitizer_log_(sanitizer_log), running_(options.nodes, false),
      connected_(options.nodes, true), back_since_(options.nodes, 0), outages_(options.nodes) {
    tally_.nodes.resize(count_);
}

void chaos_run::log(const std::string& line) { std::cout << "[" << get_time_ms() / 1000 << "] " << line << std::endl; }

std::vector<size_t> chaos_run::nodes_up() const {
    std::vector<size_t> up;
    for (size_t node = 0; node < count_; ++node)
        if (is_up(node)) up.push_back(node);
    return up;
}

bool chaos_run::start_agent(size_t node) {
    running_[node] = network_.start_node(node, {"--network", node_network::network, "--broadcast", "--output", output});
    if (running_[node]) tally_.nodes[node].instances.emplace_back();
    return running_[node];
}

// Its addresses besides its first: high in the network, far from the nodes'.
bool chaos_run::start_hostile() {
    std::string names;
    for (size_t node = 0; node < count_; ++node) names += (node ? "," : "") + node_network::name(node);
    std::string addresses;
    for (size_t extra = 0; extra < hostile_addresses; ++extra) {
        const std::string address = "10.77.0." + std::to_string(200 + extra);
        if (!network_.add_address(hostile(), address)) return false;
        addresses += (extra ? "," : "") + address;
    }
    return network_.start_node(hostile(), {"--hostile", names, "--from", addresses, "--output", output});
}

bool chaos_run::start() {
    if (!network_.is_ready()) return false;
    for (size_t node = 0; node < count_; ++node)
        if (!start_agent(node)) return false;
    if (!network_.start_node(listener(), {"--listen", "--output", output})) return false;
    settle("at the start");
    // Idle: no push, no stranger.
    measure_idle(true);
    tally_.threads_before = threads_by_name(network_.pid(0));
    next_large_ms_ = get_time_ms() + 10000;
    return start_hostile();
}

// Every node known to every other and linked both ways, or 60 s.
void chaos_run::settle(const std::string& when) {
    const uint64_t deadline = get_time_ms() + 60000;
    while (get_time_ms() < deadline) {
        watch_usage();
        links_.reset();
        bool all = true;
        for (size_t node = 0; node < count_ && all; ++node) all = has_returned(node, nullptr);
        if (all) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    links_.reset();
    bool all_held = false;
    failures_.push_back("the nodes did not all find and link each other within 60 s " + when + "; missing" +
                        missing_links(nodes_up(), all_held));
    log(failures_.back());
}

void chaos_run::measure_idle(bool before) {
    std::vector<process_usage> first;
    for (size_t node = 0; node < count_; ++node) first.push_back(usage_of(network_.pid(node)));
    std::this_thread::sleep_for(std::chrono::milliseconds(idle_window_ms));
    for (size_t node = 0; node < count_; ++node) {
        const process_usage last = usage_of(network_.pid(node));
        // A tick is 10 ms: ticks per window of 10 s over 1000 ticks, in percent.
        const double cpu = static_cast<double>(last.cpu_ticks - first[node].cpu_ticks) * 100.0 /
                           static_cast<double>(idle_window_ms / 10);
        (before ? tally_.nodes[node].idle_cpu_before : tally_.nodes[node].idle_cpu_after) = cpu;
    }
}

void chaos_run::run_for(uint64_t duration_ms) {
    const uint64_t end = get_time_ms() + duration_ms;
    uint64_t next_action = get_time_ms() + 2000;
    while (get_time_ms() < end) {
        watch();
        if (get_time_ms() >= next_action) {
            act();
            next_action = get_time_ms() + 1000 + pick(3000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    log("chaos over: the stranger goes, every node comes back");
    network_.kill_node(hostile());
    bring_all_back();
    wait_for_pushes();
    settle("after the chaos");
    // Masters stay quiet for a while after their pushes: the idle measure waits for their end.
    watch();
    measure_idle(false);
    for (auto& check : file_checks_) count_file_check(tally_.large, check.get());
    check_files();
    count_gaps();
    end_nodes();
    keep_logs();
}

void chaos_run::bring_all_back() {
    for (size_t node = 0; node < count_; ++node) {
        if (!running_[node]) restart(node);
        if (!connected_[node]) heal(node);
    }
    due_.clear();
}

void chaos_run::wait_for_pushes() {
    const uint64_t deadline = get_time_ms() + push_limit_ms;
    while (get_time_ms() < deadline &&
           std::any_of(pushes_.begin(), pushes_.end(), [](const push_record& p) { return !p.ended; })) {
        watch();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void chaos_run::act() {
    const size_t node = pick(count_);
    const size_t down = count_ - nodes_up().size();
    // One outage in three outlasts the silence limit.
    const bool is_long = pick(3) == 0;
    switch (pick(4)) {
    case 0:
        if (is_up(node) && down < count_ / 3) kill(node, is_long);
        break;
    case 1:
        if (is_up(node) && down < count_ / 3) cut(node, is_long);
        break;
    default:
        if (get_time_ms() >= next_large_ms_) push_large();
        else push();
        break;
    }
}

uint64_t chaos_run::outage_length(bool is_long) { return is_long ? 10000 + pick(20000) : 1000 + pick(5000); }

void chaos_run::kill(size_t node, bool is_long) {
    log("kill -9 " + node_network::name(node) + (is_long ? " for long" : ""));
    network_.kill_node(node);
    running_[node] = false;
    outages_[node].push_back({get_time_ms(), 0, is_long});
    due_[node] = get_time_ms() + outage_length(is_long);
}

void chaos_run::restart(size_t node) {
    log("restart " + node_network::name(node));
    if (!start_agent(node)) failures_.push_back(node_network::name(node) + " could not be started again");
    back(node, "restart of " + node_network::name(node));
}

void chaos_run::cut(size_t node, bool is_long) {
    log("cut " + node_network::name(node) + (is_long ? " for long" : ""));
    network_.set_connected(node, false);
    connected_[node] = false;
    outages_[node].push_back({get_time_ms(), 0, is_long});
    due_[node] = get_time_ms() + outage_length(is_long);
}

void chaos_run::heal(size_t node) {
    log("heal " + node_network::name(node));
    network_.set_connected(node, true);
    connected_[node] = true;
    back(node, "heal of " + node_network::name(node));
}

void chaos_run::back(size_t node, const std::string& event) {
    const uint64_t now = get_time_ms();
    outages_[node].back().to = now;
    back_since_[node] = now;
    returning_[node] = {now, outages_[node].back().is_long, false};
    link_checks_.push_back({event + " at " + std::to_string(now / 1000) + " s", now});
    ++tally_.link_checks;
}

void chaos_run::push() {
    const size_t master = pick(count_);
    push_record record;
    record.master = master;
    const size_t wanted = 1 + pick(std::min<size_t>(4, count_));
    while (record.targets.size() < wanted) record.targets.insert(node_network::name(pick(count_)));
    push_to(record, 64 * 1024 + pick(4 * 1024 * 1024));
}

// To every other node, once the last has ended and a while has passed since it began.
void chaos_run::push_large() {
    for (const auto& record : pushes_)
        if (record.large && !record.ended) return;
    push_record record;
    record.master = pick(count_);
    record.large = true;
    for (size_t node = 0; node < count_; ++node)
        if (node != record.master) record.targets.insert(node_network::name(node));
    if (push_to(record, large_bytes_ + pick(static_cast<size_t>(large_bytes_ / 4))))
        next_large_ms_ = get_time_ms() + large_push_every_ms;
}

// False when the master is down or has a push of its own still going.
bool chaos_run::push_to(push_record record, uint64_t bytes) {
    if (!running_[record.master]) return false;
    for (const auto& other : pushes_)
        if (other.master == record.master && !other.ended) return false;
    record.name = "push-" + std::to_string(pushes_.size()) + ".bin";
    record.path = sources_.file(record.name);
    record.digest = write_random_file(record.path, bytes, random_);
    std::string line = "transfer " + record.path;
    for (const auto& target : record.targets) line += " " + target;
    log(node_network::name(record.master) + " pushes " + record.name + " (" + std::to_string(bytes) + " bytes) to" +
        line.substr(line.find(record.path) + record.path.size()));
    record.started_ms = get_time_ms();
    network_.post(record.master, line);
    ++(record.large ? tally_.large : tally_.small).pushes;
    pushes_.push_back(record);
    return true;
}

void chaos_run::watch() {
    links_.reset();
    watch_crashes();
    watch_usage();
    watch_due();
    watch_returns();
    watch_links();
    watch_pushes();
}

void chaos_run::watch_crashes() {
    for (size_t node = 0; node < count_; ++node) {
        if (!running_[node] || !network_.has_ended(node)) continue;
        ++tally_.crashes;
        failures_.push_back(node_network::name(node) + " ended without being killed");
        log(failures_.back() + "; the end of what it printed:\n" + last_lines(network_.file_text(node, output), 30));
        running_[node] = false;
        outages_[node].push_back({get_time_ms(), 0, false});
        due_[node] = get_time_ms();
    }
}

void chaos_run::watch_usage() {
    for (size_t node = 0; node < count_; ++node) {
        if (!running_[node]) continue;
        const process_usage usage = usage_of(network_.pid(node));
        if (usage.rss_kib > 0) tally_.nodes[node].instances.back().add(usage.rss_kib, usage.threads);
    }
}

void chaos_run::watch_due() {
    for (auto it = due_.begin(); it != due_.end();) {
        if (get_time_ms() < it->second) {
            ++it;
            continue;
        }
        if (!running_[it->first]) restart(it->first);
        else if (!connected_[it->first]) heal(it->first);
        it = due_.erase(it);
    }
}

const node_links& chaos_run::links() {
    if (!links_) links_.emplace(network_, nodes_up());
    return *links_;
}

// Known to every node up at its own address, knowing them all, and linked both ways with each.
bool chaos_run::has_returned(size_t node, comeback* coming) {
    const node_status own = network_.status(node);
    // A name at another address is the stranger's: the node waits for it to fall silent.
    const auto is_at_home = [&](const node_status& table, size_t named) {
        const auto entry = table.systems.find(node_network::name(named));
        if (entry == table.systems.end()) return false;
        if (entry->second.ip == node_network::address(named)) return true;
        if (coming) coming->name_was_held = true;
        return false;
    };
    for (size_t other = 0; other < count_; ++other) {
        if (!is_up(other) || other == node) continue;
        if (!is_at_home(own, other) || !is_at_home(network_.status(other), node)) return false;
        if (!links().is_linked(node, other) || !links().is_linked(other, node)) return false;
    }
    return true;
}

void chaos_run::watch_returns() {
    for (auto it = returning_.begin(); it != returning_.end();) {
        const bool abandoned = !is_up(it->first);
        if (!abandoned && !has_returned(it->first, &it->second)) {
            ++it;
            continue;
        }
        if (!abandoned) {
            const comeback& coming = it->second;
            tally_.returns.push_back({get_time_ms() - coming.since, coming.after_long_outage, coming.name_was_held});
            log(node_network::name(it->first) + " is back after " + std::to_string(tally_.returns.back().ms) + " ms" +
                (coming.name_was_held ? " (a name was held by the stranger)" : ""));
        }
        it = returning_.erase(it);
    }
}

// How many tables of the nodes given hold each node's name at another address: "; at the
// stranger's address: node3 in 2 tables"; empty when none.
std::string chaos_run::held_names(const std::vector<size_t>& nodes) {
    std::map<std::string, size_t> tables;
    for (const size_t holder : nodes)
        for (const auto& [name, system] : network_.status(holder).systems)
            for (size_t node = 0; node < count_; ++node)
                tables[name] += name == node_network::name(node) && system.ip != node_network::address(node);
    std::string held;
    for (const auto& [name, count] : tables)
        if (count > 0) held += (held.empty() ? "" : ", ") + name + " in " + std::to_string(count) + " tables";
    return held.empty() ? held : "; at the stranger's address: " + held;
}

// " node0->node5 node9->node0" (the first 16), and the names held elsewhere; all_held tells whether
// each missing link's sender has its target's name at another address, so links elsewhere.
std::string chaos_run::missing_links(const std::vector<size_t>& nodes, bool& all_held) {
    const auto pairs = links().missing(nodes);
    std::string text;
    all_held = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto [from, to] = pairs[i];
        const node_status table = network_.status(from);
        const auto entry = table.systems.find(node_network::name(to));
        all_held &= entry != table.systems.end() && entry->second.ip != node_network::address(to);
        if (i < 16) text += " " + node_network::name(from) + "->" + node_network::name(to);
    }
    if (pairs.size() > 16) text += " and " + std::to_string(pairs.size() - 16) + " more";
    return text + held_names(nodes);
}

// The nodes of a check: those up that have not come back since its event (each return has its own).
void chaos_run::watch_links() {
    const uint64_t now = get_time_ms();
    for (auto it = link_checks_.begin(); it != link_checks_.end();) {
        std::vector<size_t> nodes;
        for (const size_t node : nodes_up())
            if (back_since_[node] <= it->started_ms) nodes.push_back(node);
        if (links().missing(nodes).empty()) {
            tally_.link_ms.push_back(now - it->started_ms);
        } else if (now - it->started_ms > link_limit_ms) {
            bool all_held = false;
            tally_.unlinked.push_back(it->event + ": missing" + missing_links(nodes, all_held));
            tally_.unlinked_to_held_names += all_held;
            log("links not all there 5 s after the " + tally_.unlinked.back());
        } else {
            ++it;
            continue;
        }
        it = link_checks_.erase(it);
    }
}

void chaos_run::watch_pushes() {
    for (auto& record : pushes_) {
        if (record.ended) continue;
        const uint64_t now = get_time_ms();
        push_tally& kind = record.large ? tally_.large : tally_.small;
        if (!running_[record.master]) {
            log(record.name + ": its master was killed");
            record.ended = true;
            record.ended_ms = now;
            ++kind.ended;
            kind.named_failed += record.targets.size();
            continue;
        }
        const node_status master = network_.status(record.master);
        if (record.taken_ms == 0 && master.transfer_file == record.path) {
            record.taken_ms = now;
            tally_.longest_take_ms = std::max(tally_.longest_take_ms, now - record.started_ms);
        }
        if (master.transfer_file == record.path && !master.transfer_running) {
            record.ended = true;
            record.ended_ms = now;
            ++kind.ended;
            kind.late += record.overdue;
            check_push(record, master);
        } else if (!record.overdue && now - (record.taken_ms ? record.taken_ms : record.started_ms) > push_limit_ms) {
            record.overdue = true;
            // What the master shows then: its progress and who still stands where.
            std::string outcomes;
            for (const auto& [name, outcome] : master.outcomes) outcomes += " " + name + "=" + outcome;
            failures_.push_back(record.name + " did not end within 180 s" +
                                (record.taken_ms ? " of its start" : ": its master has not taken it up") +
                                "; the master shows \"" + master.transfer_status + "\" for " + master.transfer_file +
                                ";" + outcomes);
            log(failures_.back());
        }
    }
}

// A large file is checked off this thread and then removed, so that the disk holds few at a time.
void chaos_run::check_push(push_record& record, const node_status& master) {
    push_tally& kind = record.large ? tally_.large : tally_.small;
    std::string outcomes;
    for (const auto& target : record.targets) {
        const auto outcome = master.outcomes.find(target);
        if (outcome == master.outcomes.end()) {
            failures_.push_back(record.name + ": " + target + " is not named in the master's outcome");
            continue;
        }
        outcomes += " " + target + "=" + outcome->second;
        if (outcome->second != kelm::socket::received_outcome) {
            ++kind.named_failed;
            continue;
        }
        const std::string path = network_.file_path(std::stoul(target.substr(4)), imported + record.name);
        auto check = [path, digest = record.digest, failure = record.name + ": " + target + " received it but holds other bytes",
                      large = record.large] {
            const bool same = sha256_of_file(path) == digest;
            if (large) std::filesystem::remove(path);
            return same ? std::string() : failure;
        };
        if (record.large) file_checks_.push_back(std::async(std::launch::async, check));
        else count_file_check(kind, check());
    }
    if (record.large) std::filesystem::remove(record.path);
    const uint64_t now = get_time_ms();
    log(record.name + (record.overdue ? " ended late, " : " ended ") + std::to_string(now - record.taken_ms) +
        " ms after its master took it up (" + std::to_string(record.taken_ms - record.started_ms) +
        " ms after the request):" + outcomes);
}

void chaos_run::count_file_check(push_tally& kind, const std::string& failure) {
    if (failure.empty()) ++kind.identical;
    else failures_.push_back(failure);
}

void chaos_run::check_files() {
    std::map<std::string, std::string> digests;
    for (const auto& record : pushes_) digests[record.name] = record.digest;
    for (size_t node = 0; node < count_; ++node) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(network_.file_path(node, imported), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(partial_prefix, 0) == 0)
                failures_.push_back(node_network::name(node) + " keeps the temporary file " + name);
            else if (sha256_of_file(entry.path().string()) != digests[name])
                failures_.push_back(node_network::name(node) + " holds " + name + " with other bytes");
        }
    }
}

void chaos_run::count_gaps() {
    std::map<std::string, size_t> node_of;
    for (size_t node = 0; node < count_; ++node) node_of[node_network::address(node)] = node;
    std::map<std::string, uint64_t> last;
    std::istringstream lines(network_.file_text(listener(), "announcements"));
    std::string from;
    uint64_t at = 0;
    while (lines >> from >> at) {
        if (!node_of.count(from)) continue;
        const size_t node = node_of[from];
        const uint64_t previous = std::exchange(last[from], at);
        if (previous == 0) continue;
        // Gaps that an outage explains (and the second after it) do not count.
        bool explained = false;
        for (const auto& down : outages_[node]) explained |= down.from < at && (down.to == 0 || down.to + 1500 > previous);
        if (explained) continue;
        tally_.nodes[node].longest_gap_ms = std::max(tally_.nodes[node].longest_gap_ms, at - previous);
        if (at - previous > gap_limit_ms)
            tally_.long_gaps.push_back(node_network::name(node) + " " + std::to_string(at - previous) + " ms from " +
                                       std::to_string(previous / 1000) + " s" + large_push_during(node, previous, at));
    }
}

// " while it sent push-N.bin" or " while it was sent push-N.bin" for a large push that overlapped
// the time; empty when none.
std::string chaos_run::large_push_during(size_t node, uint64_t from, uint64_t to) const {
    for (const auto& record : pushes_) {
        if (!record.large || record.started_ms > to || (record.ended && record.ended_ms < from)) continue;
        if (record.master == node) return " while it sent " + record.name;
        if (record.targets.count(node_network::name(node))) return " while it was sent " + record.name;
    }
    return "";
}

// All asked at once, so that their ends overlap; then each waited for.
void chaos_run::end_nodes() {
    watch_usage();  // the last look, after the idle measure
    tally_.threads_after = threads_by_name(network_.pid(0));
    log("every node is asked to end");
    for (size_t node = 0; node < count_; ++node) network_.post(node, "quit");
    for (size_t node = 0; node < count_; ++node) {
        const bool ended = network_.stop_node(node, stop_limit);
        tally_.nodes[node].ended_when_asked = ended;
        tally_.graceful_ends += ended;
        running_[node] = false;
        if (!ended) failures_.push_back(node_network::name(node) + " did not end within 30 s of being asked");
    }
}

// Counted by kind; the start of the first few of each kind shown.
void chaos_run::keep_logs() {
    if (keep_logs_.empty()) return;
    std::error_code error;
    for (size_t node = 0; node < count_ + 2; ++node) {
        const std::string folder = keep_logs_ + "/" + node_network::name(node);
        std::filesystem::create_directories(folder, error);
        std::filesystem::copy(network_.file_path(node, output), folder, error);
        std::filesystem::copy(network_.file_path(node, "logs"), folder + "/logs", std::filesystem::copy_options::recursive,
                              error);
    }
    log("the nodes' logs are in " + keep_logs_ + " (node" + std::to_string(count_) + " listened, node" +
        std::to_string(count_ + 1) + " was the stranger)");
}

void chaos_run::count_sanitizer_reports() {
    constexpr std::pair<const char*, const char*> kinds[] = {{"LeakSanitizer", "leaks"},
                                                             {"AddressSanitizer", "address"},
                                                             {"ThreadSanitizer", "data race"},
                                                             {"runtime error", "undefined behaviour"}};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sanitizer_log_, error)) {
        const std::string text = read_file(entry.path().string());
        std::string kind = "other";
        for (const auto& [marker, name] : kinds)
            if (text.find(marker) != std::string::npos) {
                kind = name;
                break;
            }
        failures_.push_back("sanitizer report (" + kind + ") " + entry.path().string());
        if (++tally_.sanitizer_reports[kind] > 3) continue;
        std::istringstream lines(text);
        std::string line;
        for (size_t shown = 0; shown < 40 && std::getline(lines, line); ++shown) std::cout << line << "\n";
    }
}

int chaos_run::report(bool strict) {
    std::cout << "\n== chaos report: " << count_ << " nodes ==\n";
    count_sanitizer_reports();
    tally_.print(std::cout);
    const bool slow_return = std::any_of(tally_.returns.begin(), tally_.returns.end(),
                                         [](const return_record& back) { return back.ms > return_limit_ms; });
    if (strict && slow_return) failures_.push_back("a return took over 5 s");
    if (strict && !tally_.unlinked.empty()) failures_.push_back("links were missing 5 s after a heal or restart");
    if (strict && !tally_.long_gaps.empty()) failures_.push_back("an announcement gap was over 2 s");
    for (const auto& failure : failures_) std::cout << "FAILED: " << failure << "\n";
    std::cout << (failures_.empty() ? "chaos run passed" : "chaos run failed") << std::endl;
    return failures_.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kelm::test

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2) {
        std::cerr << "usage: kestrix_chaos SECONDS NODES [--seed N] [--strict] [--large-mib M] [--keep-logs DIR]\n";
        return 2;
    }
    kelm::test::run_options options;
    options.seconds = std::stoull(arguments[0]);
    options.nodes = std::stoul(arguments[1]);
    options.seed = std::random_device()();
    for (size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--seed" && i + 1 < arguments.size()) options.seed = static_cast<uint32_t>(std::stoul(arguments[++i]));
        if (arguments[i] == "--large-mib" && i + 1 < arguments.size()) options.large_mib = std::stoull(arguments[++i]);
        if (arguments[i] == "--keep-logs" && i + 1 < arguments.size()) options.keep_logs = arguments[++i];
        if (arguments[i] == "--strict") options.strict = true;
    }
    std::cout << "seed " << options.seed << std::endl;
    kelm::test::temp_dir reports;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const char* ubsan = std::getenv("UBSAN_OPTIONS");
    const char* tsan = std::getenv("TSAN_OPTIONS");
    // The nodes' sanitizer reports go to files that the report counts.
    kelm::test::scoped_environment_variable asan_options(
        "ASAN_OPTIONS", std::string(asan ? asan : "") + ":log_path=" + reports.file("asan"));
    kelm::test::scoped_environment_variable ubsan_options(
        "UBSAN_OPTIONS", std::string(ubsan ? ubsan : "") + ":log_path=" + reports.file("ubsan"));
    kelm::test::scoped_environment_variable tsan_options(
        "TSAN_OPTIONS", std::string(tsan ? tsan : "") + ":log_path=" + reports.file("tsan"));
    kelm::test::chaos_run run(options, reports.path());
    if (!run.start()) {
        std::cerr << "the nodes could not be started (root in a network namespace is needed)\n";
        return 1;
    }
    run.run_for(options.seconds * 1000);
    return run.report(options.strict);
}
