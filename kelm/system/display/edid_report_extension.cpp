#include "kelm/system/display/edid_report_extension.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <numeric>
#include <vector>

#include "kelm/log.h"
#include "kelm/system/display/edid_report.h"
#include "kelm/system/display/edid_report_format.h"
#include "kelm/system/display/vic_timing.h"

namespace kelm::system {

namespace {

constexpr size_t block_size = edid_info::block_size;
constexpr const char* indent_step = "   ";

// An extension block as the report reads it: its 128 bytes when byte 126 announces it and the
// data holds all of it, else 128 zero bytes.
struct extension_bytes {
    std::array<uint8_t, block_size> bytes{};
    // Tells zero filling apart from a real block of zeros; print_extension_block asks the EDID for
    // a checksum only when this is set.
    bool present = false;
};

// Block 0 is the base block, so k starts at 1. For k = 1 the copy starts at byte 128 and needs at
// least 256 bytes of data.
extension_bytes get_extension_bytes(const edid_info& edid, uint32_t k) {
    extension_bytes block;
    const std::vector<uint8_t>& data = edid.bytes();
    const size_t start = block_size * size_t{k};
    // The order of the tests matters: the size is checked before byte 126 is read. As that byte is
    // at most 255, an accepted k is too.
    block.present = k >= 1 && data.size() > 126 && k <= data[126] && start + block_size <= data.size();
    if (block.present) std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(start), block_size, block.bytes.begin());
    return block;
}

// (256 - sum mod 256) mod 256: the byte that makes the summed bytes add up to 0 modulo 256.
uint8_t checksum_of(std::span<const uint8_t> bytes) {
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    // A sum of 500 leaves 244 and gives 12. A sum of 512 leaves 0, and the outer modulo turns the
    // resulting 256 into 0.
    return static_cast<uint8_t>((256 - sum % 256) % 256);
}

// A short video descriptor: bit 7 marks a native format only for VICs 1 to 64.
struct short_video_descriptor {
    uint8_t vic;
    bool native;
};

// The low seven bits decide how bit 7 is read. 0x90 has 16 there, so it is VIC 16, native; 0xC1
// has 65, so the whole byte is the code, VIC 193, and no native mark exists. Values 65 to 127 also
// pass through unchanged.
short_video_descriptor decode_svd(uint8_t svd) {
    if ((svd & 0x7F) <= 64) return {static_cast<uint8_t>(svd & 0x7F), (svd & 0x80) != 0};
    return {svd, false};
}

void print_video_data_block(std::span<const uint8_t> svds, std::ostream& out, const std::string& indent) {
    out << indent << "Video:" << std::endl;
    for (size_t j = 0; j < svds.size(); ++j) {
        // The lookup must get the decoded VIC, not the raw byte, or a native entry such as 0x90
        // would be looked up as 144 instead of 16.
        const short_video_descriptor svd = decode_svd(svds[j]);
        out << indent << "Short Video Descriptor #" << j + 1 << ": " << vic_timing_to_text(get_vic_timing(svd.vic));
        if (svd.native) out << " (Native)";
        out << std::endl;
    }
}

// The DisplayID data block tags whose payload is a list of timings; only Type I (3) is decoded.
bool is_timing_block(uint32_t tag) { return (tag >= 3 && tag <= 8) || (tag >= 17 && tag <= 19); }
constexpr uint32_t type_1_timing_tag = 3;
constexpr size_t type_1_timing_size = 20;

// The largest section that leaves room for its checksum byte inside the block: data blocks from
// byte 5, the checksum at 5 + size.
constexpr size_t max_displayid_section_size = block_size - 6;

}  // namespace

void print_extension_block(const edid_info& edid, uint32_t k, std::ostream& out) {
    stream_format_guard guard(out);
    // A stream handed over in hex mode would otherwise print the counts and versions below in hex.
    out << std::dec;
    const extension_bytes block = get_extension_bytes(edid, k);
    const uint8_t tag = block.bytes[0];
    const uint8_t stored = block.bytes[127];
    // For an absent block both stored and expected are 0, so the checksum line reads "OK" and the
    // zero tag then leads to "INVALID extension block". The tag line, not the checksum line, shows
    // that there was no usable block.
    const uint8_t expected = block.present ? static_cast<uint8_t>(edid.block_checksum(k) & 0xFF) : 0;
    out << "Extension Block #" << k << std::endl;
    out << "Checksum: ";
    if (stored == expected) {
        out << "OK" << std::endl;
    } else {
        out << "BAD (0x" << hex_text(stored, 2) << ", should be 0x" << hex_text(expected, 2) << ")" << std::endl;
    }
    out << "Extension Block Tag: " << extension_block_name(tag) << std::endl;
    // Without the conversion to int the stream would write the byte as a character; the same holds
    // for the tag in the default case.
    out << "Extension Block Version: " << int{block.bytes[1]} << std::endl;
    switch (tag) {
        case 0x00: out << "INVALID extension block" << std::endl; break;
        case 0x02: print_cta861_block(edid, k, out); break;
        case 0x70: print_displayid_block(edid, k, out, ""); break;
        case 0x10: out << "VTB extension not implemented" << std::endl; break;
        case 0x40: out << "DI extension not implemented" << std::endl; break;
        case 0x50: out << "LS extension not implemented" << std::endl; break;
        case 0x60: out << "DPVL extension not implemented" << std::endl; break;
        case 0xF0: out << "Block Map extension not implemented" << std::endl; break;
        case 0xFF: out << "Manufacturer extension not implemented" << std::endl; break;
        default:
            out << "Tag " << int{tag} << " extension not implemented" << std::endl;
            KELM_ASSERT(false);
            break;
    }
}

void print_cta861_block(const edid_info& edid, uint32_t k, std::ostream& out) {
    stream_format_guard guard(out);
    out << std::dec;
    const std::string i1 = indent_step;
    const std::string i2 = i1 + indent_step;
    const extension_bytes block = get_extension_bytes(edid, k);
    const std::span<const uint8_t> b(block.bytes);
    const size_t dtd_offset = b[2];
    // The upper four bits are feature flags and the lower four a count: 0xC2 means underscan and
    // basic audio supported, neither YCbCr format, and two native descriptors.
    const uint8_t flags = b[3];
    const int native_count = flags & 0x0F;

    out << "CEA 861 Timing Extension:" << std::endl;
    out << i1 << "DTD Offset: " << dtd_offset << " bytes" << std::endl;
    out << i1 << "Underscan: " << supported_text(flags & 0x80) << std::endl;
    out << i1 << "Basic Audio: " << supported_text(flags & 0x40) << std::endl;
    out << i1 << "YCbCr444: " << supported_text(flags & 0x20) << std::endl;
    out << i1 << "YCbCr422: " << supported_text(flags & 0x10) << std::endl;
    out << i1 << "Number of Native DTDs: " << native_count << std::endl;

    for (const cta_data_block& data_block : edid.get_cta_data_blocks(k)) {
        out << i1 << "Data Block Type: " << cta_data_block_name(data_block.code) << std::endl;
        out << i2 << "Data Block Size: " << data_block.payload.size() << std::endl;
        // Only video blocks have their payload decoded; other kinds are reported by name and size
        // alone.
        if (data_block.tag == edid_info::video_data_block_tag) print_video_data_block(data_block.payload, out, i2);
    }

    // An offset below 4 (0 means "none") would take the block's own head for a descriptor.
    int dtd_count = 0;
    if (dtd_offset >= 4) {
        // Detailed timings follow one another in steps of 18 bytes until one begins with two zero
        // bytes, which is a zero pixel clock and so no timing. The start is at most 108, so a
        // descriptor ends by byte 125 and both the two-byte test and the 18-byte view stay inside
        // the block. An offset of 109 or more prints no descriptor.
        for (size_t start = dtd_offset; start < 109 && (b[start] != 0 || b[start + 1] != 0);
             start += edid_info::descriptor_size) {
            print_detailed_timing(b.subspan(start).first<18>(), out, i1);
            // Native descriptors come first, so position decides: with a native count of 1, index
            // 0 is native and index 1 is not. The comparison therefore has to precede the
            // increment.
            out << i1 << "DTD is native: " << yes_no_text(dtd_count < native_count) << std::endl;
            ++dtd_count;
        }
    }
    // The first number is what the loop printed, the second what the block declares, so the second
    // can be the larger one.
    out << i1 << "Total Number of DTDs: " << dtd_count << " (" << native_count << " are native)" << std::endl;
}

// Bytes 1 to 4 are the section header, data blocks start at byte 5 and the section's own checksum
// follows the data. This checksum is separate from the one print_extension_block reports for all
// 128 bytes.
void print_displayid_block(const edid_info& edid, uint32_t k, std::ostream& out, const std::string& indent) {
    stream_format_guard guard(out);
    out << std::dec;
    const std::string i1 = indent + indent_step;
    const std::string i2 = i1 + indent_step;
    const extension_bytes block = get_extension_bytes(edid, k);
    const std::span<const uint8_t> b(block.bytes);
    // Printed as stored, but capped for addressing: 121 puts the checksum at byte 126, while 200
    // is treated as 122 and puts it at 127, the last valid index.
    const size_t section_size = b[2];
    // A section size larger than the block would put data and checksum outside it.
    const size_t section_end = 5 + std::min(section_size, max_displayid_section_size);

    out << "DisplayID Extension:" << std::endl;
    out << i1 << "Section Size: " << section_size << " bytes" << std::endl;
    out << i1 << "Product Type Identifier: " << (b[3] & 0x0F) << " (should be 0)" << std::endl;
    out << i1 << "Extension Count: " << int{b[4]} << " (should be 0)" << std::endl;
    out << i1 << "Data Blocks:" << std::endl;
    for (size_t position = 5; position < section_end;) {
        // The payload length is the third header byte, so all three must lie inside the block
        // before it is read.
        if (position + 3 > block_size) break;
        // The length counts the header too: a 20-byte payload at position 5 gives 23, and the next
        // block starts at 28. It is at least 3, so the loop advances even over empty payloads.
        const size_t length = 3 + size_t{b[position + 2]};
        // A data block that would run past the 128 bytes ends the walk and is not printed; the
        // checksum is still reported afterwards.
        if (position + length > block_size) break;
        out << i1 << "------------" << std::endl;
        print_displayid_data_block(b.subspan(position, length), out, i2);
        position += length;
    }
    out << i1 << "------------" << std::endl;

    const uint8_t stored = b[section_end];
    // Covers bytes 1 to section_end - 1, which leaves out the extension tag in byte 0 and the
    // checksum itself.
    const uint8_t expected = checksum_of(b.subspan(1, section_end - 1));
    out << i1 << "Checksum: ";
    if (stored == expected) {
        out << "OK" << std::endl;
    } else {
        out << "BAD (" << hex_text(stored, 2) << ", should be " << hex_text(expected, 2) << ")" << std::endl;
    }
}

void print_displayid_data_block(std::span<const uint8_t> data_block, std::ostream& out, const std::string& indent) {
    stream_format_guard guard(out);
    out << std::dec;
    // The span may be shorter than a header when this is called directly; missing header bytes
    // then read as 0.
    const auto header = [&data_block](size_t i) -> uint32_t { return i < data_block.size() ? data_block[i] : 0; };
    const uint32_t tag = header(0);
    const size_t payload_size = header(2);
    // The payload is cut to the bytes really held, while the report prints the size the header
    // declares.
    const std::span<const uint8_t> payload =
        data_block.size() > 3 ? data_block.subspan(3, std::min(payload_size, data_block.size() - 3))
                              : std::span<const uint8_t>();

    out << indent << "Block Tag: " << displayid_block_name(tag) << std::endl;
    out << indent << "Revision (and other data): " << header(1) << std::endl;
    out << indent << "Payload Size: " << payload_size << std::endl;
    if (!is_timing_block(tag)) return;

    std::vector<displayid_timing> timings;
    // Other timing tags leave the list empty and print "Timings (0):".
    if (tag == type_1_timing_tag) {
        // Only whole 20-byte entries are decoded: a 45-byte payload yields timings at offsets 0
        // and 20, and the last 5 bytes are ignored.
        for (size_t offset = 0; offset + type_1_timing_size <= payload.size(); offset += type_1_timing_size) {
            decode_displayid_timing(payload.subspan(offset).first<type_1_timing_size>(), timings.emplace_back());
        }
    }
    out << indent << "Timings (" << timings.size() << "):" << std::endl;
    for (const displayid_timing& timing : timings) print_displayid_timing(timing, out, indent);
}

int decode_displayid_timing(std::span<const uint8_t, 20> b, displayid_timing& timing) {
    static constexpr float aspect_of_code[] = {1.0f,        1.25f, 4.0f / 3.0f,    5.0f / 3.0f,
                                               16.0f / 9.0f, 1.6f,  64.0f / 27.0f, 256.0f / 135.0f};
    // Every field is stored minus one; in the offsets bit 15 is the sync polarity.
    const auto field = [&b](size_t i) { return static_cast<int32_t>(b[i] | b[i + 1] << 8) + 1; };
    // Bit 15 is masked out before adding one, and the polarity is read separately from the high
    // byte. Bytes 57 80 give an offset of 88 with positive sync.
    const auto offset_field = [&b](size_t i) { return static_cast<int32_t>(b[i] | (b[i + 1] & 0x7F) << 8) + 1; };
    const uint32_t clock_steps = b[0] | b[1] << 8 | b[2] << 16;
    const uint8_t flags = b[3];
    const uint32_t stereo_bits = (flags >> 5) & 3;
    const uint32_t aspect_code = flags & 0x0F;

    // Clears whatever the caller's object held, so fields not set below keep their defaults.
    timing = displayid_timing{};
    timing.type = 3;
    // The clock is stored in steps of 10 kHz, minus one: 14849 gives 148,500,000 Hz. The product
    // can exceed 32 bits, hence the widening before the multiplication.
    timing.pixel_clock = (uint64_t{clock_steps} + 1) * 10000;
    timing.preferred = (flags & 0x80) != 0;
    // Value 1 means stereo always, 2 means optional stereo; 0 and 3 both count as no stereo.
    timing.stereo = stereo_bits == 1 || stereo_bits == 2;
    timing.stereo_always = stereo_bits == 1;
    timing.interlaced = (flags & 0x10) != 0;
    // Codes 8 to 15 have no table entry and leave the default aspect in place.
    if (aspect_code < std::size(aspect_of_code)) timing.aspect = aspect_of_code[aspect_code];
    timing.h_active = field(4);
    timing.h_blank = field(6);
    timing.h_offset = offset_field(8);
    timing.h_sync_positive = (b[9] & 0x80) != 0;
    timing.h_sync_width = field(10);
    timing.v_active = field(12);
    timing.v_blank = field(14);
    timing.v_offset = offset_field(16);
    timing.v_sync_positive = (b[17] & 0x80) != 0;
    timing.v_sync_width = field(18);
    timing.width = timing.h_active;
    timing.height = timing.v_active;
    // Each factor is at least 2 because every field is at least 1, so the division below cannot be
    // by zero. The product can reach 2^34 and needs 64 bits. With 2200 x 1125 = 2,475,000 pixels
    // and a clock of 148,500,000 Hz the refresh is 60.
    const uint64_t total = uint64_t(timing.h_active + timing.h_blank) * uint64_t(timing.v_active + timing.v_blank);
    timing.refresh = static_cast<float>(static_cast<double>(timing.pixel_clock) / static_cast<double>(total));
    return 20;
}

void print_displayid_timing(const displayid_timing& timing, std::ostream& out, const std::string& indent) {
    stream_format_guard guard(out);
    const std::string v = indent + indent_step;
    const auto polarity = [](bool positive) { return positive ? "Positive" : "Negative"; };
    // Fixed notation makes the precisions below count decimals: a refresh of 59.94 is shown as 60,
    // and a clock of 148,500,000 Hz as 148.500 MHz.
    out << std::dec << std::fixed;
    out << indent << "DisplayID " << displayid_block_name(static_cast<uint32_t>(timing.type)) << std::endl;
    out << v << "Summary: " << timing.width << "x" << timing.height << (timing.interlaced ? "i" : "p") << "@"
        << std::setprecision(0) << timing.refresh << std::endl;
    out << v << "Pixel Clock: " << timing.pixel_clock << " Hz (" << std::setprecision(3)
        << static_cast<double>(timing.pixel_clock) / 1000000.0 << " MHz)" << std::endl;
    out << v << "Preferred: " << yes_no_text(timing.preferred) << std::endl;
    out << v << "Stereo: ";
    if (timing.stereo) {
        out << "Yes" << (timing.stereo_always ? " (Always)" : " (Optionnal)") << std::endl;
    } else {
        out << "No" << std::endl;
    }
    out << v << "Aspect Ratio: " << aspect_ratio_name(timing.aspect) << std::endl;
    out << v << "Horizontal Active Image: " << timing.h_active << std::endl;
    out << v << "Horizontal Blank: " << timing.h_blank << std::endl;
    out << v << "Horizontal Offset (Front Porch): " << timing.h_offset << std::endl;
    out << v << "Horizontal Sync Polarity: " << polarity(timing.h_sync_positive) << std::endl;
    out << v << "Horizontal Sync Width: " << timing.h_sync_width << std::endl;
    out << v << "Vertical Active Image: " << timing.v_active << std::endl;
    out << v << "Vertical Blank Lines: " << timing.v_blank << std::endl;
    out << v << "Vertical Sync Offset (Front Porch): " << timing.v_offset << std::endl;
    out << v << "Vertical Sync Polarity: " << polarity(timing.v_sync_positive) << std::endl;
    out << v << "Vertical Sync Width: " << timing.v_sync_width << std::endl;
}

std::string extension_block_name(uint8_t tag) {
    switch (tag) {
        case 0x02: return "CEA 861";
        case 0x10: return "Video Timing Block";
        case 0x40: return "Display Information";
        case 0x50: return "Localized String";
        case 0x60: return "Digital Video Packet Link";
        case 0x70: return "DisplayID";
        case 0xF0: return "Block Map";
        case 0xFF: return "Manufacturer-defined";
        default: return "Invalid";
    }
}

// From 7 upward the listed codes have 7 in their low three bits and the CTA-861 extended tag above
// them: 55 is 6 * 8 + 7, extended tag 6. Codes such as 967 do not fit in a byte, so the parameter
// must stay wider.
std::string cta_data_block_name(uint32_t code) {
    switch (code) {
        case 1: return "audio";
        case 2: return "video";
        case 3: return "vendor";
        case 4: return "speaker";
        case 5: return "dtc";
        case 6: return "reserved";
        case 7: return "ext_video";
        case 15: return "ext_vendor_video";
        case 23: return "ext_vesa_display_device";
        case 31: return "ext_reserved_for_vesa";
        case 39: return "ext_reserved_for_hdmi";
        case 47: return "ext_colorimetry";
        case 55: return "ext_hdr_static_metadata";
        case 63: return "ext_hdr_dynamic_metadat";
        case 111: return "ext_video_format_preference";
        case 119: return "ext_video_YCbCr420_video";
        case 127: return "ext_video_YCbCr420_capability";
        case 135: return "ext_reserved_for_cta";
        case 143: return "ext_vendor_audio";
        case 151: return "ext_hdmi_audio";
        case 159: return "ext_room_configuration";
        case 167: return "ext_speaker_location";
        case 263: return "ext_info_frame";
        case 279: return "ext_type_vii_video_timing";
        case 287: return "ext_type_viii_video_timing";
        case 343: return "ext_type_x_video_timing";
        case 967: return "ext_hdmi_forum_ext_override";
        case 975: return "ext_hdmi_forum_sink_capability";
        default: return "Invalid";
    }
}

std::string displayid_block_name(uint32_t code) {
    static constexpr const char* names[] = {
        "Product Identification",
        "Display Parameters",
        "Color Characteristics",
        "Type I Timing - Detailed",
        "Type II Timing - Detailed",
        "Type III Timing - Short",
        "Type IV Timing - DMT ID Code",
        "VESA Timing Standard",
        "CEA Timing Standard",
        "Video Timing Range Limits",
        "Product Serial Number",
        "General Purpose ASCII String",
        "Display Device Data",
        "Interface Power Sequencing",
        "Transfer Characteristics",
        "Display Interface",
        "Stereo Display Interface",
        "Type V Timing - Short",
        "Type III Timing - Short",
        "Type VI Timing - Detailed",
    };
    // The table is indexed by tag, so entries must keep their positions; 127 lies far beyond its
    // end and is handled apart.
    if (code < std::size(names)) return names[code];
    return code == 127 ? "Vendor Specific" : "Invalid";
}

}  // namespace kelm::system
