#pragma once
// shared_colors: an item's two custom colours as a record shared by the items that hold the same
// pair. The thousands of cells, rows and grid lines of a large table hold a few pairs between
// them; a record of their own would cost each more memory than its colours are worth.

#include <memory>

#include "kelm/gl/ui/velg/velg_types.h"

namespace kelm::velg {

// An item's two custom colours.
struct item_colors {
    rgba first{1, 1, 1, 1};
    rgba second{1, 1, 1, 1};
};

class shared_colors {
public:
    // White, white until the first set.
    const item_colors& get() const;
    // A pair set lately by any item of this thread is shared, not made again.
    void set(const rgba& first, const rgba& second);

private:
    std::shared_ptr<const item_colors> record_;
};

}  // namespace kelm::velg
