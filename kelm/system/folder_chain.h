#pragma once
// Private to the folder walks: the folders of the current descent by identity, so that a walk
// that follows links never enters a folder it is already inside (a link to a parent folder would
// make it endless).

#include <cstdint>
#include <utility>
#include <vector>

#include "kelm/platform/file_system.h"

namespace kelm::system {

class folder_chain {
public:
    // False when the folder is on the chain already; otherwise it is added.
    bool enter(const platform::file_status& folder) {
        const std::pair<uint64_t, uint64_t> identity{folder.device, folder.inode};
        for (const auto& on_chain : folders_)
            if (on_chain == identity) return false;
        folders_.push_back(identity);
        return true;
    }
    void leave() { folders_.pop_back(); }

private:
    std::vector<std::pair<uint64_t, uint64_t>> folders_;
};

}  // namespace kelm::system
