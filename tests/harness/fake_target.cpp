// A stand-in for the target application in the agent's tests. It writes the arguments it was
// started with to "<its path>.arguments", one a line; it answers each status request of the
// loopback status link with its own path as identity, notes each quit request as a line of
// "<its path>.quits" and then quits, unless "-stubborn" is among its arguments.
// KESTRIX_FAKE_TARGET holds "<request port> <status port> <owner pid>"; it ends as soon as the
// owner has ended, so that it never outlives its test.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kelm/platform/host.h"
#include "kelm/platform/process.h"
#include "kelm/socket/agent/kestrix_command_type.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/socket_udp.h"

namespace {

using kelm::socket::kestrix_command;

struct link_ports {
    int32_t request = 0;
    int32_t status = 0;
    uint32_t owner = 0;
};

void write_arguments(const std::string& own_path, int argc, char** argv) {
    const std::string path = own_path + ".arguments";
    {
        std::ofstream out(path + ".tmp");
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    std::filesystem::rename(path + ".tmp", path);
}

bool has_argument(int argc, char** argv, const std::string& wanted) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] == wanted) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* setting = std::getenv("KESTRIX_FAKE_TARGET");
    link_ports ports;
    if (!setting || !(std::istringstream(setting) >> ports.request >> ports.status >> ports.owner)) return 2;
    const std::string own_path = kelm::platform::executable_path();
    write_arguments(own_path, argc, argv);
    const bool stubborn = has_argument(argc, argv, "-stubborn");

    kelm::socket::socket_udp link(1);
    for (int round = 0;; ++round) {
        if (round % 20 == 0 && kelm::platform::wait_for_process_exit(ports.owner, std::chrono::milliseconds(0))) return 0;
        std::string datagram;
        if (link.receive(datagram, ports.request, "", 0, "127.0.0.1") <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        int32_t type = -1;
        std::string value;
        std::string bin;
        if (!kestrix_command::parse(datagram, type, value, bin)) continue;
        if (type == kelm::socket::command_target_status_request) {
            link.send_string(kestrix_command::serialize(kelm::socket::command_target_status, own_path, {}), ports.status,
                             "127.0.0.1");
        } else if (type == kelm::socket::command_quit_target) {
            std::ofstream(own_path + ".quits", std::ios::app) << "quit\n";
            if (!stubborn) return 0;
        }
    }
}
