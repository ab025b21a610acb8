#pragma once
// Owner of the TCP clients the agent no longer needs. Each is given up to about 500 ms to send
// what it has queued, then deleted on the collector's own timer thread, one per 100 ms, so the
// agent never waits for a client thread to end.

#include <deque>
#include <memory>
#include <mutex>

#include "kelm/socket/tcp_client.h"
#include "kelm/timing/timer.h"

namespace kelm::socket {

class tcp_client_garbage_collector {
public:
    // Built on first use; its timer starts at once.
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
    tcp_client_garbage_collector();
    // Deletes the oldest retired client once its queue is empty or 500 checks have passed.
    void collect();

    mutable std::recursive_mutex mutex_;
    std::deque<std::unique_ptr<tcp_client>> retired_clients_;
    timer timer_{100};
};

}  // namespace kelm::socket
