/*
 * Turns a fatal signal into a small text report and then lets the signal take its normal course.
 * Installing stores the prefix, prepares the stack and registers one handler for the listed
 * signals. When one arrives, the handler builds the file name from the UTC clock, writes a header
 * and backtrace straight to the descriptor, and raises the signal again. Text is assembled in
 * fixed buffers on the handler's stack.
 */
#include "kelm/platform/crash_handler.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace kelm::platform {
namespace {

// Everything below runs inside a signal handler: no allocation, no stdio, no locks.
const char* report_prefix = "crash";
constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
alignas(16) char alternate_stack[64 * 1024];

// Holds at most 255 characters plus the closing zero; longer text is cut off without notice. The
// zero is kept after each append because the report name is passed to open() as a C string.
struct text_buffer {
    char data[256];
    size_t size = 0;

    void append(const char* text) {
        while (*text && size + 1 < sizeof(data)) data[size++] = *text++;
        data[size] = '\0';
    }
    void append_number(uint64_t value, unsigned base = 10) {
        // A 64-bit value needs at most 20 decimal digits. They come out lowest first, so they are
        // copied back in reverse; the do loop makes 0 print as "0".
        char digits[24];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (count > 0 && size + 1 < sizeof(data)) data[size++] = digits[--count];
        data[size] = '\0';
    }
};

// The UTC calendar date of a day count since 1970-01-01 (days-from-civil inverted).
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Counts from 1 March of year 0, so a leap day falls at the end of its counting year. Day 0
    // becomes 719468: era 4, year 369 of it, day 306 of that year, shifted month 10, hence 1
    // January 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

void build_report_name(text_buffer& name) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = now.tv_sec;
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(seconds / 86400, year, month, day);
    // Second 45296 of a day gives 12, 34 and 56 below.
    const int64_t of_day = seconds % 86400;
    name.append(report_prefix);
    const uint64_t parts[] = {static_cast<uint64_t>(year), month, day, static_cast<uint64_t>(of_day / 3600),
                              static_cast<uint64_t>(of_day % 3600 / 60), static_cast<uint64_t>(of_day % 60)};
    for (uint64_t part : parts) {
        name.append("_");
        name.append_number(part);
    }
    name.append(".dmp");
}

void write_text(int fd, const text_buffer& text) {
    size_t written = 0;
    // A short write continues where it stopped; an error gives up quietly, leaving a partial
    // report.
    while (written < text.size) {
        const ssize_t n = write(fd, text.data + written, text.size - written);
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void*) {
    text_buffer name;
    build_report_name(name);
    const int fd = open(name.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        text_buffer header;
        header.append("signal: ");
        header.append_number(static_cast<uint64_t>(signal_number));
        header.append(" (");
        header.append(sigabbrev_np(signal_number) ? sigabbrev_np(signal_number) : "?");
        header.append(")\naddress: 0x");
        header.append_number(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
        header.append("\nbacktrace:\n");
        write_text(fd, header);
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
        close(fd);
    }
    // End the process with the same signal, as it would have without the handler.
    signal(signal_number, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // process when the handler returns.
    raise(signal_number);
}

}  // namespace

void install_crash_handler(const char* prefix) {
    report_prefix = prefix;
    // backtrace() loads its unwinder on first use; do that now rather than inside the handler.
    void* warm_up[1];
    backtrace(warm_up, 1);

    // A stack overflow needs a stack of its own for the handler to run on.
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof(alternate_stack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal_number : fatal_signals) sigaction(signal_number, &action, nullptr);
}

}  // namespace kelm::platform
