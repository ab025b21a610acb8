#include "kelm/socket/tcp_client_garbage_collector.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "kelm/scoped_duration_log.h"

namespace kelm::socket {
namespace {

std::mutex instance_mutex;
std::atomic<tcp_client_garbage_collector*> the_instance{nullptr};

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

tcp_client_garbage_collector::tcp_client_garbage_collector() {
    timer_.callback_ = [this] { collect(); };
    timer_.start_timer();
}

tcp_client_garbage_collector::~tcp_client_garbage_collector() {
    scoped_duration_log duration("~tcp_client_garbage_collector()", 0);
    timer_.stop_timer();
    std::lock_guard lock(mutex_);
    // Ask all to stop first, so that their threads end side by side, then wait for each.
    for (auto& client : retired_clients_) client->stop_client(false);
    while (!retired_clients_.empty()) retired_clients_.pop_front();
}

void tcp_client_garbage_collector::add(std::unique_ptr<tcp_client> client) {
    if (!client) return;
    std::lock_guard lock(mutex_);
    retired_clients_.push_back(std::move(client));
}

size_t tcp_client_garbage_collector::get_num_retired_clients() const {
    std::lock_guard lock(mutex_);
    return retired_clients_.size();
}

void tcp_client_garbage_collector::collect() {
    std::unique_ptr<tcp_client> client;
    {
        std::lock_guard lock(mutex_);
        if (retired_clients_.empty()) return;
        client = std::move(retired_clients_.front());
        retired_clients_.pop_front();
    }
    for (int check = 0; check < 500 && client->get_num_outgoing_messages() > 0; ++check)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace kelm::socket
