#pragma once
// font_handle: an item's font as a pointer to one shared description per distinct font. Nearly
// every item holds the default font, and a copy of it in each of the many items of a large table
// would cost more than the rest of a small item. The descriptions live as long as the process.

#include "kelm/gl/ui/velg/backend.h"

namespace kelm::velg {

class font_handle {
public:
    font_handle(const font_description& font) : font_(&shared(font)) {}
    operator const font_description&() const { return *font_; }
    const font_description& get() const { return *font_; }

private:
    static const font_description& shared(const font_description& font);

    const font_description* font_;
};

}  // namespace kelm::velg
