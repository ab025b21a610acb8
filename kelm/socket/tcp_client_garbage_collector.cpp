#include "kelm/socket/tcp_client_garbage_collector.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "kelm/scoped_duration_log.h"
#include "kelm/timing/clock.h"

namespace kelm::socket {
namespace {

std::mutex instance_mutex;
std::atomic<tcp_client_garbage_collector*> the_instance{nullptr};

// How long a retired client may go on sending what it had queued.
constexpr uint64_t flush_time_ms = 500;
// Between two looks at the clients held.
constexpr auto collect_period = std::chrono::milliseconds(100);

}  // namespace

tcp_client_garbage_collector& tcp_client_garbage_collector::instance() {
    if (auto* existing = the_instance.load()) return *existing;
    std::lock_guard lock(instance_mutex);
    if (!the_instance.load()) the_instance.store(new tcp_client_garbage_collector());
    return *the_instance.load();
}

void tcp_client_garbage_collector::delete_instance() {
    instance();
    std::lock_guard lock(instance_mutex);
    delete the_instance.exchange(nullptr);
}

tcp_client_garbage_collector::tcp_client_garbage_collector() : thread_([this] { run(); }) {}

tcp_client_garbage_collector::~tcp_client_garbage_collector() {
    scoped_duration_log duration("~tcp_client_garbage_collector()", 0);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_up_.notify_all();
    thread_.join();
    std::lock_guard lock(mutex_);
    // Ask all to stop first, so that their threads end side by side, then wait for each.
    for (auto& retired : retired_clients_) retired.client->stop_client(false);
    // Oldest first, each waiting for its thread.
    for (auto& retired : retired_clients_) retired.client.reset();
    retired_clients_.clear();
}

void tcp_client_garbage_collector::add(std::unique_ptr<tcp_client> client) {
    if (!client) return;
    {
        std::lock_guard lock(mutex_);
        retired_clients_.push_back({std::move(client), get_time_ms(), false});
    }
    wake_up_.notify_all();
}

size_t tcp_client_garbage_collector::get_num_retired_clients() const {
    std::lock_guard lock(mutex_);
    return retired_clients_.size();
}

void tcp_client_garbage_collector::run() {
    for (;;) {
        {
            // An idle agent retires no client for hours: no wake-ups until one comes.
            std::unique_lock lock(mutex_);
            wake_up_.wait(lock, [this] { return stopping_ || !retired_clients_.empty(); });
            if (stopping_) return;
        }
        collect();
        std::unique_lock lock(mutex_);
        if (wake_up_.wait_for(lock, collect_period, [this] { return stopping_; })) return;
    }
}

void tcp_client_garbage_collector::collect() {
    std::vector<std::unique_ptr<tcp_client>> ended;
    {
        std::lock_guard lock(mutex_);
        const uint64_t now = get_time_ms();
        for (auto& retired : retired_clients_) {
            tcp_client& client = *retired.client;
            if (!retired.stop_asked &&
                (client.get_num_outgoing_messages() == 0 || now - retired.retired_at_ms >= flush_time_ms)) {
                client.stop_client(false);
                retired.stop_asked = true;
            }
            if (retired.stop_asked && client.is_finished()) ended.push_back(std::move(retired.client));
        }
        std::erase_if(retired_clients_, [](const retired_client& retired) { return !retired.client; });
    }
    // Outside the mutex: each destructor still joins its (ended) thread.
    ended.clear();
}

}  // namespace kelm::socket
