/*
 * Holds the one process-wide pointer to the input receiver, null until set.
 */
#include "kelm/gl/toolkit_input.h"

namespace kelm::gl {
namespace {

toolkit_input* installed = nullptr;

}  // namespace

void set_toolkit_input(toolkit_input* input) { installed = input; }

toolkit_input* get_toolkit_input() { return installed; }

}  // namespace kelm::gl
