/*
 * Writes the three key flags as tagged text and reads them back. The reader takes the tags in any
 * order, skips words it does not know, and leaves a flag whose tag is absent as it was.
 */
#include "kelm/key_modifier_state.h"

#include <string>

#include "kelm/log.h"

namespace kelm {

std::ostream& write_key_modifier_state(std::ostream& stream, const key_modifier_state& state) {
    // No blank between a flag and the next tag: the reader reads the flag as a number.
    return stream << "<kms>\n"
                  << "</cd> " << (state.control ? '1' : '0') << "</ad> " << (state.alt ? '1' : '0') << "</sd> "
                  << (state.shift ? '1' : '0') << "\n</kms>\n";
}

void read_key_modifier_state(std::istream& stream, key_modifier_state& state) {
    const std::streampos start = stream.tellg();
    std::string token;
    stream >> token;
    if (token != "<kms>") {
        stream.seekg(start);
        return;
    }
    // In "1</ad>" the number ends at "<", so the tag is the next word. A flag that is not 0 or 1
    // fails the stream and ends the loop.
    while (stream.good() && token != "</kms>") {
        stream >> token;
        if (token == "</cd>")
            stream >> state.control;
        else if (token == "</ad>")
            stream >> state.alt;
        else if (token == "</sd>")
            stream >> state.shift;
    }
    KELM_ASSERT(token == "</kms>");
}

}  // namespace kelm
