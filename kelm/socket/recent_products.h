#pragma once
// The lists of recently used target products: at most one entry per product name, the most
// recent at the front.

#include <deque>
#include <string>

#include "kelm/product_version_info.h"

namespace kelm::socket {

using recent_product_list = std::deque<product_version_info>;

// Moves the entry of that product name to the front, or pushes a new one there (version 0.0.0,
// built now).
void push_recent_product(recent_product_list& list, const std::string& product_name);

// push_recent_product with the version's product name, then the whole version into the front
// entry.
void push_recent_version(recent_product_list& list, const product_version_info& version);

}  // namespace kelm::socket
