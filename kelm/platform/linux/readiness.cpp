/*
 * Waits on many sockets at once with epoll, and lets wake() end that wait through an eventfd
 * registered in the same set. add() ties a caller's key to a handle, and wait() hands back the
 * keys of the handles that have something to report, with wake_key standing for the eventfd.
 */
#include "kelm/platform/readiness.h"

#include <array>
#include <cerrno>
#include <climits>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelm::platform {
namespace {

constexpr int max_events_per_wait = 64;

// A negative timeout becomes -1, which epoll_wait takes as no limit. 3000000000 does not fit an
// int and becomes 2147483647, so such a wait can end early with nothing ready.
int clamp_timeout(int64_t timeout_ms) {
    if (timeout_ms < 0) return -1;
    return timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms);
}

}  // namespace

readiness_set::readiness_set()
    : poll_fd_(epoll_create1(EPOLL_CLOEXEC)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wake_key;
    if (is_open()) epoll_ctl(poll_fd_, EPOLL_CTL_ADD, wake_fd_, &event);
}

readiness_set::~readiness_set() {
    if (poll_fd_ >= 0) ::close(poll_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool readiness_set::is_open() const { return poll_fd_ >= 0 && wake_fd_ >= 0; }

// The key must differ from wake_key, or wait() would read the eventfd when this handle has events.
bool readiness_set::add(socket_handle handle, uint64_t key) {
    epoll_event event{};
    // EPOLLRDHUP: a peer's end is seen even when its last bytes have been read already.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = key;
    return epoll_ctl(poll_fd_, EPOLL_CTL_ADD, handle, &event) == 0;
}

bool readiness_set::remove(socket_handle handle) { return epoll_ctl(poll_fd_, EPOLL_CTL_DEL, handle, nullptr) == 0; }

void readiness_set::wake() {
    const uint64_t one = 1;
    // A full counter (never reached in practice) still leaves the wake-up readable.
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof(one));
}

bool readiness_set::wait(int64_t timeout_ms, std::vector<uint64_t>& ready) {
    ready.clear();
    std::array<epoll_event, max_events_per_wait> events{};
    const int count = epoll_wait(poll_fd_, events.data(), max_events_per_wait, clamp_timeout(timeout_ms));
    // A signal counts as a wait that ended with ready empty, just as a timeout does; other
    // failures return false.
    if (count < 0) return errno == EINTR;
    for (int i = 0; i < count; ++i) {
        const uint64_t key = events[static_cast<size_t>(i)].data.u64;
        if (key == wake_key) {
            // The read sets the counter back to zero, so several wake() calls can end in one
            // report. Left unread, the eventfd would make the next wait return at once.
            uint64_t rings = 0;
            [[maybe_unused]] const ssize_t taken = ::read(wake_fd_, &rings, sizeof(rings));
        }
        ready.push_back(key);
    }
    return true;
}

}  // namespace kelm::platform
