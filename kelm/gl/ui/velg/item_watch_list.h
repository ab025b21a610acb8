#pragma once
// item_watch_list: the items a walk is about to call, each entry cleared when its item dies
// (FLTK's widget tracker, for a list). A handler may delete any item, the walk's later targets
// included; the walk asks the list before every call whether its next target still lives.
// GUI thread only, like the items it watches.

#include <cstddef>
#include <vector>

namespace kelm::velg {

class item;

class item_watch_list {
public:
    // Starts watching at once; stops when the list goes.
    explicit item_watch_list(std::vector<item*> targets);
    // The item, then its parent and theirs up to the top: the walks that climb from an item.
    // Empty for null.
    static item_watch_list parent_chain(item* start);
    item_watch_list(const item_watch_list&) = delete;
    item_watch_list& operator=(const item_watch_list&) = delete;
    ~item_watch_list();

    size_t size() const { return targets_.size(); }
    // The item at that place, null once it has died.
    item* at(size_t index) const { return targets_[index]; }
    // A list may grow and be emptied: the pages a tab widget holds.
    void push_back(item* target) { targets_.push_back(target); }
    void clear() { targets_.clear(); }
    // Called for every dying item: its entries become null.
    void forget(const item* dying);

private:
    std::vector<item*> targets_;
};

}  // namespace kelm::velg
