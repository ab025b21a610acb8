#pragma once
// Log statements and the framework assertion.
//
//   log_info << "opened " << path;
//   log_warning << log_module{"gl.context"} << "no debug context";
//   if (!KELM_ASSERT(size > 0, "empty record")) return false;
//   KELM_LOG_EVERY_MS(5000, log_error) << "receive failed";   // throttled, with the repeat note
//
// A statement collects its text and hands it to the log manager once, when it ends.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace kelm {

enum log_level : int32_t {
    log_level_info = 0,
    log_level_warning = 1,
    log_level_error = 2,
    log_level_debug = 3,
    log_level_android = 4,
    log_level_verbose = 5,
    log_level_all = 6,  // the number of levels
};

// Appended to a throttled statement's text.
inline constexpr const char* repeated_issue_note = "\n(Note: This issue may have been triggered several times.)";

struct log_module {
    std::string name;
};

template <log_level level>
class log_entry {
public:
    explicit log_entry(std::string module = {}, bool with_note = false)
        : module_(std::move(module)), with_note_(with_note) {}
    log_entry(log_entry&&) = default;
    log_entry(const log_entry&) = delete;
    log_entry& operator=(const log_entry&) = delete;
    ~log_entry() {
        if (stream_.tellp() > 0) commit();
    }

    template <typename item_type>
    log_entry& operator<<(const item_type& item) {
        stream_ << item;
        return *this;
    }
    log_entry& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        stream_ << manipulator;
        return *this;
    }
    log_entry& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
        stream_ << manipulator;
        return *this;
    }
    // A module is taken only before any text.
    log_entry& operator<<(const log_module& module) {
        if (stream_.tellp() <= 0) module_ = module.name;
        return *this;
    }

    void commit();

private:
    std::string module_;
    bool with_note_;
    std::ostringstream stream_;
};

// Level starters: one constant object per level.
template <log_level level>
struct log_stream {
    template <typename item_type>
    log_entry<level> operator<<(const item_type& item) const {
        log_entry<level> entry;
        entry << item;
        return entry;
    }
    log_entry<level> operator<<(const log_module& module) const { return log_entry<level>(module.name); }

    // An entry whose committed text ends with repeated_issue_note.
    log_entry<level> repeated() const { return log_entry<level>({}, true); }
};

inline constexpr log_stream<log_level_info> log_info{};
inline constexpr log_stream<log_level_warning> log_warning{};
inline constexpr log_stream<log_level_error> log_error{};
inline constexpr log_stream<log_level_debug> log_debug{};
inline constexpr log_stream<log_level_verbose> log_verbose{};

// Hands one finished statement to the log manager, stamped now, as a local message.
void commit_log_text(const std::string& text, log_level level, const std::string& module);

template <log_level level>
void log_entry<level>::commit() {
    std::string text = stream_.str();
    if (with_note_) text += repeated_issue_note;
    commit_log_text(text, level, module_);
    stream_ = std::ostringstream();
}

// One text at a level, without module.
void log_info_text(const std::string& text);
void log_warning_text(const std::string& text);
void log_error_text(const std::string& text);

// Back end of KELM_ASSERT: logs the report at ERROR when the condition is false and returns it.
// Never aborts or throws.
bool assert_handler(bool condition, const char* condition_text, const char* file_text, uint32_t line,
                    const char* message);
bool assert_handler(bool condition, const char* condition_text, const char* file_text, uint32_t line,
                    const std::string& message);

// Guards of throttled statements; each statement has its own (a static), shared by all threads.
class log_throttle {
public:
    explicit log_throttle(uint64_t period_ms) : period_ms_(period_ms) {}
    // True at most once per period, on the millisecond clock.
    bool pass();

private:
    uint64_t period_ms_;
    std::atomic<uint64_t> last_ms_{0};
};

class log_once {
public:
    bool pass() { return !done_.exchange(true); }

private:
    std::atomic<bool> done_{false};
};

}  // namespace kelm

#define KELM_STRINGIZE_RAW(x) #x
#define KELM_STRINGIZE(x) KELM_STRINGIZE_RAW(x)
// The source path as a quoted literal with doubled backslashes, as stringizing __FILE__ gives.
#define KELM_FILE_TEXT KELM_STRINGIZE(__FILE__)

#define KELM_ASSERT_1(condition) \
    ::kelm::assert_handler(static_cast<bool>(condition), #condition, KELM_FILE_TEXT, __LINE__, nullptr)
#define KELM_ASSERT_2(condition, message) \
    ::kelm::assert_handler(static_cast<bool>(condition), #condition, KELM_FILE_TEXT, __LINE__, message)
#define KELM_ASSERT_PICK(_1, _2, name, ...) name
// KELM_ASSERT(condition[, message]) evaluates to the condition; a failure is logged, never fatal.
#define KELM_ASSERT(...) KELM_ASSERT_PICK(__VA_ARGS__, KELM_ASSERT_2, KELM_ASSERT_1, unused)(__VA_ARGS__)

// A statement logged at most once per period (ms), or once per run.
#define KELM_LOG_EVERY_MS(period_ms, starter)                                        \
    if (static ::kelm::log_throttle kelm_log_guard_{period_ms}; !kelm_log_guard_.pass()) { \
    } else                                                                           \
        starter.repeated()
#define KELM_LOG_ONCE(starter)                                              \
    if (static ::kelm::log_once kelm_log_guard_; !kelm_log_guard_.pass()) { \
    } else                                                                  \
        starter.repeated()
