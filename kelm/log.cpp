/*
 * Passes log text on to the process log, builds one multi-line error report from a failed
 * assertion, and limits how often a throttled statement gets through.
 */
#include "kelm/log.h"

#include "kelm/log_manager.h"
#include "kelm/timing/clock.h"

namespace kelm {

void commit_log_text(const std::string& text, log_level level, const std::string& module) {
    log_manager::add_to_process_log(text, level, module);
}

// Empty text leaves the entry's stream at position zero, so its destructor commits nothing.
void log_info_text(const std::string& text) { log_info << text; }
void log_warning_text(const std::string& text) { log_warning << text; }
void log_error_text(const std::string& text) { log_error << text; }

bool assert_handler(bool condition, const char* condition_text, const char* file_text, uint32_t line,
                    const char* message) {
    if (condition) return true;
    std::string report = "KELM_ASSERT\nFile: ";
    report += file_text;
    report += "\nLine: " + std::to_string(line) + "\nAssertion: " + condition_text;
    if (message) report += std::string("\nMsg: ") + message;
    report += "\n";
    // The temporary entry is destroyed at the end of this statement, which commits the report
    // before false is returned.
    log_error << report;
    return false;
}

bool assert_handler(bool condition, const char* condition_text, const char* file_text, uint32_t line,
                    const std::string& message) {
    return assert_handler(condition, condition_text, file_text, line, message.c_str());
}

bool log_throttle::pass() {
    const uint64_t now = get_time_ms();
    // With a period of 5000 and a last pass at 12000, a call at 16999 drops and one at 17000
    // passes.
    uint64_t last = last_ms_.load();
    // One thread per period wins the exchange; the others see the new time and drop.
    while (now - last >= period_ms_) {
        if (last_ms_.compare_exchange_weak(last, now)) return true;
    }
    return false;
}

}  // namespace kelm
