#pragma once
// The order of the agent's table of systems: natural order as the operator reads it ("pc2"
// before "pc10"), then byte order, so that two names that differ in any byte ("pc01" and "pc1")
// stay two systems and never share a record or each other's commands.

#include <string>

#include "kelm/string_utils.h"

namespace kelm::socket {

struct system_name_order {
    bool operator()(const std::string& a, const std::string& b) const {
        const int natural = string_utils::natural_compare(a, b);
        return natural != 0 ? natural < 0 : a < b;
    }
};

}  // namespace kelm::socket
