#pragma once
// Starting programs and watching processes. A program is always started from an argument
// vector, never through a shell, so no argument can be re-read as a command. What to start,
// when and how to report it is the system tools' business; this header only does it.

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace kelm::platform {

// Marks a wait without limit.
inline constexpr std::chrono::milliseconds no_time_limit{-1};

struct process_start {
    std::vector<std::string> arguments;   // [0]: the program, a path or a name looked up in PATH
    std::string working_directory;        // empty: the caller's current folder
    std::vector<std::string> environment; // "NAME=value" entries; empty: ours at the start
    bool elevated = false;                // with administrator rights (see launch_arguments)
    uint32_t wait_for_process_id = 0;     // start only once this process has ended; 0: at once
    std::chrono::milliseconds wait_timeout = no_time_limit;  // longest such wait, then start anyway
};

// The argument vector that start_process and run_process hand to the system: `arguments` with
// the program resolved to a full path, or, for an elevated start through a launcher, the
// launcher, "env", "--chdir=<folder>", the start's KESTRIX_ variables, "KESTRIX_ELEVATED=1" and
// those (pkexec resets the environment and the folder). An elevated start without launcher only
// sets KESTRIX_ELEVATED=1.
// Empty with `error` set when the program cannot be found.
std::vector<std::string> launch_arguments(const process_start& start, std::error_code& error);

// Replaces the launcher of elevated starts (by default "pkexec" for a user other than root and
// none for root). A launcher set here is used whoever runs; tests set one that asks nothing.
// An empty one brings the default back.
void set_elevation_launcher(std::vector<std::string> launcher);

// Waits for the process given in `start` (if any), starts the program and blocks until it ended.
// `exit_status` is its exit code, or 128 plus the signal number that ended it.
std::error_code run_process(const process_start& start, int32_t& exit_status);

// Starts a program that lives on its own: it is not our child, is never reaped by us and
// survives our exit. The wait for `wait_for_process_id` runs inside the new process, so it may
// wait for the caller itself. With `return_at_once` the call returns as soon as that process
// exists; otherwise it blocks through the wait until the program was started or failed to start.
std::error_code start_process(const process_start& start, bool return_at_once);

// Our environment now, as "NAME=value" entries: a start made later on another thread takes
// what was set when it was asked for.
std::vector<std::string> environment_snapshot();

// Blocks until the process has ended or `timeout` passed (no_time_limit: none). True when it
// ended, or never existed.
bool wait_for_process_exit(uint32_t process_id, std::chrono::milliseconds timeout);

// Whether this process runs with administrator rights: KESTRIX_ELEVATED "1" or "0" when it is
// set to one of them, else whether it runs as root.
bool is_elevated();

// An open reference to a running process that stays bound to it even after its id is reused.
class process_handle {
public:
    process_handle() = default;
    ~process_handle();
    process_handle(process_handle&& other) noexcept;
    process_handle& operator=(process_handle&& other) noexcept;
    process_handle(const process_handle&) = delete;
    process_handle& operator=(const process_handle&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    explicit operator bool() const { return is_open(); }
    uint32_t id() const { return id_; }
    void close();

    // True when the process ended within `timeout` (no_time_limit: wait for ever).
    bool wait_for_exit(std::chrono::milliseconds timeout) const;
    // Ends the process at once, as a kill does.
    std::error_code terminate() const;

private:
    friend process_handle open_process(uint32_t process_id);
    process_handle(int descriptor, uint32_t id) : descriptor_(descriptor), id_(id) {}

    int descriptor_ = -1;
    uint32_t id_ = 0;
};

// An empty handle when the process does not exist.
process_handle open_process(uint32_t process_id);

// Ids of the running processes in ascending order.
std::vector<uint32_t> list_process_ids();

// Full path of the process's executable; empty when it cannot be read (another user's process,
// a kernel thread, a process that has ended). A program whose file was replaced while it runs
// keeps its path.
std::string process_image_path(uint32_t process_id);

}  // namespace kelm::platform
