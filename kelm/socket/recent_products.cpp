/*
 * Every push goes through push_recent_product, which leaves the chosen product at the front, even
 * of an empty list; the versioned pushes rely on this to overwrite front() with the full record.
 */
#include "kelm/socket/recent_products.h"

#include <algorithm>
#include <utility>

#include "kelm/string_utils.h"

namespace kelm::socket {

void push_recent_product(recent_product_list& list, const std::string& product_name) {
    // Records keep their product names lower-cased.
    const std::string name = string_utils::to_lower(product_name);
    const auto found = std::find_if(list.begin(), list.end(), [&name](const product_version_info& entry) {
        return entry.get_product_name() == name;
    });
    if (found != list.end()) {
        // Choosing c in a, b, c gives c, b, a, so the order behind the front is not strictly by
        // recency.
        std::swap(*found, list.front());
        return;
    }
    list.push_front(product_version_info(name, version_number(), 0, timing::date_time::now(), ""));
}

void push_recent_product_version(recent_product_list& list, const product_version_info& version) {
    push_recent_product(list, version.get_product_name());
    list.front() = version;
}

bool push_recent_version_text(recent_product_list& list, const std::string& display_name) {
    product_version_info version;
    // The checks run left to right, so has_version() sees only a parsed record.
    if (display_name.empty() || !version.parse_file_name(display_name + ".exe") || !version.has_version()) return false;
    push_recent_product_version(list, version);
    return true;
}

}  // namespace kelm::socket
