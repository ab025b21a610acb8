#pragma once
// part_cast: an item as one of the classes a table or list builds itself from, or null. The
// class the owner makes is checked first by its exact type, far cheaper than the general cast,
// which a rebuild would otherwise run for each of thousands of rows and cells; anything else
// (a subclass, a foreign child) takes the general cast.

#include <typeinfo>

namespace kelm::velg {

template <typename target, typename usual = target, typename part>
target* part_cast(part* candidate) {
    if (!candidate) return nullptr;
    if (typeid(*candidate) == typeid(usual)) return static_cast<usual*>(candidate);
    return dynamic_cast<target*>(candidate);
}

}  // namespace kelm::velg
