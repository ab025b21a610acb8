#pragma once
// Owner of the TCP clients the agent no longer needs. Each is given up to about 500 ms to send
// what it has queued, then asked to stop, and deleted on the collector's own thread once its
// thread has ended, so the agent never waits for a client thread to end. The collector's thread
// looks every 100 ms while it holds a client and sleeps until the next one comes otherwise. A
// retired client never reconnects after that, and one whose thread is still inside a connect
// attempt to a peer that has gone (up to the connect time-out) holds up neither the collector nor
// the other clients.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kelm/socket/tcp_client.h"

namespace kelm::socket {

class tcp_client_garbage_collector {
public:
    // Built on first use; its thread starts at once.
    static tcp_client_garbage_collector& instance();
    // Deletes the collector (building it first when there is none) with every client it still
    // holds; a later instance() builds a new one. For the end of the program.
    static void delete_instance();

    ~tcp_client_garbage_collector();
    tcp_client_garbage_collector(const tcp_client_garbage_collector&) = delete;
    tcp_client_garbage_collector& operator=(const tcp_client_garbage_collector&) = delete;

    // Takes ownership; a null client is ignored.
    void add(std::unique_ptr<tcp_client> client);

    size_t get_num_retired_clients() const;

private:
    struct retired_client {
        std::unique_ptr<tcp_client> client;
        uint64_t retired_at_ms = 0;
        bool stop_asked = false;
    };

    tcp_client_garbage_collector();
    // Asks every retired client whose queue is empty, or that has had its 500 ms, to stop, and
    // deletes those whose thread has ended.
    void collect();
    void run();

    mutable std::recursive_mutex mutex_;
    std::condition_variable_any wake_up_;  // a client came, or the collector is going
    std::vector<retired_client> retired_clients_;  // oldest first
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kelm::socket
