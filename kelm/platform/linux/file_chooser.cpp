/*
 * Asks the user for a file by running zenity as a child process and reading the path it prints.
 * The request becomes an argument list, the child writes to a pipe, and its output counts only if
 * it exits with status 0. The order matters: spawn, close our write end, read to the end, then
 * wait. The calling thread is blocked until the dialog is gone.
 */
#include "kelm/platform/file_chooser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kelm/platform/process.h"

extern char** environ;

namespace kelm::platform {
namespace {

constexpr const char* chooser_program = "zenity";

std::vector<std::string> chooser_arguments(const file_chooser_request& request) {
    std::vector<std::string> arguments = {chooser_program, "--file-selection"};
    if (request.save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    // The trailing slash makes zenity open the folder instead of selecting its last part as a file
    // name.
    if (!request.initial_folder.empty()) arguments.push_back("--filename=" + request.initial_folder + "/");
    for (const file_chooser_filter& filter : request.filters) {
        // A description "Images" with the patterns *.png and *.jpg gives --file-filter=Images |
        // *.png *.jpg.
        std::string text = "--file-filter=" + filter.description + " |";
        for (const std::string& pattern : filter.patterns) text += " " + pattern;
        arguments.push_back(text);
    }
    return arguments;
}

// Everything the child writes to its standard output, until it closes it.
std::string read_all(int fd) {
    std::string output;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) output.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    return output;
}

}  // namespace

file_chooser_answer run_file_chooser(const file_chooser_request& request) {
    const std::vector<std::string> arguments = chooser_arguments(request);
    std::vector<char*> argv;
    // These pointers lead into arguments, which must stay alive and unchanged until the spawn call
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2];
    // Close-on-exec: only the child's duplicate of the write end stays open in it.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    pid_t child = 0;
    // An argument vector through PATH, never a shell: the folder and filters stay plain text.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process still holds a write end, read_all would never see the end of the output.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return {{}, false};
    }
    // Read before waiting: a child blocked on a full pipe would never exit.
    std::string output = read_all(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // Cancelling the dialog gives a non-zero status, as does a failure; both drop the output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return {output, true};
}

bool has_file_chooser() {
    process_start start;
    start.arguments = {chooser_program};
    std::error_code missing;
    launch_arguments(start, missing);
    return !missing;
}

}  // namespace kelm::platform
