/*
 * Keeps the back end in a function static that is never null; do not hold get_backend's reference
 * across set_backend, which can destroy the object.
 */
#include "kelm/gl/ui/velg/backend.h"

namespace kelm::velg {
namespace {

std::shared_ptr<backend>& installed_backend() {
    static std::shared_ptr<backend> current = std::make_shared<null_backend>();
    return current;
}

}  // namespace

backend& get_backend() {
    return *installed_backend();
}

void set_backend(std::shared_ptr<backend> installed) {
    installed_backend() = installed ? std::move(installed) : std::make_shared<null_backend>();
}

}  // namespace kelm::velg
