#pragma once
// EDID text forms: the hex text of files and exchange records ("00 ff ff ..."), and the byte
// lists of the command line ("00,ff,ff,..."). edid_info::load_file, save_file and to_text are
// built on these. Every read ends with the validity test of edid_info::check_header; nothing
// here logs, the callers do.

#include <istream>
#include <ostream>
#include <string>

#include "kelm/system/display/edid_info.h"

namespace kelm::system {

// Clears the EDID, then reads whitespace-separated hex numbers until one cannot be read, keeping
// the low 8 bits of each. True when the result passes check_header; on false the bytes read so
// far stay.
bool read_edid_bytes(edid_info& edid, std::istream& in);

// read_edid_bytes over the text, with every separator character taken as a space.
bool parse_edid_text(edid_info& edid, const std::string& text, char separator);

// Every byte as two lower-case hex digits, the separator between bytes, nothing after the last.
// True when the stream is still good (an empty EDID writes nothing and is true).
bool write_edid_bytes(const edid_info& edid, std::ostream& out, char separator);

}  // namespace kelm::system
