#pragma once
// A scope that puts the interface's fragment program mode back when a drawing step that bound a
// variant for its texture ends, on every path.

#include "kelm/gl/ui/velg/velg_interface.h"

namespace kelm::velg {

class program_mode_restorer {
public:
    program_mode_restorer() : mode_(velg_interface::instance().get_program_mode()) {}
    ~program_mode_restorer() { velg_interface::instance().enable_fragment_program(mode_); }
    program_mode_restorer(const program_mode_restorer&) = delete;
    program_mode_restorer& operator=(const program_mode_restorer&) = delete;

private:
    int mode_;
};

}  // namespace kelm::velg
