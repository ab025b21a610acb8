/*
 * Runs the options written in a text file as a nested walk of run_commands, in this process or in
 * an elevated copy of the program. The admin options choose between the two by asking whether the
 * process is already elevated. The copy is started with the plain option, so it takes the
 * in-process path itself. Either way the result comes back as an option_outcome, from which the
 * outer walk decides whether to go on.
 */
#include "libs/kestrix/command_files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <semaphore>
#include <sstream>

#include "kelm/log.h"
#include "kelm/string_utils.h"
#include "kelm/system/admin_command_file.h"
#include "kelm/system/file_operations.h"
#include "kelm/system/system_folders.h"
#include "kelm/system/process_tools.h"

namespace kestrix {
namespace {

constexpr const char* default_command_file = "config.txt";
// Counted from the return of run_command_with_callback, not from the start of the elevated
// program.
constexpr int elevated_wait_ms = 10000;
// A file that runs itself again would otherwise nest without end.
constexpr int max_nesting_depth = 16;

// Per thread, because a nested walk runs on its caller's stack; walks on other threads do not add
// to it.
thread_local int nesting_depth = 0;

bool ends_with_once(const std::string& option) { return option.ends_with("-once"); }

// Starts at 0, so an acquire succeeds only after a callback has released it.
std::counting_semaphore<1024>& completion_semaphore() {
    static std::counting_semaphore<1024> semaphore{0};
    return semaphore;
}

// An elevated run takes only a file that its user owns and nobody else may write.
bool read_command_file(const std::string& path, std::string& content) {
    if (kelm::system::is_process_elevated()) return kelm::system::read_admin_command_file(path, content);
    // A folder opens as a stream on Linux, and would read as an empty file.
    std::error_code not_checked;
    std::ifstream file(path);
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    if (!file || std::filesystem::is_directory(path, not_checked)) return false;
    std::ostringstream text;
    // Inserting an empty file sets the failbit of text, which is not consulted: the content is
    // then empty and the read still succeeds.
    text << file.rdbuf();
    content = text.str();
    return true;
}

option_outcome run_in_process(command_context& context, const std::string& option) {
    std::string path = default_command_file;
    context.take_optional_argument(path);
    kelm::log_info << "Loading config: " << path;

    std::string content;
    if (!read_command_file(path, content)) {
        kelm::log_error << "Failed to load config file: " << path;
        return option_outcome::failed_stop;
    }

    // The text is already in memory, so the file can go before its options run. A failed delete
    // does not stop them, but marks the outer walk as failed.
    if (ends_with_once(option)) {
        kelm::log_info << "Deleting config file: " << path;
        if (!kelm::system::delete_file(path)) {
            kelm::log_error << "Failed to delete config file: " << path;
            context.failed = true;
        }
    }
    // The outermost file runs at depth 0 and the sixteenth at depth 15; a seventeenth finds 16
    // here and is refused.
    if (nesting_depth >= max_nesting_depth) {
        kelm::log_error << "Command files nested more than " << max_nesting_depth << " levels: " << path;
        return option_outcome::failed_stop;
    }
    // Raised only around the nested walk, so files run one after another from the same list all
    // start at the same depth.
    ++nesting_depth;
    // A failure inside ends only the nested walk; the outer walk goes on, but ends with 1.
    const int32_t result = run_commands(parse_command_file(content));
    --nesting_depth;
    return result == 0 ? option_outcome::success : option_outcome::failed_continue;
}

option_outcome run_elevated(command_context& context, const std::string& option) {
    std::string path;
    const bool has_path = context.take_optional_argument(path);
    const std::string program = kelm::system::get_executable_path();
    if (program.empty()) {
        kelm::log_error << "Current process path is empty";
        return option_outcome::failed_stop;
    }
    std::vector<std::string> arguments = {program, ends_with_once(option) ? "-run-config-once" : "-run-config"};
    // Without a path the copy is given none and falls back on its own default_command_file.
    if (has_path) arguments.push_back(path);

    kelm::log_info << "Running admin command:";
    for (size_t i = 0; i < arguments.size(); ++i) kelm::log_info << "arg[" << i << "]: " << arguments[i];

    int32_t exit_code = 0;
    const bool finished = kelm::system::run_command_with_callback(arguments, [&exit_code](int32_t status) {
        kelm::log_info << "Finished with code: " << status;
        exit_code = status;
        completion_semaphore().release();
    });
    if (!finished) {
        // It failed, was refused or could not start (127): the walk goes on, but ends with 1.
        completion_semaphore().try_acquire();
        kelm::log_error << option << " did not complete successfully: code " << exit_code << ".";
        return option_outcome::failed_continue;
    }
    // Success needs the callback's release as well; without one in time the option counts as
    // failed, though the walk continues.
    if (!completion_semaphore().try_acquire_for(std::chrono::milliseconds(elevated_wait_ms))) {
        kelm::log_error << option << " did not complete successfully after " << elevated_wait_ms << " ms.";
        return option_outcome::failed_continue;
    }
    return option_outcome::success;
}

option_outcome run_config(command_context& context) { return run_in_process(context, context.current()); }

option_outcome run_config_admin(command_context& context) {
    const std::string option = context.current();
    if (kelm::system::is_process_elevated()) return run_in_process(context, option);
    return run_elevated(context, option);
}

}  // namespace

std::vector<std::pair<std::string, option_handler>> command_file_options() {
    return {{"-run-config", run_config},
            {"-run-config-once", run_config},
            {"-run-config-admin", run_config_admin},
            {"-run-config-admin-once", run_config_admin}};
}

// There is no quoting: a path with a space becomes two entries, and "//" inside an argument starts
// a comment, so "-re a//b" gives "-re" and "a". Line ends are not kept, so an option's argument
// may stand on the next line.
std::vector<std::string> parse_command_file(const std::string& text) {
    static const std::regex comment("(//|#).*", std::regex::ECMAScript);
    std::vector<std::string> options;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = kelm::string_utils::trim(std::regex_replace(line, comment, ""));
        if (line.empty()) continue;
        for (auto& piece : kelm::string_utils::split(line, ' ')) options.push_back(std::move(piece));
    }
    return options;
}

}  // namespace kestrix
