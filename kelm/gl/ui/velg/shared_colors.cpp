#include "kelm/gl/ui/velg/shared_colors.h"

#include <array>
#include <cstddef>

namespace kelm::velg {

const item_colors& shared_colors::get() const {
    static const item_colors defaults{};
    return record_ ? *record_ : defaults;
}

void shared_colors::set(const rgba& first, const rgba& second) {
    // The last pairs made, looked at before making another: a table alternates a few. A small
    // ring, so that colours that keep changing (a fade, a picker) leave nothing behind.
    thread_local std::array<std::shared_ptr<const item_colors>, 8> recent;
    thread_local size_t next = 0;
    for (const std::shared_ptr<const item_colors>& kept : recent) {
        if (kept && kept->first == first && kept->second == second) {
            record_ = kept;
            return;
        }
    }
    record_ = std::make_shared<const item_colors>(item_colors{first, second});
    recent[next] = record_;
    next = (next + 1) % recent.size();
}

}  // namespace kelm::velg
