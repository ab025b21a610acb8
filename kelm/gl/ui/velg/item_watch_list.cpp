/*
 * Keeps a list of item pointers registered with the interface from construction to destruction, so
 * that forget can null the entries of an item that dies meanwhile.
 */
#include "kelm/gl/ui/velg/item_watch_list.h"

#include <algorithm>

#include "kelm/gl/ui/velg/container.h"
#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

item_watch_list::item_watch_list(std::vector<item*> targets) : targets_(std::move(targets)) {
    velg_interface::instance().watch(this);
}

item_watch_list item_watch_list::parent_chain(item* start) {
    std::vector<item*> chain;
    for (item* at = start; at; at = at->get_parent()) chain.push_back(at);
    // Built directly in the caller's object, so the address given to watch stays right although
    // the class cannot be copied.
    return item_watch_list(std::move(chain));
}

item_watch_list::~item_watch_list() {
    // The interface may be going down with everything it owns.
    if (velg_interface* ui = velg_interface::existing()) ui->unwatch(this);
}

void item_watch_list::forget(const item* dying) {
    // Entries are overwritten, not erased, so a walk's indexes stay valid; an item listed twice is
    // cleared in both places.
    std::replace(targets_.begin(), targets_.end(), const_cast<item*>(dying), static_cast<item*>(nullptr));
}

}  // namespace kelm::velg
