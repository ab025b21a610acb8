/*
 * Runs Xvfb as a child process and holds its pid from the start until end(). The constructor tries
 * display numbers until a start succeeds, so callers check running() before using name(), which
 * can be set even when no server came up. A test may call end() early; the destructor's second
 * call then does nothing.
 */
#pragma once
// An X server that a test starts for itself, on a free display number, and can end under the
// programs that use it. Header-only: only display tests include it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kelm::test {

class own_x_server {
public:
    explicit own_x_server(const std::string& screen = "640x480x24") {
        // Process 1234 begins at 434, then tries 447, 460 and so on below 1000; the pid spreads
        // test programs running at once over different numbers.
        for (int number = 400 + getpid() % 400; number < 1000 && pid_ <= 0; number += 13) start(number, screen);
    }
    ~own_x_server() { end(); }
    own_x_server(const own_x_server&) = delete;
    own_x_server& operator=(const own_x_server&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& name() const { return name_; }
    void end() {
        // Without this guard, kill with -1 would signal every process the user may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    void start(int number, const std::string& screen) {
        using namespace std::chrono_literals;
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return;
        name_ = ":" + std::to_string(number);
        std::vector<std::string> words = {"Xvfb", name_, "-nolisten", "tcp", "-screen", "0", screen};
        std::vector<char*> arguments;
        // These pointers lead into the strings of words, so words must stay unchanged until the
        // spawn.
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid_, "Xvfb", &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) {
            // A failed spawn leaves the pid unspecified; -1 lets the constructor try the next
            // number.
            pid_ = -1;
            return;
        }
        // Up once its socket is there; gone when another server took the number first.
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            if (std::filesystem::exists(socket)) return;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;
        }
        end();
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace kelm::test
