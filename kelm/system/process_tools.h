#pragma once
// Process tools of the system: starting programs (blocking, in the background, with
// administrator rights, after another process has ended) with a completion callback; whether
// this process runs elevated; finding a running process by its image file name; ending this
// process in order; the single-instance lock; and the text of a system error code.
// Programs are started from their argument vector: no argument is ever read by a shell.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kelm/platform/process.h"

namespace kelm::system {

struct run_command_options {
    std::vector<std::string> arguments;          // [0]: the program; then its arguments
    std::string working_directory;               // empty: the current folder at the time of the call
    std::function<void(int32_t)> on_finished;    // called with the exit status once the program ended
    bool run_in_background = false;              // do not block the caller
    bool run_as_administrator = false;           // elevate, unless this process is elevated already
    uint32_t wait_for_process_id = 0;            // start only after this process has ended; 0: none
    uint32_t wait_timeout = 10;                  // seconds for that wait, then start anyway; 0: no limit
};

// Logs the command and starts it. False for an empty argument list (nothing logged). With a
// callback and in the background: true once the waiter thread runs; the callback then gets the
// program's exit status on that thread. With a callback in the foreground: blocks until the
// program ended, calls the callback here and is true when the status is 0. Without a callback:
// true when the program was started (in the foreground only once any wait is over); it is not
// waited for. A program that cannot be started gives the status 127 and an ERROR line.
bool run_command(const run_command_options& options);
bool run_command(const std::vector<std::string>& arguments, const std::string& working_directory,
                 const std::function<void(int32_t)>& on_finished, bool run_in_background,
                 bool run_as_administrator);
// The elevated relaunch: blocks until the elevated program ended, then calls `on_finished` here.
bool run_command_with_callback(const std::vector<std::string>& arguments,
                               const std::function<void(int32_t)>& on_finished);

// The text that run_command logs after "> " for these options.
std::string get_command_line_text(const run_command_options& options);

// Whether this process runs elevated; asked once, then kept for the process's life.
bool is_process_elevated();
// Asks now, without the cache.
bool query_token_elevation();

// The first running process (lowest id) whose executable's file name equals the file name of
// `path`, extension included and case ignored. An empty handle when none matches; processes
// that cannot be read (other users') do not match.
platform::process_handle find_process_by_image_name(const std::string& path);

// Ends this process in order: shows the taskbar, hands `post_quit` to the log manager, runs the
// slots of quit_signal(), then either posts the quit message with `exit_code` to the message loop
// (`post_quit`) or ends the process at once with it. Without a message loop a posted quit ends
// the process too.
void quit_process(int32_t exit_code, bool post_quit);

// The GUI run installs how a quit message reaches its loop; an empty function removes it.
void set_quit_message_poster(std::function<void(int32_t exit_code)> poster);

// True when this process now holds the single-instance lock `name` for the rest of its life;
// false for an empty name, when the lock cannot be made, or when another holder has it.
bool acquire_single_instance_mutex(const std::string& name);

// "err=<code> (0x<CODE>) " followed by the system's text for the error code.
std::string get_error_text(int32_t error_code);
// The same for the calling thread's last system error (errno).
std::string get_error_text();

}  // namespace kelm::system
