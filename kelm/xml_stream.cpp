/*
 * Builds a node with its tag, an empty value and no children.
 */
#include "kelm/xml_stream.h"

#include "kelm/log.h"

namespace kelm {

xml_stream::xml_stream(const std::string& tag) : tag_(tag) {
    KELM_ASSERT(!tag.empty(), "xml_stream::xml_stream : invalid tag");
}

}  // namespace kelm
