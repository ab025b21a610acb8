// The chaos run: N headless agents in network namespaces on one bridge, a listener that hears
// every announcement and a hostile host that announces the nodes' names (and others) from its own
// address and floods their command ports. For the given time, every few seconds, a node is killed
// (kill -9) and started again, cut off the bridge and joined again, or pushes a file of random
// bytes to a few others. Afterwards the stranger goes, every node is back and idle, and the run
// reports:
//   - crashes (a node that ended without being killed) and sanitizer reports of the nodes;
//   - how long each node took to return after a restart or a heal (all know it, it knows all);
//   - each push: ended or not, every requested node named in the master's outcome, and every
//     node that received it holding the file with the same SHA-256; how long masters took to take
//     their pushes up (a starved node is slow to read its inbox), and pushes that ended only after
//     the limit;
//   - files under a final name whose bytes are not those pushed, and temporary files left;
//   - the longest gap between two announcements of a node that was up and connected, and each gap
//     over 2 s, as the listener's kernel stamped their arrival (its own turns may be late);
//   - idle CPU (% of one core) and resident memory per node before the chaos (and the stranger)
//     begins and after it has ended, and the most threads a node had meanwhile (one per link,
//     retired links among them).
// It fails (exit 1) on a crash, a sanitizer report, a push that did not end, a requested node not
// named, a wrong or partial file, and shows the end of what a crashed node printed (each node
// prints to output.txt in its folder) and the start of each sanitizer report; the timings are
// reported, and with --strict a return over 5 s or an announcement gap over 2 s fails too. Runs
// inside a network namespace, as root there.
//
//   kestrix_chaos SECONDS NODES [--seed N] [--strict]

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "tests/harness/node_network.h"
#include "tests/harness/process_figures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_support.h"

namespace kelm::test {
namespace {

constexpr uint64_t push_limit_ms = 180000;
constexpr uint64_t return_limit_ms = 5000;
constexpr uint64_t gap_limit_ms = 2000;
constexpr const char* partial_prefix = ".kestrix-partial-";
constexpr const char* output = "output.txt";

// The last `count` lines of a text.
std::string last_lines(const std::string& text, size_t count) {
    size_t start = text.size();
    while (start > 0 && count > 0)
        if (text[--start] == '\n' && start + 1 < text.size()) --count;
    return text.substr(count == 0 ? start + 1 : 0);
}

std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

// The CPU time (ticks of 10 ms), resident memory (KiB) and threads of a process, from /proc.
struct process_usage {
    uint64_t cpu_ticks = 0;
    uint64_t rss_kib = 0;
    uint64_t threads = 0;
};

// Zeros for a process that has gone.
process_usage usage_of(uint32_t pid) {
    return {cpu_ticks("/proc/" + std::to_string(pid)), status_value(pid, "VmRSS:").value_or(0),
            status_value(pid, "Threads:").value_or(0)};
}

struct push_record {
    size_t master = 0;
    std::string path;
    std::string name;
    std::string digest;
    std::set<std::string> targets;
    uint64_t started_ms = 0;  // posted to the master
    uint64_t taken_ms = 0;    // the master showed it as its push; 0 before
    bool ended = false;
    bool overdue = false;  // not ended within the limit of its start; still watched
};

// A node's down time: killed or cut off, from..to (ms); to is 0 while it lasts.
struct outage {
    uint64_t from = 0;
    uint64_t to = 0;
};

class chaos_run {
public:
    chaos_run(size_t nodes, uint32_t seed, const std::string& sanitizer_log)
        : count_(nodes), network_(nodes + 2), random_(seed), sanitizer_log_(sanitizer_log),
          running_(nodes, false), connected_(nodes, true), outages_(nodes), most_threads_(nodes, 0) {}

    bool start();
    void run_for(uint64_t duration_ms);
    void settle();
    int report(bool strict);

private:
    static constexpr uint64_t idle_window_ms = 10000;
    size_t listener() const { return count_; }
    size_t hostile() const { return count_ + 1; }
    bool start_agent(size_t node);
    std::vector<double> measure_idle(std::vector<uint64_t>& rss_kib);
    void act();
    void kill(size_t node);
    void restart(size_t node);
    void cut(size_t node);
    void heal(size_t node);
    void push();
    void watch();
    void watch_returns();
    void watch_pushes();
    void check_push(push_record& record, const node_status& master);
    bool has_returned(size_t node);
    void check_files();
    void count_gaps();
    void log(const std::string& line);
    size_t pick(size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(random_); }

    size_t count_;
    node_network network_;
    temp_dir sources_;
    std::mt19937 random_;
    std::string sanitizer_log_;
    std::vector<bool> running_;
    std::vector<bool> connected_;
    std::vector<std::vector<outage>> outages_;
    std::map<size_t, uint64_t> due_;       // node to the time it is restarted or healed
    std::map<size_t, uint64_t> returning_;  // node to the time it came back
    std::vector<uint64_t> return_ms_;
    std::vector<push_record> pushes_;
    std::vector<std::string> failures_;
    size_t crashes_ = 0;
    uint64_t longest_gap_ms_ = 0;
    uint64_t longest_take_ms_ = 0;
    std::vector<std::string> long_gaps_;  // "<node> <length> ms from <ms>"
    std::vector<double> cpu_before_, cpu_after_;
    std::vector<uint64_t> rss_before_, rss_after_;
    std::vector<uint64_t> most_threads_;
};

void chaos_run::log(const std::string& line) { std::cout << "[" << get_time_ms() / 1000 << "] " << line << std::endl; }

bool chaos_run::start_agent(size_t node) {
    running_[node] = network_.start_node(node, {"--network", node_network::network, "--broadcast", "--output", output});
    return running_[node];
}

bool chaos_run::start() {
    if (!network_.is_ready()) return false;
    for (size_t node = 0; node < count_; ++node)
        if (!start_agent(node)) return false;
    if (!network_.start_node(listener(), {"--listen", "--output", output})) return false;
    settle();
    // Idle: no push, no stranger.
    cpu_before_ = measure_idle(rss_before_);
    std::string names;
    for (size_t node = 0; node < count_; ++node) names += (node ? "," : "") + node_network::name(node);
    return network_.start_node(hostile(), {"--hostile", names, "--output", output});
}

// Every node known to every other, or 60 s.
void chaos_run::settle() {
    const uint64_t deadline = get_time_ms() + 60000;
    while (get_time_ms() < deadline) {
        bool all = true;
        for (size_t node = 0; node < count_ && all; ++node) all = has_returned(node);
        if (all) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    log("the nodes did not all find each other within 60 s");
}

std::vector<double> chaos_run::measure_idle(std::vector<uint64_t>& rss_kib) {
    std::vector<process_usage> first;
    for (size_t node = 0; node < count_; ++node) first.push_back(usage_of(network_.pid(node)));
    std::this_thread::sleep_for(std::chrono::milliseconds(idle_window_ms));
    std::vector<double> cpu;
    rss_kib.clear();
    for (size_t node = 0; node < count_; ++node) {
        const process_usage last = usage_of(network_.pid(node));
        // A tick is 10 ms: ticks per window of 10 s over 1000 ticks, in percent.
        cpu.push_back(static_cast<double>(last.cpu_ticks - first[node].cpu_ticks) * 100.0 /
                      static_cast<double>(idle_window_ms / 10));
        rss_kib.push_back(last.rss_kib);
    }
    return cpu;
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
    for (size_t node = 0; node < count_; ++node) {
        if (!running_[node]) restart(node);
        if (!connected_[node]) heal(node);
    }
    due_.clear();
    const uint64_t deadline = get_time_ms() + push_limit_ms;
    while (get_time_ms() < deadline &&
           std::any_of(pushes_.begin(), pushes_.end(), [](const push_record& p) { return !p.ended; })) {
        watch();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    settle();
    // Masters stay quiet for a while after their pushes: the idle measure waits for their end.
    watch();
    cpu_after_ = measure_idle(rss_after_);
    check_files();
    count_gaps();
}

void chaos_run::act() {
    const size_t node = pick(count_);
    const size_t down = static_cast<size_t>(std::count(running_.begin(), running_.end(), false)) +
                        static_cast<size_t>(std::count(connected_.begin(), connected_.end(), false));
    switch (pick(4)) {
    case 0:
        if (running_[node] && connected_[node] && down < count_ / 3) kill(node);
        break;
    case 1:
        if (running_[node] && connected_[node] && down < count_ / 3) cut(node);
        break;
    default: push(); break;
    }
}

void chaos_run::kill(size_t node) {
    log("kill -9 " + node_network::name(node));
    network_.kill_node(node);
    running_[node] = false;
    outages_[node].push_back({get_time_ms(), 0});
    due_[node] = get_time_ms() + 1000 + pick(3000);
}

void chaos_run::restart(size_t node) {
    log("restart " + node_network::name(node));
    if (!start_agent(node)) failures_.push_back(node_network::name(node) + " could not be started again");
    outages_[node].back().to = get_time_ms();
    returning_[node] = get_time_ms();
}

void chaos_run::cut(size_t node) {
    log("cut " + node_network::name(node));
    network_.set_connected(node, false);
    connected_[node] = false;
    outages_[node].push_back({get_time_ms(), 0});
    due_[node] = get_time_ms() + 2000 + pick(5000);
}

void chaos_run::heal(size_t node) {
    log("heal " + node_network::name(node));
    network_.set_connected(node, true);
    connected_[node] = true;
    outages_[node].back().to = get_time_ms();
    returning_[node] = get_time_ms();
}

void chaos_run::push() {
    const size_t master = pick(count_);
    if (!running_[master]) return;
    for (const auto& record : pushes_)
        if (record.master == master && !record.ended) return;
    push_record record;
    record.master = master;
    record.name = "push-" + std::to_string(pushes_.size()) + ".bin";
    record.path = sources_.file(record.name);
    std::string bytes(64 * 1024 + pick(4 * 1024 * 1024), '\0');
    for (char& byte : bytes) byte = static_cast<char>(random_());
    write_file(record.path, bytes);
    record.digest = sha256(bytes);
    const size_t wanted = 1 + pick(std::min<size_t>(4, count_));
    while (record.targets.size() < wanted) record.targets.insert(node_network::name(pick(count_)));
    std::string line = "transfer " + record.path;
    for (const auto& target : record.targets) line += " " + target;
    log(node_network::name(master) + " pushes " + record.name + " (" + std::to_string(bytes.size()) + " bytes) to" +
        line.substr(line.find(record.path) + record.path.size()));
    record.started_ms = get_time_ms();
    network_.post(master, line);
    pushes_.push_back(record);
}

void chaos_run::watch() {
    for (size_t node = 0; node < count_; ++node) {
        if (running_[node])
            most_threads_[node] = std::max(most_threads_[node], usage_of(network_.pid(node)).threads);
        if (running_[node] && network_.has_ended(node)) {
            ++crashes_;
            failures_.push_back(node_network::name(node) + " ended without being killed");
            log(failures_.back() + "; the end of what it printed:\n" + last_lines(network_.file_text(node, output), 30));
            running_[node] = false;
            outages_[node].push_back({get_time_ms(), 0});
            due_[node] = get_time_ms();
        }
    }
    for (auto it = due_.begin(); it != due_.end();) {
        if (get_time_ms() < it->second) {
            ++it;
            continue;
        }
        if (!running_[it->first]) restart(it->first);
        else if (!connected_[it->first]) heal(it->first);
        it = due_.erase(it);
    }
    watch_returns();
    watch_pushes();
}

bool chaos_run::has_returned(size_t node) {
    const node_status own = network_.status(node);
    for (size_t other = 0; other < count_; ++other) {
        if (!running_[other] || !connected_[other]) continue;
        if (!own.systems.count(node_network::name(other))) return false;
        if (!network_.status(other).systems.count(node_network::name(node))) return false;
    }
    return true;
}

void chaos_run::watch_returns() {
    for (auto it = returning_.begin(); it != returning_.end();) {
        const bool abandoned = !running_[it->first] || !connected_[it->first];
        if (!abandoned && !has_returned(it->first)) {
            ++it;
            continue;
        }
        if (!abandoned) {
            return_ms_.push_back(get_time_ms() - it->second);
            log(node_network::name(it->first) + " is back after " + std::to_string(return_ms_.back()) + " ms");
        }
        it = returning_.erase(it);
    }
}

void chaos_run::watch_pushes() {
    for (auto& record : pushes_) {
        if (record.ended) continue;
        const uint64_t now = get_time_ms();
        if (!running_[record.master]) {
            log(record.name + ": its master was killed");
            record.ended = true;
            continue;
        }
        const node_status master = network_.status(record.master);
        if (record.taken_ms == 0 && master.transfer_file == record.path) {
            record.taken_ms = now;
            longest_take_ms_ = std::max(longest_take_ms_, now - record.started_ms);
        }
        if (master.transfer_file == record.path && !master.transfer_running) {
            record.ended = true;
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

void chaos_run::check_push(push_record& record, const node_status& master) {
    std::string outcomes;
    for (const auto& target : record.targets) {
        const auto outcome = master.outcomes.find(target);
        if (outcome == master.outcomes.end()) {
            failures_.push_back(record.name + ": " + target + " is not named in the master's outcome");
            continue;
        }
        outcomes += " " + target + "=" + outcome->second;
        if (outcome->second != kelm::socket::received_outcome) continue;
        const size_t node = std::stoul(target.substr(4));
        if (sha256(network_.file_text(node, "Imported Files/" + record.name)) != record.digest)
            failures_.push_back(record.name + ": " + target + " received it but holds other bytes");
    }
    const uint64_t now = get_time_ms();
    log(record.name + (record.overdue ? " ended late, " : " ended ") + std::to_string(now - record.taken_ms) +
        " ms after its master took it up (" + std::to_string(record.taken_ms - record.started_ms) + " ms after the request):" +
        outcomes);
}

void chaos_run::check_files() {
    std::map<std::string, std::string> digests;
    for (const auto& record : pushes_) digests[record.name] = record.digest;
    for (size_t node = 0; node < count_; ++node) {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(network_.file_path(node, "Imported Files"), error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(partial_prefix, 0) == 0)
                failures_.push_back(node_network::name(node) + " keeps the temporary file " + name);
            else if (sha256(network_.file_text(node, "Imported Files/" + name)) != digests[name])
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
        const uint64_t previous = std::exchange(last[from], at);
        if (previous == 0) continue;
        // Gaps that an outage explains (and the second after it) do not count.
        bool explained = false;
        for (const auto& down : outages_[node_of[from]])
            explained |= down.from < at && (down.to == 0 || down.to + 1500 > previous);
        if (explained) continue;
        longest_gap_ms_ = std::max(longest_gap_ms_, at - previous);
        if (at - previous > gap_limit_ms)
            long_gaps_.push_back(node_network::name(node_of[from]) + " " + std::to_string(at - previous) + " ms from " +
                                 std::to_string(previous));
    }
}

int chaos_run::report(bool strict) {
    std::cout << "\n== chaos report: " << count_ << " nodes ==\n";
    size_t sanitizer_reports = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sanitizer_log_, error)) {
        ++sanitizer_reports;
        failures_.push_back("sanitizer report " + entry.path().string());
        std::ifstream file(entry.path());
        std::string line;
        for (size_t lines = 0; lines < 40 && std::getline(file, line); ++lines) std::cout << line << "\n";
    }
    size_t ended = 0;
    size_t late = 0;
    for (const auto& record : pushes_) {
        ended += record.ended;
        late += record.ended && record.overdue;
    }
    const uint64_t longest_return = return_ms_.empty() ? 0 : *std::max_element(return_ms_.begin(), return_ms_.end());
    const size_t slow_returns = static_cast<size_t>(
        std::count_if(return_ms_.begin(), return_ms_.end(), [](uint64_t ms) { return ms > return_limit_ms; }));
    std::cout << "crashes: " << crashes_ << "\nsanitizer reports: " << sanitizer_reports << "\npushes: " << pushes_.size()
              << " (" << ended << " ended, " << late << " of them after the limit; a master took up to "
              << longest_take_ms_ << " ms to take a push up)\nreturns after restart or heal: " << return_ms_.size()
              << ", longest " << longest_return << " ms, over 5 s: " << slow_returns
              << "\nlongest announcement gap of a node up: " << longest_gap_ms_ << " ms, over 2 s: " << long_gaps_.size();
    for (const auto& gap : long_gaps_) std::cout << "\n  " << gap;
    std::cout << "\nnode  idle CPU % before  after   RSS MiB before  after   most threads\n";
    for (size_t node = 0; node < count_; ++node) {
        char line[160];
        std::snprintf(line, sizeof line, "%-6s %14.2f %7.2f %16.1f %7.1f %14llu\n", node_network::name(node).c_str(),
                      cpu_before_[node], cpu_after_[node], static_cast<double>(rss_before_[node]) / 1024.0,
                      static_cast<double>(rss_after_[node]) / 1024.0,
                      static_cast<unsigned long long>(most_threads_[node]));
        std::cout << line;
    }
    if (strict && slow_returns > 0) failures_.push_back("a return took over 5 s");
    if (strict && !long_gaps_.empty()) failures_.push_back("an announcement gap was over 2 s");
    for (const auto& failure : failures_) std::cout << "FAILED: " << failure << "\n";
    std::cout << (failures_.empty() ? "chaos run passed" : "chaos run failed") << std::endl;
    return failures_.empty() ? 0 : 1;
}

}  // namespace
}  // namespace kelm::test

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2) {
        std::cerr << "usage: kestrix_chaos SECONDS NODES [--seed N] [--strict]\n";
        return 2;
    }
    uint32_t seed = std::random_device()();
    bool strict = false;
    for (size_t i = 2; i < arguments.size(); ++i) {
        if (arguments[i] == "--seed" && i + 1 < arguments.size()) seed = static_cast<uint32_t>(std::stoul(arguments[++i]));
        if (arguments[i] == "--strict") strict = true;
    }
    std::cout << "seed " << seed << std::endl;
    kelm::test::temp_dir reports;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const char* ubsan = std::getenv("UBSAN_OPTIONS");
    // The nodes' sanitizer reports go to files that the report counts.
    kelm::test::scoped_environment_variable asan_options(
        "ASAN_OPTIONS", std::string(asan ? asan : "") + ":log_path=" + reports.file("asan"));
    kelm::test::scoped_environment_variable ubsan_options(
        "UBSAN_OPTIONS", std::string(ubsan ? ubsan : "") + ":log_path=" + reports.file("ubsan"));
    kelm::test::chaos_run run(std::stoul(arguments[1]), seed, reports.path());
    if (!run.start()) {
        std::cerr << "the nodes could not be started (root in a network namespace is needed)\n";
        return 1;
    }
    run.run_for(std::stoull(arguments[0]) * 1000);
    return run.report(strict);
}
