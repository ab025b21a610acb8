#pragma once
// A local HTTPS server for the HTTP client's tests and benchmark: tests/fixtures/https_test_server.py,
// started with a certificate authority made on the spot, on an ephemeral loopback port. Its paths
// are listed in the script. Another script of that folder built on it (the update server) starts
// the same way. Run it only inside a network namespace: the test's own, or another one that a
// launcher given to it starts the script in.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "tests/support/test_paths.h"

namespace kelm::test {

class https_test_server {
public:
    // Starts a program with its arguments without waiting for it; false when it could not.
    using launcher = std::function<bool(const std::vector<std::string>&)>;

    static bool start_here(const std::vector<std::string>& arguments) {
        platform::process_start start;
        start.arguments = arguments;
        return !platform::start_process(start, true);
    }

    // The script's own arguments follow the work folder and the parent process id.
    explicit https_test_server(const std::string& script = "https_test_server.py", const launcher& start = start_here,
                               const std::vector<std::string>& script_arguments = {}) {
        static int32_t count = 0;
        folder_ = (std::filesystem::temp_directory_path() /
                   ("kestrix-https-" + std::to_string(platform::process_id()) + "-" + std::to_string(count++)))
                      .string();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::create_directories(folder_, ignored);
        std::vector<std::string> arguments{"python3", kelm::test::fixtures_dir() + "/" + script, folder_,
                                           std::to_string(platform::process_id())};
        arguments.insert(arguments.end(), script_arguments.begin(), script_arguments.end());
        if (!start(arguments)) return;
        // Making the certificates takes a moment; the script writes its file once it listens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(folder_ + "/server") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(folder_ + "/server");
        in >> process_id_ >> port_;
    }

    ~https_test_server() {
        if (process_id_ != 0) {
            const platform::process_handle process = platform::open_process(process_id_);
            if (process) {
                process.terminate();
                process.wait_for_exit(std::chrono::seconds(5));
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    https_test_server(const https_test_server&) = delete;
    https_test_server& operator=(const https_test_server&) = delete;

    bool is_running() const { return port_ != 0; }
    uint16_t port() const { return static_cast<uint16_t>(port_); }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::string ca_path() const { return folder_ + "/ca.pem"; }
    // The server's work folder, where the script keeps its files.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    uint32_t process_id_ = 0;
    uint32_t port_ = 0;
};

// Byte i of a /bytes/<n> body.
inline char pattern_byte(size_t i) { return static_cast<char>(i % 251); }

inline std::string pattern_bytes(size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = pattern_byte(i);
    return bytes;
}

}  // namespace kelm::test
