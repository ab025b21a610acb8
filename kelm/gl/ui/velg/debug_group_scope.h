#pragma once
// A named stretch of drawing for a GL debugger: the painter's debug group pushed for the life of
// the scope and popped at its end, on every path.

#include <string>

#include "kelm/gl/ui/velg/painter.h"

namespace kelm::velg {

class debug_group_scope {
public:
    explicit debug_group_scope(const std::string& name) { get_painter().push_debug_group(name); }
    ~debug_group_scope() { get_painter().pop_debug_group(); }
    debug_group_scope(const debug_group_scope&) = delete;
    debug_group_scope& operator=(const debug_group_scope&) = delete;
};

}  // namespace kelm::velg
