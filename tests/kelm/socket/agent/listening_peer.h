#pragma once
// A system of an agent's table for the tests: the agent's link to it ends at a raw listener of
// the test, which reads the commands the agent sends it.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "kelm/socket/agent/kestrix.h"
#include "kelm/socket/kestrix_command.h"
#include "kelm/socket/tcp_client.h"
#include "tests/kelm/socket/net_test_support.h"

namespace kelm::test {

class listening_peer {
public:
    // Enters the peer into the agent's table with a link of its own.
    listening_peer(socket::kestrix& agent, const std::string& name) {
        std::lock_guard lock(agent.mutex_);
        socket::system_info& record = agent.get_or_add_system(name);
        record.name = name;
        record.ip = "127.0.0.1";
        record.client = new socket::tcp_client("127.0.0.1", listener_.port(), socket::default_delimiter, "");
        stream_ = listener_.accept();
    }

    // The next command that arrives, as type and value; type -1 when none came in time.
    std::pair<int32_t, std::string> next_command(int timeout_ms = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        size_t end = std::string::npos;
        while ((end = received_.find(socket::default_delimiter)) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            received_ += stream_.read(1, 50);
        if (end == std::string::npos) return {-1, {}};
        int32_t type = -1;
        std::string value;
        std::string bin;
        socket::kestrix_command::parse(received_.substr(0, end), type, value, bin);
        received_.erase(0, end + std::string(socket::default_delimiter).size());
        return {type, value};
    }

private:
    raw_listener listener_;
    raw_stream stream_;
    std::string received_;
};

}  // namespace kelm::test
