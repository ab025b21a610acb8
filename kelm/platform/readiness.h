#pragma once
// Readiness of socket handles for the socket layer's event loops: a set of handles watched for
// data to read (or an end of stream), plus a wake-up that any thread can ring. One wait blocks
// until a watched handle is ready, the wake-up rang or the time-out passed; an idle set costs
// nothing.

#include <cstdint>
#include <vector>

#include "kelm/platform/socket.h"

namespace kelm::platform {

class readiness_set {
public:
    // The key a wait reports for the wake-up.
    static constexpr uint64_t wake_key = 0;

    // is_open() tells whether the OS gave the two descriptors it needs.
    readiness_set();
    ~readiness_set();
    readiness_set(const readiness_set&) = delete;
    readiness_set& operator=(const readiness_set&) = delete;

    bool is_open() const;

    // Watches the handle for reading under a key other than wake_key; level-triggered: a handle
    // with unread data or a pending end is reported by every wait.
    bool add(socket_handle handle, uint64_t key);
    // Stops watching; must come before the handle is closed, or the number's next owner could
    // be taken for it.
    bool remove(socket_handle handle);

    // Any thread; a ring before the wait is kept for it. Rings before one wait count once.
    void wake();

    // Blocks at most timeout_ms (negative: without limit) and fills ready with the keys of the
    // ready handles, wake_key when the wake-up rang (which the wait takes back). False on a
    // failure other than an interruption, which returns true with nothing ready.
    bool wait(int64_t timeout_ms, std::vector<uint64_t>& ready);

private:
    int poll_fd_;
    int wake_fd_;
};

}  // namespace kelm::platform
