#pragma once
// The state of one walk over an option list, and how an option ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/kestrix/display_state.h"

namespace kestrix {

enum class option_outcome {
    success,
    failed_continue,  // ERROR lines logged; the walk goes on and ends with 1
    failed_stop,      // ERROR lines logged; "Aborting." follows and the walk ends with 1
    end_walk,         // the option ended the walk with its own result (the GUI run)
};

class command_context {
public:
    explicit command_context(const std::vector<std::string>& options) : options_(options) {}

    const std::string& current() const { return options_[position_]; }
    size_t position() const { return position_; }
    bool at_end() const { return position_ >= options_.size(); }
    void advance() { ++position_; }

    // True when an entry follows and it does not begin with "-".
    bool has_optional_argument() const;
    // Takes the next entry whatever it holds; false when the list ends first.
    bool take_required_argument(std::string& argument);
    // Takes the next entry when has_optional_argument is true.
    bool take_optional_argument(std::string& argument);

    display_state display;  // the display options' fields
    bool failed = false;
    int32_t walk_result = 0;  // the result when an option ends the walk

private:
    const std::vector<std::string>& options_;
    size_t position_ = 0;
};

}  // namespace kestrix
