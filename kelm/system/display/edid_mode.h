#pragma once
// Display modes of an EDID base block: the VESA established timings (I, II and III) and the
// two-byte standard timings. Only the decoding of those bytes lives here; where they sit in an
// EDID is edid_info's business.

#include <cstdint>
#include <span>
#include <vector>

namespace kelm::system {

// One base-block mode; all fields zero stands for an empty slot.
struct edid_mode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;  // Hz
    bool interlaced = false;
    bool reduced_blanking = false;

    bool is_empty() const { return *this == edid_mode{}; }
    bool operator==(const edid_mode&) const = default;
};

// The modes whose bits are set in established timings I (byte 35), II (byte 36) and the
// manufacturer's byte 37 (only bit 7 counts), byte by byte from bit 7 down.
std::vector<edid_mode> decode_established_timings(uint8_t timings_1, uint8_t timings_2, uint8_t manufacturer_timings);

// The modes of an established timings III display descriptor (tag 0xF7); empty for any other
// descriptor or fewer than 18 bytes.
std::vector<edid_mode> get_established_timings_3(std::span<const uint8_t> descriptor);

// One standard timing slot. Aspect code 0 is 16:10 whatever the EDID version.
edid_mode decode_standard_timing(uint8_t b1, uint8_t b2);

}  // namespace kelm::system
