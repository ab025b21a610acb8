/*
 * Prints an EDID as a readable text report. print_edid dumps the raw bytes, then runs a table of
 * section printers in order and stops at the first one whose bytes are not all there, so the
 * printers index without tests of their own. They share one stream, and a decimal precision set by
 * one section carries into the next until a guard restores the caller's format. The base block's
 * descriptors go to the two 18-byte printers, which keep their own format changes to themselves,
 * and the extension blocks come last. The functions at the end turn codes into text.
 */
#include "kelm/system/display/edid_report.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <ostream>
#include <vector>

#include "kelm/string_utils.h"
#include "kelm/system/display/edid_report_extension.h"
#include "kelm/system/display/edid_report_format.h"

namespace kelm::system {

namespace {

using bytes_view = std::span<const uint8_t>;

constexpr size_t descriptor_count = 4;
// Half a block, so each 128-byte block takes two lines of the dump.
constexpr size_t raw_bytes_per_line = 64;

bool is_digital_input(bytes_view b) { return (b[20] & 0x80) != 0; }

// A base-block gamma or white-point gamma byte; 255 means none is given.
double gamma_value(uint8_t code) { return code == 255 ? 0.0 : (code + 100) / 100.0; }

// Runs before any length test, so a short or broken EDID is still dumped whole. An empty one gives
// just the line with the count.
void print_raw_data(bytes_view b, std::ostream& out) {
    out << "Raw Data: " << std::dec << b.size() << " bytes";
    for (size_t i = 0; i < b.size(); ++i) {
        // The line break comes before each row, so the first row also ends the heading line, and
        // the last row is closed after the loop.
        if (i % raw_bytes_per_line == 0) out << std::endl << "[0x" << hex_text(i, 4) << "] ";
        out << hex_text(b[i], 2);
    }
    out << std::endl;
}

void print_header(const edid_info&, bytes_view b, std::ostream& out) {
    // A wrong header is only reported; the sections after it still print. The unnamed EDID
    // parameter is there because all printers in the table share one signature.
    const bool ok = std::equal(edid_info::fixed_header.begin(), edid_info::fixed_header.end(), b.begin());
    out << "Header: " << (ok ? "OK" : "invalid") << std::endl;
}

void print_identification(const edid_info& edid, bytes_view b, std::ostream& out) {
    // Low byte first: 0x34 in byte 10 and 0x12 in byte 11 give 0x1234. The manufacturer id in
    // bytes 8 and 9 has its high byte first.
    const uint32_t product = b[10] | b[11] << 8;
    // The top byte is widened to unsigned before the shift, since 0x80 or more would reach the
    // sign bit of an int.
    const uint32_t serial = b[12] | b[13] << 8 | b[14] << 16 | uint32_t{b[15]} << 24;
    out << "Manufacturer: " << edid.get_manufacturer() << std::endl;
    out << "Product: 0x" << hex_text(product, 4) << std::endl;
    out << "Serial: 0x" << hex_text(serial, 8) << std::endl;
    // The same test as in the two getters, each of which returns 0 in the other's case.
    if (b[16] == 255) {
        out << "Model Year: " << edid.get_model_year() << std::endl;
    } else {
        out << "Manufacture Year: " << edid.get_manufacture_year() << std::endl;
        // Without the conversion to int the byte would be written as a character.
        out << "Manufacture Week: " << int{b[16]} << std::endl;
    }
}

void print_version(const edid_info& edid, bytes_view, std::ostream& out) {
    out << "EDID Version: " << edid.get_version() << std::endl;
}

void print_video_input(const edid_info&, bytes_view b, std::ostream& out) {
    const uint8_t input = b[20];
    out << "Video Signal Interface: ";
    if (is_digital_input(b)) {
        const int depth_code = (input >> 4) & 7;
        // Codes 1 to 6 stand for 6 to 16 bits in steps of two; 0 and 7 print 0. An input byte of
        // 0xA5 is digital with code 2, so 8 bits, and its low four bits name DisplayPort.
        const int depth = depth_code >= 1 && depth_code <= 6 ? 4 + 2 * depth_code : 0;
        out << "Digital" << std::endl;
        out << "Color Bit Depth: " << depth << std::endl;
        out << "DVI Standard Supported: " << video_interface_name(input & 0x0F) << std::endl;
        // Leaving here skips the change to three decimals below, so the screen values of a digital
        // display keep six.
        return;
    }
    static constexpr double video_level[] = {0.700, 0.714, 1.000, 0.700};
    static constexpr double sync_level[] = {0.300, 0.286, 0.400, 0.000};
    // Two bits, so the index stays within both tables. An input byte of 0x2F gives 1: video 0.714
    // and sync 0.286.
    const int level = (input >> 5) & 3;
    out << "Analog" << std::endl;
    // The three decimals stay for the rest of the report, the screen values included.
    out << std::setprecision(3) << "Signal Level Standard: Video=" << video_level[level]
        << " Sync=" << sync_level[level] << std::endl;
    out << "Video Setup: " << ((input & 0x10) ? "Blank-to-Black setup or pedestal" : "Blank Level = Black Level")
        << std::endl;
    out << "Separate Sync H & V Signals: " << supported_text(input & 0x08) << std::endl;
    out << "Composite Sync Signal on Horizontal: " << supported_text(input & 0x04) << std::endl;
    out << "Composite Sync Signal on Green Video: " << supported_text(input & 0x02) << std::endl;
    out << "Serration on the Vertical Sync: " << supported_text(input & 0x01) << std::endl;
}

void print_screen(const edid_info&, bytes_view b, std::ostream& out) {
    const int width = b[21];
    const int height = b[22];
    const bool has_size = width != 0 && height != 0;
    // With one of the two bytes zero, the other holds an aspect ratio and not a length. Width 79
    // with height 0 gives 178 / 100 = 1.78; height 79 with width 0 gives 100 / 178, about 0.56.
    // With both zero, size and ratios all print as 0.
    const double landscape = width != 0 && height == 0 ? (width + 99) / 100.0 : 0.0;
    const double portrait = width == 0 && height != 0 ? 100.0 / (height + 99) : 0.0;
    out << "Screen Size: " << (has_size ? width : 0) << " cm x " << (has_size ? height : 0) << " cm" << std::endl;
    out << "Aspect Ratio (Landscape): " << landscape << std::endl;
    out << "Aspect Ratio (Portrait): " << portrait << std::endl;
    out << "Gamma: " << gamma_value(b[23]) << std::endl;
}

void print_features(const edid_info&, bytes_view b, std::ostream& out) {
    const uint8_t features = b[24];
    const bool digital = is_digital_input(b);
    out << "Standby Mode: " << supported_text(features & 0x80) << std::endl;
    out << "Suspect Mode: " << supported_text(features & 0x40) << std::endl;
    out << "Very Low Power (Active Off): " << supported_text(features & 0x20) << std::endl;
    // Bits 4 and 3 have two meanings: the colour type of an analog display, or the extra encodings
    // of a digital one. A digital display therefore gets the fixed code 3, "Undefined", and an
    // analog one an empty encoding list.
    out << "Display Color Type: " << display_color_type_name(digital ? 3 : (features >> 3) & 3) << std::endl;
    out << "Supported Color Encoding Formats:";
    if (digital) {
        out << ' ' << color_encoding_name(0);
        if (features & 0x08) out << ' ' << color_encoding_name(1);
        if (features & 0x10) out << ' ' << color_encoding_name(2);
    }
    out << std::endl;
    out << "Default Color Space: " << ((features & 0x04) ? "sRGB" : "Not sRGB") << std::endl;
    out << "Preferred Timing Mode: " << ((features & 0x02) ? "Yes (see 18 Byte Descriptor)" : "No") << std::endl;
    out << "Continuous Frequency: " << yes_no_text(features & 0x01) << std::endl;
}

// A 10-bit chromaticity coordinate: the high 8 bits in their own byte, the low 2 bits in byte 25
// or 26 at the given shift.
double chromaticity(bytes_view b, size_t high, size_t low_byte, int low_shift) {
    // A high byte of 0xA3 with low bits 3 makes 655, and 655 / 1024 is 0.6396484.
    return ((b[high] << 2) | ((b[low_byte] >> low_shift) & 3)) / 1024.0;
}

void print_chromaticity(const edid_info&, bytes_view b, std::ostream& out) {
    out << std::setprecision(7);
    // Byte 25 packs the low bits of red and green and byte 26 those of blue and white, two bits
    // per coordinate from the top: x, y, x, y. Hence the shifts 6 and 2 for X, and 4 and 0 for Y.
    out << "Chromaticity X:" << " R=" << chromaticity(b, 27, 25, 6) << " G=" << chromaticity(b, 29, 25, 2)
        << " B=" << chromaticity(b, 31, 26, 6) << " W=" << chromaticity(b, 33, 26, 2) << std::endl;
    out << "Chromaticity Y:" << " R=" << chromaticity(b, 28, 25, 4) << " G=" << chromaticity(b, 30, 25, 0)
        << " B=" << chromaticity(b, 32, 26, 4) << " W=" << chromaticity(b, 34, 26, 0) << std::endl;
}

void print_established_timings(const edid_info& edid, bytes_view, std::ostream& out) {
    const std::vector<edid_mode> modes = edid.get_established_timings();
    out << "Established Timings (" << modes.size() << "):" << std::endl;
    for (const edid_mode& mode : modes) out << edid_mode_to_text(mode) << std::endl;
}

void print_standard_timings(const edid_info&, bytes_view b, std::ostream& out) {
    for (size_t i = 1; i <= 8; ++i) {
        const size_t offset = 38 + 2 * (i - 1);
        // A slot whose first byte is zero, as limit_resolutions leaves them, prints as 0x0@0;
        // decoding it would give a width of 248. Bytes 0xD1 and 0xC0 decode to 1920x1080@60.
        const edid_mode mode = b[offset] != 0 ? decode_standard_timing(b[offset], b[offset + 1]) : edid_mode{};
        out << "Standard Timing " << i << ": " << edid_mode_to_text(mode) << std::endl;
    }
}

void print_descriptors(const edid_info&, bytes_view b, std::ostream& out) {
    bool display_descriptors = false;
    for (size_t i = 0; i < descriptor_count; ++i) {
        // first<18> gives the fixed-size view that both descriptor printers require. The last one
        // ends at byte 125, within the 126 bytes that the table demands for this section.
        const auto descriptor = b.subspan(edid_info::first_descriptor_offset + i * edid_info::descriptor_size).first<18>();
        // Once a display descriptor is seen, the rest are read as display descriptors too.
        display_descriptors = display_descriptors || (descriptor[0] == 0 && descriptor[1] == 0);
        out << "Descriptor #" << i + 1 << " - ";
        if (display_descriptors) {
            print_display_descriptor(descriptor, out, "");
        } else {
            print_detailed_timing(descriptor, out, "");
        }
    }
}

void print_block_count_and_extensions(const edid_info& edid, bytes_view b, std::ostream& out) {
    const uint32_t extension_count = b[126];
    // The whole base block is present here, so this is a real checksum and never the 256 that
    // marks a missing block.
    const int expected = edid.block_checksum(0);
    out << "Number of Extension Blocks: " << extension_count << std::endl;
    out << "Checksum: ";
    if (b[127] == expected) {
        out << "OK" << std::endl;
    } else {
        out << "BAD (" << hex_text(b[127], 2) << ", should be " << hex_text(expected, 2) << ")" << std::endl;
    }
    // Runs to the announced count. The table has checked the base block only, so an announced
    // block may lie partly or wholly beyond the bytes held.
    for (uint32_t k = 1; k <= extension_count; ++k) {
        out << "---" << std::endl;
        print_extension_block(edid, k, out);
    }
}

// The groups of the report in order, each with the number of bytes it needs.
struct report_section {
    // Counted from the start of the EDID, not from the start of the group, and never less than one
    // past the highest byte the printer reads. Raise it when a printer starts to read further.
    size_t needed;
    void (*print)(const edid_info&, bytes_view, std::ostream&);
};

// The needs never decrease from one entry to the next, so once one section is short of bytes all
// later ones are too, and print_edid can stop there. Keep that order when adding a section.
constexpr report_section report_sections[] = {
    {8, print_header},
    {18, print_identification},
    {20, print_version},
    {25, print_video_input},
    {25, print_screen},
    {25, print_features},
    {35, print_chromaticity},
    {38, print_established_timings},
    {54, print_standard_timings},
    {126, print_descriptors},
    {128, print_block_count_and_extensions},
};

// The text in bytes 5-17 of a display descriptor, quoted, without the padding around it. A line
// feed ends the text: what follows is padding, spaces or (on some monitors) zero bytes.
void print_descriptor_text(std::span<const uint8_t, 18> d, const char* label, std::ostream& out,
                           const std::string& indent) {
    // Without a line feed, end is the end of the descriptor and all 13 bytes are text.
    const auto end = std::find(d.begin() + 5, d.end(), '\n');
    out << indent << label << "\"" << string_utils::trim(std::string(d.begin() + 5, end)) << "\"" << std::endl;
}

void print_range_limits(std::span<const uint8_t, 18> d, std::ostream& out, const std::string& indent) {
    // Bits 0-3 of byte 4 add 255 to the rate that follows.
    const auto rate = [&d](size_t byte, int offset_bit) { return d[byte] + ((d[4] >> offset_bit) & 1) * 255; };
    // With bit 1 of byte 4 set, a byte 6 of 45 means a maximum of 300 Hz. Each of the four limits
    // has its own bit.
    out << indent << "Vertical Rate Range: [" << rate(5, 0) << ", " << rate(6, 1) << "] Hz" << std::endl;
    out << indent << "Horizontal Rate Range: [" << rate(7, 2) << ", " << rate(8, 3) << "] kHz" << std::endl;
    out << indent << "Max Pixel Clock: " << 10 * d[9] << " MHz" << std::endl;
    out << indent << "Video Timing Support Flags:";
    // A value not listed leaves the line with its label alone.
    switch (d[10]) {
        case 0: out << " default" << " GTF"; break;
        case 1: out << " range limts only"; break;
        case 2: out << " default" << "+secondary" << " GTF"; break;
        case 4: out << " CVT"; break;
        default: break;
    }
    out << std::endl;
}

void print_white_point(std::span<const uint8_t, 18> d, size_t first, const char* label, std::ostream& out,
                       const std::string& indent) {
    // The five bytes from first are the index, the shared low bits, the high bits of x, those of
    // y, and the gamma. Low bits 0x05 with high bytes 0x50 and 0x54 give 321 / 1024 and 337 /
    // 1024, printed as 0.3134766 and 0.3291016.
    const uint8_t low_bits = d[first + 1];
    const double x = ((d[first + 2] << 2) | ((low_bits >> 2) & 3)) / 1024.0;
    const double y = ((d[first + 3] << 2) | (low_bits & 3)) / 1024.0;
    out << indent << label << " Index=" << int{d[first]} << " X=" << x << " Y=" << y
        << " Gamma=" << gamma_value(d[first + 4]) << std::endl;
}

}  // namespace

void print_edid(const edid_info& edid, std::ostream& out) {
    // Must come before the first format change. It restores the caller's stream on both ways out,
    // the early return included.
    stream_format_guard guard(out);
    out.fill('0');
    // Six decimals for the screen values, whatever the caller's stream had.
    out << std::fixed << std::dec << std::setprecision(6);
    const bytes_view bytes(edid.bytes());
    out << "EDID:" << std::endl << "-----" << std::endl;
    print_raw_data(bytes, out);
    for (const report_section& section : report_sections) {
        // An EDID of 30 bytes is reported up to its features, which need 25; the chromaticity
        // needs 35 and ends the report with this notice.
        if (bytes.size() < section.needed) {
            out << "EDID data missing..." << std::endl;
            return;
        }
        section.print(edid, bytes, out);
    }
}

void print_detailed_timing(std::span<const uint8_t, 18> d, std::ostream& out, const std::string& indent) {
    // The two decimals set below end with this guard, so the caller's precision holds again for
    // what it prints next.
    stream_format_guard guard(out);
    const std::string nested = indent + "   ";
    const uint8_t flags = d[17];
    out << std::fixed << std::dec << std::setprecision(2);
    out << indent << "Detailed Timing Descriptor:" << std::endl;
    // The clock counts steps of 10 kHz, low byte first: 0x02 and 0x3A make 14850, which is 148.50
    // MHz.
    out << nested << "Pixel Clock: " << (d[0] | d[1] << 8) * 0.01 << " MHz" << std::endl;
    // Twelve-bit values keep their low eight bits in a byte of their own and share a byte for the
    // high four: the high nibble goes to the first value and the low nibble to the second. 0x80
    // with a high nibble of 7 is 0x780, or 1920.
    out << nested << "Horizontal Addressable Video: " << (d[2] | (d[4] >> 4) << 8) << std::endl;
    out << nested << "Horizontal Blanking: " << (d[3] | (d[4] & 0x0F) << 8) << std::endl;
    out << nested << "Vertical Addressable Video: " << (d[5] | (d[7] >> 4) << 8) << std::endl;
    out << nested << "Vertical Blanking: " << (d[6] | (d[7] & 0x0F) << 8) << std::endl;
    // Byte 11 holds the top two bits of four values, from bit 7 down in the order printed here.
    // The two horizontal values are ten bits wide, so 0x58 with byte 11 at 0x40 is 344.
    out << nested << "Horizontal Front Porch: " << (d[8] | (d[11] >> 6) << 8) << std::endl;
    out << nested << "Horizontal Sync Pulse Width: " << (d[9] | ((d[11] >> 4) & 3) << 8) << std::endl;
    // The vertical pair is only six bits wide, with both low nibbles in byte 10, so the top bits
    // move up by 4 and not 8. Byte 10 at 0x45 and byte 11 at 0x04 give a front porch of 20 and a
    // sync width of 5.
    out << nested << "Vertical Front Porch: " << ((d[10] >> 4) | ((d[11] >> 2) & 3) << 4) << std::endl;
    out << nested << "Vertical Sync Pulse Width: " << ((d[10] & 0x0F) | (d[11] & 3) << 4) << std::endl;
    out << nested << "Horizontal Addressable Video Image Size: " << (d[12] | (d[14] >> 4) << 8) << " mm" << std::endl;
    out << nested << "Vertical Addressable Video Image Size: " << (d[13] | (d[14] & 0x0F) << 8) << " mm" << std::endl;
    out << nested << "Horizontal Border: " << int{d[15]} << std::endl;
    out << nested << "Vertical Border: " << int{d[16]} << std::endl;
    out << nested << "Interlaced: " << yes_no_text(flags & 0x80) << std::endl;

    // Bits 6, 5 and 0 of the flags, read as a 3-bit number, to the stereo mode code.
    static constexpr uint8_t stereo_code[] = {0, 0, 1, 3, 2, 4, 5, 6};
    // The shift brings bits 6 and 5 to places 2 and 1, and bit 0 stays. Flags 0x41 give 5, which
    // the table maps to code 4. With bits 6 and 5 clear, bit 0 makes no difference: both entries
    // mean no stereo.
    const int stereo_bits = ((flags >> 4) & 6) | (flags & 1);
    out << nested << "Stereo Viewing Support: " << stereo_mode_name(stereo_code[stereo_bits]) << std::endl;

    const bool bit3 = flags & 0x08;
    const bool bit2 = flags & 0x04;
    const bool bit1 = flags & 0x02;
    out << nested << "Sync:";
    // Bit 4 decides how the three bits below it are read. In digital separate sync bit 2 is the
    // vertical polarity, in the other kinds it is the serrations. Flags 0x1E print separate sync,
    // VSync+ and HSync+.
    if (flags & 0x10) {
        out << " Digital" << (bit3 ? " Separate" : " Composite")
            << (!bit3 && bit2 ? " With Serrations" : " Without Serrations") << (bit3 && bit2 ? " VSync+" : " VSync-")
            << (bit1 ? " HSync+" : " HSync-");
    } else {
        out << (bit3 ? " Bipolar Analog Composite" : " Analog Composite")
            << (bit2 ? " With Serrations" : " Without Serrations") << (bit1 ? " On All (RGB)" : " On Green Signal");
    }
    out << std::endl;
}

void print_display_descriptor(std::span<const uint8_t, 18> d, std::ostream& out, const std::string& indent) {
    stream_format_guard guard(out);
    const std::string nested = indent + "   ";
    const uint8_t tag = d[3];
    out << std::fixed << std::dec;
    out << indent << "Display Descriptor:" << std::endl;
    // Happens in the base block when a timing follows a display descriptor, as print_descriptors
    // then sends it here. The tag is still read and printed.
    if (d[0] != 0 || d[1] != 0) out << indent << "INVALID" << std::endl;
    out << nested << "Tag: " << display_descriptor_name(tag) << std::endl;
    // A tag without a case here, such as the dummy descriptor, prints only its name.
    switch (tag) {
        case 0xFF: print_descriptor_text(d, "Display Product Serial Number: ", out, nested); break;
        case 0xFE: print_descriptor_text(d, "Data String: ", out, nested); break;
        case 0xFC: print_descriptor_text(d, "Display Product Name: ", out, nested); break;
        case 0xFD: print_range_limits(d, out, nested); break;
        case 0xFB:
            out << std::setprecision(7);
            print_white_point(d, 5, "Second White Point:", out, nested);
            print_white_point(d, 10, "Third White Point:", out, nested);
            break;
        case 0xFA:
            for (size_t i = 9; i <= 14; ++i) {
                // Slots 9 to 14 take two bytes each from byte 5, so the last one uses bytes 15 and
                // 16.
                const size_t offset = 5 + 2 * (i - 9);
                out << nested << "Standard Timing #" << i << ": "
                    << edid_mode_to_text(decode_standard_timing(d[offset], d[offset + 1])) << std::endl;
            }
            break;
        case 0xF7: {
            // The decoder checks the length and the tag again; both hold here, so an empty list
            // means that no bit is set.
            const std::vector<edid_mode> modes = get_established_timings_3(d);
            out << "Established Timings (" << modes.size() << "):" << std::endl;
            for (const edid_mode& mode : modes) out << "   " << edid_mode_to_text(mode) << std::endl;
            break;
        }
        default: break;
    }
}

std::string edid_mode_to_text(const edid_mode& mode) {
    std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" +
                       std::to_string(mode.refresh);
    // The marks come after the rate, as in 1024x768@87(I) or 1280x768@60(RB).
    if (mode.interlaced) text += "(I)";
    if (mode.reduced_blanking) text += "(RB)";
    return text;
}

std::string video_interface_name(uint8_t code) {
    static constexpr const char* names[] = {"Undefined", "DVI", "HDMIa", "HDMIb", "MDDI", "DisplayPort"};
    // The caller passes four bits, so 6 to 15 can arrive and must not index the table.
    return code < std::size(names) ? names[code] : "Invalid";
}

std::string display_color_type_name(uint8_t code) {
    static constexpr const char* names[] = {"Grayscale", "RGB", "NonRGB", "Undefined"};
    return code < std::size(names) ? names[code] : "Invalid";
}

std::string color_encoding_name(uint8_t code) {
    static constexpr const char* names[] = {"RGB444", "YCrCb444", "YCrCb422"};
    return code < std::size(names) ? names[code] : "Invalid";
}

std::string stereo_mode_name(uint8_t code) {
    // Indexed by the codes of stereo_code in print_detailed_timing, not by the raw flag bits, so a
    // change to one table must be matched in the other.
    static constexpr const char* names[] = {
        "Normal Display - No Stereo",
        "Field sequential stereo, right image when stereo sync signal = 1",
        "Field sequential stereo, left image when stereo sync signal",
        "2-way interleaved stereo, right image on even lines",
        "2-way interleaved stereo, left image on even lines",
        "4-way interleaved stereo",
        "Side-by-Side interleaved stereo",
    };
    return code < std::size(names) ? names[code] : "Invalid";
}

std::string display_descriptor_name(uint8_t code) {
    // Tags 0 to 15 share one name; 17 to 246 fall through to "Invalid".
    if (code <= 15) return "Manufacturer Data Tag Number";
    switch (code) {
        case 16: return "Dummy";
        // The cases are the decimal form of the tags that print_display_descriptor switches on in
        // hex: 247 is 0xF7 and 255 is 0xFF.
        case 247: return "Established Timings III";
        case 248: return "CVT";
        case 249: return "DCM";
        case 250: return "Standard Timing Identifications";
        case 251: return "Color Point Data";
        case 252: return "Display Product Name";
        case 253: return "Display Range Limits";
        case 254: return "Alphanumeric Data String";
        case 255: return "Display Product Serial Number";
        default: return "Invalid";
    }
}

}  // namespace kelm::system
