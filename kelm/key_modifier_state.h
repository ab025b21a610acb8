#pragma once
// Which of the control, alt and shift keys are down, and its text form inside the tagged text
// form: "<kms>\n</cd> 1</ad> 0</sd> 0\n</kms>\n".

#include <istream>
#include <ostream>

namespace kelm {

struct key_modifier_state {
    bool control = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const key_modifier_state&) const = default;
};

std::ostream& write_key_modifier_state(std::ostream& stream, const key_modifier_state& state);

// Reads the text form at the current position. When the next word is not "<kms>" the stream is
// put back and the state is left as it is; a missing "</kms>" is reported as an assertion.
void read_key_modifier_state(std::istream& stream, key_modifier_state& state);

}  // namespace kelm
