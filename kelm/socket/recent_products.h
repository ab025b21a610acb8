#pragma once
// The lists of recently chosen products: at most one entry per product name, the current choice
// at the front.

#include <deque>
#include <string>

#include "kelm/product_version_info.h"

namespace kelm::socket {

using recent_product_list = std::deque<product_version_info>;

// Makes the entry of that product name the front by swapping it with the front entry (the
// others stay where they are), or pushes a new one there (version 0.0.0, built now).
void push_recent_product(recent_product_list& list, const std::string& product_name);

// push_recent_product with the record's product name, then the whole record into the front entry.
// The configuration file's saved front may lack a version and is taken as it is.
void push_recent_product_version(recent_product_list& list, const product_version_info& version);

// A version named as the combos show it (a display name: the executable's file name without
// extension) pushed as above; false, nothing changed, when the name does not parse into a record
// with a version.
bool push_recent_version_text(recent_product_list& list, const std::string& display_name);

}  // namespace kelm::socket
