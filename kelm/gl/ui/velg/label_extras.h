#pragma once
// label_extras: what only search fields and pattern-checked fields of a label use (the
// placeholder text with its drawing cache, the validation pattern), and the bytes of a character
// typed beyond ASCII while they arrive, kept in a record of its own that the label makes on the
// first write: the many labels of a large table stay small.

#include <string>

#include "kelm/gl/ui/velg/font_text.h"
#include "kelm/gl/ui/velg/text_validation.h"

namespace kelm::velg {

struct label_extras {
    std::string placeholder = "Search";
    font_text placeholder_cache;
    validation_pattern pattern;
    std::string typed_sequence;  // the first bytes of a UTF-8 sequence, the rest still to come
};

}  // namespace kelm::velg
