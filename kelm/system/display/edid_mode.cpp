#include "kelm/system/display/edid_mode.h"

namespace kelm::system {

namespace {

constexpr edid_mode m(int32_t width, int32_t height, int32_t refresh) { return {width, height, refresh, false, false}; }
constexpr edid_mode interlaced(int32_t width, int32_t height, int32_t refresh) {
    return {width, height, refresh, true, false};
}
constexpr edid_mode reduced_blanking(int32_t width, int32_t height, int32_t refresh) {
    return {width, height, refresh, false, true};
}

// VESA E-EDID established timings I and II, bytes 35 and 36 from bit 7 down, then byte 37 bit 7.
constexpr edid_mode established_1_2[] = {
    m(720, 400, 70),  m(720, 400, 88),  m(640, 480, 60),  m(640, 480, 67),
    m(640, 480, 72),  m(640, 480, 75),  m(800, 600, 56),  m(800, 600, 60),
    m(800, 600, 72),  m(800, 600, 75),  m(832, 624, 75),  interlaced(1024, 768, 87),
    m(1024, 768, 60), m(1024, 768, 70), m(1024, 768, 75), m(1280, 1024, 75),
    m(1152, 870, 75),
};

// VESA E-EDID established timings III, descriptor bytes 6 to 11 from bit 7 down (the low four
// bits of byte 11 are reserved).
constexpr edid_mode established_3[] = {
    m(640, 350, 85),   m(640, 400, 85),   m(720, 400, 85),   m(640, 480, 85),
    m(848, 480, 60),   m(800, 600, 85),   m(1024, 768, 85),  m(1152, 864, 75),
    reduced_blanking(1280, 768, 60),      m(1280, 768, 60),  m(1280, 768, 75),
    m(1280, 768, 85),  m(1280, 960, 60),  m(1280, 960, 85),  m(1280, 1024, 60),
    m(1280, 1024, 85), m(1360, 768, 60),  reduced_blanking(1440, 900, 60),
    m(1440, 900, 60),  m(1440, 900, 75),  m(1440, 900, 85),  reduced_blanking(1400, 1050, 60),
    m(1400, 1050, 60), m(1400, 1050, 75), m(1400, 1050, 85), reduced_blanking(1680, 1050, 60),
    m(1680, 1050, 60), m(1680, 1050, 75), m(1680, 1050, 85), m(1600, 1200, 60),
    m(1600, 1200, 65), m(1600, 1200, 70), m(1600, 1200, 75), m(1600, 1200, 85),
    m(1792, 1344, 60), m(1792, 1344, 75), m(1856, 1392, 60), m(1856, 1392, 75),
    reduced_blanking(1920, 1200, 60),     m(1920, 1200, 60), m(1920, 1200, 75),
    m(1920, 1200, 85), m(1920, 1440, 60), m(1920, 1440, 75),
};

constexpr uint8_t established_timings_3_tag = 0xF7;
constexpr size_t descriptor_size = 18;

// Modes of the set bits of a run of bytes, the i-th bit (from bit 7 of the first byte) naming
// the i-th mode; bits past the end of the table are reserved.
template <size_t count>
std::vector<edid_mode> modes_of_bits(std::span<const uint8_t> bytes, const edid_mode (&table)[count]) {
    std::vector<edid_mode> modes;
    for (size_t bit = 0; bit < count && bit / 8 < bytes.size(); ++bit) {
        if (bytes[bit / 8] & (0x80 >> (bit % 8))) modes.push_back(table[bit]);
    }
    return modes;
}

}  // namespace

std::vector<edid_mode> decode_established_timings(uint8_t timings_1, uint8_t timings_2, uint8_t manufacturer_timings) {
    const uint8_t bytes[] = {timings_1, timings_2, manufacturer_timings};
    return modes_of_bits(bytes, established_1_2);
}

std::vector<edid_mode> get_established_timings_3(std::span<const uint8_t> descriptor) {
    if (descriptor.size() < descriptor_size || descriptor[3] != established_timings_3_tag) return {};
    return modes_of_bits(descriptor.subspan(6, 6), established_3);
}

edid_mode decode_standard_timing(uint8_t b1, uint8_t b2) {
    edid_mode mode;
    mode.width = 8 * b1 + 248;
    switch (b2 >> 6) {
        case 0: mode.height = 5 * b1 + 155; break;  // 16:10
        case 1: mode.height = 6 * b1 + 186; break;  // 4:3
        case 2: mode.height = mode.width * 4 / 5; break;
        default: mode.height = mode.width * 9 / 16; break;
    }
    mode.refresh = (b2 & 0x3F) + 60;
    return mode;
}

}  // namespace kelm::system
