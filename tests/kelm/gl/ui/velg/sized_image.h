#pragma once
// A skin image that is only a size: what drawing tests put into the interface's skin.

#include "kelm/gl/ui/velg/skin.h"

namespace kelm::velg::test {

class sized_image : public skin_image {
public:
    explicit sized_image(vec2i size) : size_(size) {}
    vec2i size() const override { return size_; }

private:
    vec2i size_;
};

}  // namespace kelm::velg::test
