/*
 * Starts programs, waits for them and looks up running processes. Both run_process and
 * start_process first call prepare, which resolves the program, adds the elevation launcher where
 * one is needed and builds the argument and environment arrays. run_process then spawns a child
 * and waits for its exit status, while start_process forks twice and learns over a pipe whether
 * the exec worked. Waiting for foreign processes goes through pidfds, either for one call or held
 * open in a process_handle. Code that runs between fork and exec has to keep to async-signal-safe
 * calls, hence the early preparation.
 */
#include "kelm/platform/process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>

#include "kelm/platform/linux/file_descriptor.h"

extern char** environ;

namespace kelm::platform {
namespace {

using linux_detail::file_descriptor;
using linux_detail::last_error;

constexpr const char* elevated_variable = "KESTRIX_ELEVATED";

// Guards injected_launcher, which set_elevation_launcher may replace while another thread starts a
// process.
std::mutex launcher_mutex;
std::optional<std::vector<std::string>> injected_launcher;

std::vector<std::string> elevation_launcher() {
    std::lock_guard lock(launcher_mutex);
    // An injected launcher wins even for root; otherwise root needs none, and an empty list means
    // the program is started directly.
    if (injected_launcher) return *injected_launcher;
    if (geteuid() == 0) return {};
    return {"pkexec"};
}

std::string current_folder() {
    char path[PATH_MAX] = {};
    return getcwd(path, sizeof(path)) ? std::string(path) : std::string();
}

std::string absolute_from_here(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    // Made absolute up front because the child may change its folder before the exec, which would
    // turn a relative path into another file.
    return current_folder() + "/" + path;
}

bool is_executable_file(const std::string& path) {
    std::error_code ignored;
    // Folders usually carry the execute bit too, so access alone would accept them.
    return std::filesystem::is_regular_file(path, ignored) && access(path.c_str(), X_OK) == 0;
}

// As execvp finds a program, but up front: the forked child of start_process may not allocate.
std::string resolve_program(const std::string& name, std::error_code& error) {
    error.clear();
    if (name.find('/') != std::string::npos) {
        const std::string path = absolute_from_here(name);
        if (!is_executable_file(path))
            error = std::error_code(access(path.c_str(), F_OK) == 0 ? EACCES : ENOENT, std::system_category());
        return error ? std::string() : path;
    }
    const char* search = std::getenv("PATH");
    std::string folders = (search && *search) ? search : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    // An empty PATH entry means the current folder. The "<=" lets a trailing colon count: for
    // "/bin:" the first round ends at 4, the second starts at 5, the text's size, and tries ".";
    // then begin is 6 and the loop ends.
    while (!name.empty() && begin <= folders.size()) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const std::string folder = end > begin ? folders.substr(begin, end - begin) : ".";
        const std::string candidate = absolute_from_here(folder + "/" + name);
        if (is_executable_file(candidate)) return candidate;
        begin = end + 1;
    }
    error = std::error_code(ENOENT, std::system_category());
    return {};
}

std::vector<std::string> start_environment(const process_start& start) {
    // An empty list stands for this process's own environment, so a start cannot ask for an empty
    // one.
    return start.environment.empty() ? environment_snapshot() : start.environment;
}

// The start's environment, with KESTRIX_ELEVATED=1 in place of any earlier value when elevated.
std::vector<std::string> child_environment(const process_start& start) {
    std::vector<std::string> variables = start_environment(start);
    if (!start.elevated) return variables;
    const std::string prefix = std::string(elevated_variable) + "=";
    // Older entries have to go, because getenv returns the first match and would not reach the one
    // appended below. The prefix includes "=", so a longer name that merely begins the same is
    // kept.
    std::erase_if(variables, [&prefix](const std::string& entry) { return entry.starts_with(prefix); });
    variables.push_back(prefix + "1");
    return variables;
}

// The program's own settings, every KESTRIX_ variable but the elevation marker: a launcher that
// clears the environment (pkexec) would otherwise start a copy on another machine's settings.
std::vector<std::string> own_settings(const process_start& start) {
    const std::string marker = std::string(elevated_variable) + "=";
    std::vector<std::string> settings;
    for (const std::string& entry : start_environment(start))
        if (entry.starts_with("KESTRIX_") && !entry.starts_with(marker)) settings.push_back(entry);
    return settings;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    // exec finds the end of the list by this null. The other pointers lead into the strings
    // themselves and hold only while texts and its entries stay unchanged.
    pointers.push_back(nullptr);
    return pointers;
}

// Everything the system call needs, made before any fork.
struct prepared_start {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // Both pointer lists lead into the string vectors above, so those must not change once prepare
    // has filled this, and a copy would still point into the original.
    std::vector<char*> argument_pointers;
    std::vector<char*> environment_pointers;
    std::string folder;
};

std::error_code prepare(const process_start& start, prepared_start& prepared) {
    std::error_code error;
    prepared.arguments = launch_arguments(start, error);
    if (error) return error;
    // The launcher itself (pkexec, env) is looked up too; the program was found already.
    prepared.arguments.front() = resolve_program(prepared.arguments.front(), error);
    if (error) return error;
    prepared.environment = child_environment(start);
    // Taken last, once both lists are final; a later push_back could move the strings and leave
    // the pointers dangling.
    prepared.argument_pointers = pointers_to(prepared.arguments);
    prepared.environment_pointers = pointers_to(prepared.environment);
    prepared.folder = start.working_directory;
    return {};
}

int64_t monotonic_now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 345678901 ns give 12345; the fraction of a millisecond is cut.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits on a pidfd, which turns readable when its process ends (a zombie counts as ended).
// Only async-signal-safe calls: start_process runs this in a forked child.
bool wait_on_pidfd(int descriptor, int64_t timeout_ms) {
    // A negative timeout waits without limit and 0 only looks once. The deadline is fixed here and
    // the time left is worked out anew each round, so interrupting signals do not lengthen the
    // wait.
    const int64_t deadline = timeout_ms < 0 ? -1 : monotonic_now_ms() + timeout_ms;
    for (;;) {
        const int64_t left = deadline < 0 ? -1 : std::max<int64_t>(0, deadline - monotonic_now_ms());
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

int open_pidfd(uint32_t process_id) {
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(process_id), 0));
}

// Async-signal-safe, like wait_on_pidfd.
bool wait_for_exit_raw(uint32_t process_id, int64_t timeout_ms) {
    const int descriptor = open_pidfd(process_id);
    // No such process means it has already ended, which counts as success. Other failures give
    // false, as a timeout does.
    if (descriptor < 0) return errno == ESRCH;
    const bool ended = wait_on_pidfd(descriptor, timeout_ms);
    ::close(descriptor);
    return ended;
}

void reset_signals() {
    // Ignored signals stay ignored across exec (SIGPIPE in a server), and the mask is inherited.
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    // exec itself puts handlers back to the default, but not ignored signals.
    sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

int32_t status_from_wait(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shells' convention: a program killed by SIGKILL (9) gives 137, while a normal exit with
    // 3 gives 3.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return status;
}

std::error_code wait_for_child(pid_t child, int32_t& exit_status) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return last_error();
    exit_status = status_from_wait(status);
    return {};
}

// Runs in the grandchild of start_process: async-signal-safe calls only, then exec.
[[noreturn]] void become_program(const prepared_start& prepared, const process_start& start, int report) {
    setsid();  // its own session: a terminal hang-up of ours does not end it
    reset_signals();
    // The result is not looked at: the program is started after the timeout as well.
    if (start.wait_for_process_id != 0) wait_for_exit_raw(start.wait_for_process_id, start.wait_timeout.count());
    if (prepared.folder.empty() || chdir(prepared.folder.c_str()) == 0)
        execve(prepared.argument_pointers[0], prepared.argument_pointers.data(), prepared.environment_pointers.data());
    // Reached only when chdir or execve failed. errno is saved at once, before write can change
    // it.
    const int failure = errno;
    [[maybe_unused]] const ssize_t written = write(report, &failure, sizeof(failure));
    // _exit skips the exit handlers and the buffered output copied from the parent, which would
    // otherwise run or appear twice.
    _exit(127);
}

}  // namespace

std::vector<std::string> launch_arguments(const process_start& start, std::error_code& error) {
    error.clear();
    if (start.arguments.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    std::vector<std::string> arguments = start.arguments;
    arguments.front() = resolve_program(arguments.front(), error);
    if (error) return {};
    std::vector<std::string> launcher = start.elevated ? elevation_launcher() : std::vector<std::string>();
    if (launcher.empty()) return arguments;
    // env would take a program path holding "=" for one more variable.
    if (arguments.front().find('=') != std::string::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // The launcher may change the folder (pkexec does), so env sets it again by an absolute path.
    const std::string folder = start.working_directory.empty() ? current_folder()
                                                               : absolute_from_here(start.working_directory);
    launcher.insert(launcher.end(), {"env", "--chdir=" + folder});
    const std::vector<std::string> settings = own_settings(start);
    launcher.insert(launcher.end(), settings.begin(), settings.end());
    // A full result reads: pkexec env --chdir=/work KESTRIX_A=1 KESTRIX_ELEVATED=1 /usr/bin/tool
    // arg. env takes the entries with "=" as variables up to the first one without, which is the
    // program.
    launcher.push_back(std::string(elevated_variable) + "=1");
    launcher.insert(launcher.end(), arguments.begin(), arguments.end());
    return launcher;
}

std::vector<std::string> environment_snapshot() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) variables.emplace_back(*entry);
    return variables;
}

void set_elevation_launcher(std::vector<std::string> launcher) {
    std::lock_guard lock(launcher_mutex);
    // An empty list brings back the default choice between pkexec and none.
    if (launcher.empty())
        injected_launcher.reset();
    else
        injected_launcher = std::move(launcher);
}

std::error_code run_process(const process_start& start, int32_t& exit_status) {
    prepared_start prepared;
    if (const std::error_code error = prepare(start, prepared)) return error;
    // Blocks the caller, since a spawned child cannot do this wait itself. The spawn follows even
    // after a timeout.
    if (start.wait_for_process_id != 0) wait_for_process_exit(start.wait_for_process_id, start.wait_timeout);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!prepared.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, prepared.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t pipe_only;
    sigemptyset(&none);
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    // The same clean signal state that reset_signals gives in start_process: an empty mask and the
    // default action for SIGPIPE.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe_only);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;
    // glibc reports a failed exec or chdir of the child here, not through the exit status.
    const int spawned = posix_spawn(&child, prepared.argument_pointers[0], &actions, &attributes,
                                    prepared.argument_pointers.data(), prepared.environment_pointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::error_code(spawned, std::system_category());
    return wait_for_child(child, exit_status);
}

std::error_code start_process(const process_start& start, bool return_at_once) {
    prepared_start prepared;
    if (const std::error_code error = prepare(start, prepared)) return error;
    int ends[2];
    // Close-on-exec is what reports success: the exec closes the program's copy of the write end,
    // and the reader sees the end of the pipe.
    if (pipe2(ends, O_CLOEXEC) != 0) return last_error();
    file_descriptor report_read(ends[0]);
    file_descriptor report_write(ends[1]);

    // Two forks: the middle process ends at once, so the program is handed to init and never
    // becomes a zombie of ours. posix_spawn cannot wait for another process before the exec.
    const pid_t middle = fork();
    if (middle < 0) return last_error();
    if (middle == 0) {
        const pid_t program = fork();
        if (program == 0) become_program(prepared, start, report_write.get());
        // Tells the parent whether the second fork worked; 127 becomes
        // resource_unavailable_try_again below.
        _exit(program < 0 ? 127 : 0);
    }
    // The parent's own copy of the write end has to be closed, or the read below would never see
    // the end of the pipe.
    report_write.reset();
    int32_t middle_status = 0;
    if (const std::error_code error = wait_for_child(middle, middle_status)) return error;
    if (middle_status != 0) return std::make_error_code(std::errc::resource_unavailable_try_again);
    // Returning here leaves a failed chdir or exec unreported. Without it the caller also sits
    // through the program's wait for wait_for_process_id, as the pipe stays open until the exec.
    if (return_at_once) return {};

    // The pipe closes on a successful exec; a failed one sends its errno first.
    int failure = 0;
    ssize_t got = 0;
    do got = read(report_read.get(), &failure, sizeof(failure));
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof(failure))) return std::error_code(failure, std::system_category());
    return {};
}

bool wait_for_process_exit(uint32_t process_id, std::chrono::milliseconds timeout) {
    return wait_for_exit_raw(process_id, timeout.count());
}

bool is_elevated() {
    // The variable decides before the user id does: "0" gives false even for root, and any value
    // other than "0" or "1" falls through to the id.
    const char* value = std::getenv(elevated_variable);
    if (value && std::strcmp(value, "1") == 0) return true;
    if (value && std::strcmp(value, "0") == 0) return false;
    return geteuid() == 0;
}

process_handle::~process_handle() { close(); }

// The source is left with -1 and 0, so its destructor closes nothing and the descriptor keeps a
// single owner.
process_handle::process_handle(process_handle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), id_(std::exchange(other.id_, 0)) {}

process_handle& process_handle::operator=(process_handle&& other) noexcept {
    // Without this check a self-assignment would close its own descriptor and lose the process.
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void process_handle::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    id_ = 0;
}

bool process_handle::wait_for_exit(std::chrono::milliseconds timeout) const {
    // A closed handle gives false at once, the same answer as a timeout.
    return is_open() && wait_on_pidfd(descriptor_, timeout.count());
}

std::error_code process_handle::terminate() const {
    if (!is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
    // Through the pidfd: a plain kill() could hit an unrelated process that reused the id.
    if (syscall(SYS_pidfd_send_signal, descriptor_, SIGKILL, nullptr, 0) != 0) return last_error();
    return {};
}

process_handle open_process(uint32_t process_id) {
    // pidfd_open sets close-on-exec itself: started programs do not inherit the handle.
    const int descriptor = open_pidfd(process_id);
    // The result is then a closed handle, which callers can tell by is_open. An open one stays
    // tied to this very process even if its id is used again later.
    if (descriptor < 0) return {};
    return process_handle(descriptor, process_id);
}

std::vector<uint32_t> list_process_ids() {
    std::vector<uint32_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; the names made of digits alone
        // are the processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ids.push_back(static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10)));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string process_image_path(uint32_t process_id) {
    // /proc/<pid>/exe holds the whole path; comm is cut at 15 characters.
    const std::string link = "/proc/" + std::to_string(process_id) + "/exe";
    char path[PATH_MAX] = {};
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // process that has ended, or whose link this user may not read, gives an empty path.
    const ssize_t length = readlink(link.c_str(), path, sizeof(path) - 1);
    if (length <= 0) return {};
    std::string image(path, static_cast<size_t>(length));
    // Linux adds this to the link once the program's file has been removed or replaced, as an
    // update does: "/opt/tool (deleted)" becomes "/opt/tool".
    constexpr std::string_view replaced = " (deleted)";
    if (image.size() > replaced.size() && image.ends_with(replaced)) image.resize(image.size() - replaced.size());
    return image;
}

}  // namespace kelm::platform
