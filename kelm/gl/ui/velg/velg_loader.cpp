/*
 * Supplies the fallback create_item, which ignores the tag and returns null.
 */
#include "kelm/gl/ui/velg/velg_loader.h"

#include "kelm/gl/ui/velg/item.h"

namespace kelm::velg {

std::unique_ptr<item> velg_loader::create_item(const std::string&) {
    return nullptr;
}

}  // namespace kelm::velg
