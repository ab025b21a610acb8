#pragma once
// The event text form "velg_event_v2": the undo and redo states of the undo actions that the
// toolkit records are events written this way. The reader also takes the older long-tag form
// "velg_event". Both live only in memory; nothing stores or exchanges them.

#include <istream>
#include <ostream>

#include "kelm/gl/ui/velg/event.h"

namespace kelm::velg {

// Writes the whole event with 16 significant digits; leaves the stream's precision at 6.
std::ostream& write_event_xml(std::ostream& stream, const event& e);

// Reads an event in either form at the current position. When the next word opens neither form
// the stream is put back and the event is left unchanged. Text that is not an event never makes
// the reader loop, allocate beyond the input or nest deeper than the tagged-form reader allows.
std::istream& read_event_xml(std::istream& stream, event& e);

// Two doubles joined by one blank, in the stream's format; a value that is not finite as 0.
std::ostream& write_pair(std::ostream& stream, double first, double second);

}  // namespace kelm::velg
