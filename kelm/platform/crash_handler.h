#pragma once
// A fatal-signal handler that writes a crash report and lets the process end.

namespace kelm::platform {

// From now on a crash of any thread (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) writes
// "<prefix>_<year>_<month>_<day>_<hour>_<minute>_<second>.dmp" (UTC, no leading zeros) into the
// current folder, holding the signal, the faulting address and a backtrace, then ends the process
// with that signal. The prefix must outlive the process.
void install_crash_handler(const char* report_prefix);

}  // namespace kelm::platform
