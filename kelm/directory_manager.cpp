#include "kelm/directory_manager.h"

namespace kelm {

directory_manager& directory_manager::instance() {
    static directory_manager* const manager = new directory_manager();
    return *manager;
}

const std::string& directory_manager::get_directory(uint32_t id) const {
    static const std::string none;
    std::lock_guard lock(mutex_);
    const auto found = directories_.find(id);
    // Map nodes never move, so the reference stays valid after the lock is released.
    return found == directories_.end() ? none : found->second;
}

void directory_manager::set_directory(uint32_t id, const std::string& path) {
    std::lock_guard lock(mutex_);
    directories_[id] = path;
}

}  // namespace kelm
