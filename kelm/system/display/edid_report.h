#pragma once
// The readable EDID report that "-print-edid" logs: raw bytes, base-block fields, the four
// descriptors and the base-block checksum, then one section per extension block
// (edid_report_extension.h). Operators compare these reports, so the labels, their order and the
// number formats are an interface. Every line ends with a line break and a flush; each function
// leaves the stream's formatting as it found it.
//
// Short data ends the report at the first group of fields it no longer covers, with
// "EDID data missing..."; nothing is read outside the bytes held.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "kelm/system/display/edid_info.h"
#include "kelm/system/display/edid_mode.h"

namespace kelm::system {

// The whole report of an EDID, extension blocks included.
void print_edid(const edid_info& edid, std::ostream& out);

// One 18-byte detailed timing descriptor; the first line carries indent, the others indent + 3 spaces.
void print_detailed_timing(std::span<const uint8_t, 18> descriptor, std::ostream& out, const std::string& indent);
// One 18-byte display descriptor (bytes 0-1 zero; otherwise it is flagged "INVALID" and reported all the same).
void print_display_descriptor(std::span<const uint8_t, 18> descriptor, std::ostream& out, const std::string& indent);

// "1024x768@87(I)", "1680x1050@60(RB)"; an empty mode gives "0x0@0".
std::string edid_mode_to_text(const edid_mode& mode);

// Name tables of the base block; a code not listed gives "Invalid".
std::string video_interface_name(uint8_t code);
std::string display_color_type_name(uint8_t code);
std::string color_encoding_name(uint8_t code);
std::string stereo_mode_name(uint8_t code);
std::string display_descriptor_name(uint8_t code);

}  // namespace kelm::system
