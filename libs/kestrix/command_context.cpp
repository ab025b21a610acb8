/*
 * Looks one entry ahead in the option list and moves the position onto each argument taken, so
 * that the walk's next advance() lands on the following option.
 */
#include "libs/kestrix/command_context.h"

namespace kestrix {

bool command_context::has_optional_argument() const {
    const size_t next = position_ + 1;
    // An empty entry counts as an argument; "-5" does not.
    return next < options_.size() && (options_[next].empty() || options_[next][0] != '-');
}

bool command_context::take_required_argument(std::string& argument) {
    if (position_ + 1 >= options_.size()) return false;
    argument = options_[++position_];
    return true;
}

bool command_context::take_optional_argument(std::string& argument) {
    if (!has_optional_argument()) return false;
    argument = options_[++position_];
    return true;
}

}  // namespace kestrix
