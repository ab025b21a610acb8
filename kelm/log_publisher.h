#pragma once
// What the log manager needs of the network that streams log messages between nodes.
// The socket layer provides it at start-up; the log manager owns it from then on.

#include <functional>

#include "kelm/log_message.h"

namespace kelm {

class log_publisher {
public:
    virtual ~log_publisher() = default;

    // Called on the log thread when it begins and when it ends.
    virtual void start() = 0;
    virtual void stop() = 0;

    // Called for each local message on the thread that added it; must not block on the network.
    virtual void publish(const log_message& message) = 0;
};

}  // namespace kelm
