/*
 * Starts programs, finds a running one, and ends the current process. Each start goes through
 * make_start, which turns the options into a self-contained process_start; the logged text and the
 * launch are both made from it. run_command then takes one of three paths: a detached waiter
 * thread, a blocking run with the callback, or a plain start that reports no exit status. The quit
 * poster is shared state behind its own mutex.
 */
#include "kelm/system/process_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "kelm/log.h"
#include "kelm/log_manager.h"
#include "kelm/platform/instance_lock.h"
#include "kelm/signal.h"
#include "kelm/string_utils.h"
#include "kelm/system/desktop_tools.h"

namespace kelm::system {
namespace {

// Also what the callback receives when the start fails. A program may exit with 127 itself; only a
// failed start adds the ERROR line.
constexpr int32_t not_started_status = 127;

std::mutex quit_poster_mutex;
std::function<void(int32_t)> quit_poster;

platform::process_start make_start(const run_command_options& options) {
    platform::process_start start;
    start.arguments = options.arguments;
    start.working_directory = options.working_directory;
    if (start.working_directory.empty()) {
        // Taken now, as the environment below: a background start must not follow later changes.
        std::error_code ignored;
        start.working_directory = std::filesystem::current_path(ignored).string();
    }
    start.environment = platform::environment_snapshot();
    // An already elevated process starts the program directly, since asking for elevation again
    // would gain nothing.
    start.elevated = options.run_as_administrator && !is_process_elevated();
    start.wait_for_process_id = options.wait_for_process_id;
    // Zero means no limit here, not an immediate timeout; the default 10 becomes ten seconds.
    start.wait_timeout = options.wait_timeout == 0 ? platform::no_time_limit
                                                   : std::chrono::seconds(options.wait_timeout);
    return start;
}

// Shell quoting, only where a reader of the log would otherwise misread where an argument ends.
std::string quoted(const std::string& text) {
    // An empty argument counts as not plain, so it shows up as '' instead of vanishing between two
    // spaces.
    const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789_./=:,+-@%") == std::string::npos;
    if (plain) return text;
    std::string result = "'";
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, an escaped
    // quote added and the quoting reopened: it's becomes 'it'\''s'.
    for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string command_line_text(const platform::process_start& start) {
    std::string text;
    text.reserve(1024);
    if (start.wait_for_process_id != 0) {
        text += "after process " + std::to_string(start.wait_for_process_id) + " ends";
        // The limit is counted in milliseconds: an option of 10 is held as 10000 and printed as 10
        // s.
        if (start.wait_timeout != platform::no_time_limit)
            text += " (at most " + std::to_string(start.wait_timeout.count() / 1000) + " s)";
        text += ", ";
    }
    text += "in " + quoted(start.working_directory) + ":";
    std::error_code error;
    std::vector<std::string> arguments = platform::launch_arguments(start, error);
    // The text is still wanted when the launch arguments cannot be worked out, so the caller's own
    // arguments are shown.
    if (error) arguments = start.arguments;
    for (const auto& argument : arguments) {
        text += ' ';
        text += quoted(argument);
    }
    return text;
}

// Names what failed to start: the launcher of an elevated start (pkexec) when the program
// itself was found.
void log_start_failure(const platform::process_start& start, const std::error_code& error) {
    std::error_code unresolved;
    const std::vector<std::string> launched = platform::launch_arguments(start, unresolved);
    // front() on the caller's arguments relies on run_command having refused an empty list before
    // any start is made.
    const std::string& program = unresolved ? start.arguments.front() : launched.front();
    log_error << "Cannot start " << program << ": " << get_error_text(error.value());
}

int32_t run_to_end(const platform::process_start& start) {
    int32_t status = 0;
    if (const std::error_code error = platform::run_process(start, status)) {
        log_start_failure(start, error);
        return not_started_status;
    }
    return status;
}

}  // namespace

bool run_command(const run_command_options& options) {
    if (options.arguments.empty()) return false;
    const platform::process_start start = make_start(options);
    // A background start without a callback needs no waiter thread, as nobody is told the status;
    // it takes the last path below.
    const bool on_waiter_thread = options.run_in_background && options.on_finished;
    log_info_text(on_waiter_thread ? "Running command in a background thread:" : "Running command:");
    log_info_text("> " + command_line_text(start));

    if (on_waiter_thread) {
        try {
            // Both captures are copies because the detached thread can outlive this call and the
            // caller's options. on_finished therefore must not refer to anything that may be gone
            // by the time the program ends.
            std::thread([start, on_finished = options.on_finished] { on_finished(run_to_end(start)); }).detach();
        } catch (const std::system_error& failure) {
            log_error << "Cannot start the waiter thread: " << failure.what();
            // No thread ran, so the program was not started and on_finished will not be called.
            return false;
        }
        return true;
    }
    if (options.on_finished) {
        const int32_t status = run_to_end(start);
        options.on_finished(status);
        // The callback has already seen the status, 127 included; the result only tells zero from
        // nonzero.
        return status == 0;
    }
    if (const std::error_code error = platform::start_process(start, options.run_in_background)) {
        log_start_failure(start, error);
        return false;
    }
    return true;
}

bool run_command(const std::vector<std::string>& arguments, const std::string& working_directory,
                 const std::function<void(int32_t)>& on_finished, bool run_in_background,
                 bool run_as_administrator) {
    run_command_options options;
    options.arguments = arguments;
    options.working_directory = working_directory;
    options.on_finished = on_finished;
    options.run_in_background = run_in_background;
    options.run_as_administrator = run_as_administrator;
    return run_command(options);
}

bool run_command_with_callback(const std::vector<std::string>& arguments,
                               const std::function<void(int32_t)>& on_finished) {
    return run_command(arguments, {}, on_finished, false, true);
}

std::string get_command_line_text(const run_command_options& options) {
    if (options.arguments.empty()) return {};
    return command_line_text(make_start(options));
}

bool is_process_elevated() {
    // A function-local static is initialized once even when several threads ask first together;
    // later calls reuse that answer.
    static const bool elevated = query_token_elevation();
    return elevated;
}

bool query_token_elevation() { return platform::is_elevated(); }

platform::process_handle find_process_by_image_name(const std::string& path) {
    // Only the file name counts, so /opt/a/Tool also matches /usr/bin/tool.
    const std::string wanted = string_utils::to_lower(get_file_name(path));
    // Every process is looked at: no cap on how many run.
    for (const uint32_t id : platform::list_process_ids()) {
        // Opened before its path is read, so the handle and the name belong to one process.
        platform::process_handle handle = platform::open_process(id);
        if (!handle) continue;
        const std::string image = platform::process_image_path(id);
        if (!image.empty() && string_utils::to_lower(get_file_name(image)) == wanted) return handle;
    }
    return {};
}

void quit_process(int32_t exit_code, bool post_quit) {
    show_taskbar();
    log_manager::instance().set_stop_mesh_on_exit(post_quit);
    quit_signal().emit();
    if (post_quit) {
        std::function<void(int32_t)> poster;
        {
            std::lock_guard lock(quit_poster_mutex);
            // Copied so that the call below runs without the mutex; a poster that calls
            // set_quit_message_poster would otherwise deadlock.
            poster = quit_poster;
        }
        if (poster) {
            poster(exit_code);
            // Control returns to the caller here, so code after a posted quit still runs.
            return;
        }
    }
    // Ends at once like a kill, but what was printed is not lost.
    std::cout.flush();
    // _Exit runs no destructors or atexit handlers and need not flush open C streams, so this has
    // to come first.
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

void set_quit_message_poster(std::function<void(int32_t exit_code)> poster) {
    std::lock_guard lock(quit_poster_mutex);
    quit_poster = std::move(poster);
}

bool acquire_single_instance_mutex(const std::string& name) {
    if (name.empty()) return false;
    std::error_code error;
    const bool acquired = platform::acquire_instance_lock(name, error);
    // A false result without an ERROR line means the lock was refused without an error, as when
    // another holder has it.
    if (error) log_error << "Cannot make the single-instance lock " << name << ": " << get_error_text(error.value());
    return acquired;
}

std::string get_error_text(int32_t error_code) {
    // Code 2 gives "err=2 (0x2) "; the cast shows a negative code as its 32-bit pattern, so -1
    // prints 0xFFFFFFFF.
    std::string text = string_format("err=%d (0x%X) ", error_code, static_cast<uint32_t>(error_code));
    text += std::system_category().message(error_code);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// errno is read as the argument, before the formatting can change it.
std::string get_error_text() { return get_error_text(errno); }

}  // namespace kelm::system
