#pragma once
// Small EDIDs built byte by byte for the EDID tests, and the real-world dumps of the fixture folder.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kelm/system/display/edid_info.h"
#include "tests/support/edid_fixture.h"
#include "tests/support/test_support.h"

namespace kelm::test {

inline system::edid_info load_edid_fixture(const std::string& name) {
    return system::edid_info(edid_fixture_bytes(name));
}

// A 128-byte EDID 1.4 base block of the manufacturer "ABC" with a 1920x1080 detailed timing in
// descriptor 1 and the product name "MONITOR" in descriptor 2; checksum valid, no extension.
inline std::vector<uint8_t> sample_base_block() {
    std::vector<uint8_t> b(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), b.begin());
    b[8] = 0x04;  // "ABC": 1, 2, 3
    b[9] = 0x43;
    b[16] = 12;
    b[17] = 28;
    b[18] = 1;
    b[19] = 4;
    b[35] = 0xFF;
    b[36] = 0xFF;
    b[37] = 0x80;
    for (size_t slot = 38; slot < 54; slot += 2) {
        b[slot] = 0xD1;  // 1920x1080@60
        b[slot + 1] = 0xC0;
    }
    const uint8_t timing[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                              0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};
    std::copy(std::begin(timing), std::end(timing), b.begin() + 54);
    const std::string name = "MONITOR\n     ";
    b[72 + 3] = 0xFC;
    std::copy(name.begin(), name.end(), b.begin() + 72 + 5);
    b[90 + 3] = 0x10;  // dummy descriptors
    b[108 + 3] = 0x10;
    system::edid_info edid(b);
    edid.fix_checksums();
    return edid.bytes();
}

// A CTA-861 extension block holding the given data blocks (each a header byte and its payload),
// followed by detailed timings from the end of the collection; checksum not set.
inline std::vector<uint8_t> sample_cta_block(std::initializer_list<std::vector<uint8_t>> data_blocks) {
    std::vector<uint8_t> b(128, 0);
    b[0] = 0x02;
    b[1] = 3;
    size_t p = 4;
    for (const std::vector<uint8_t>& data_block : data_blocks) {
        std::copy(data_block.begin(), data_block.end(), b.begin() + static_cast<std::ptrdiff_t>(p));
        p += data_block.size();
    }
    b[2] = static_cast<uint8_t>(p);
    return b;
}

// Base block followed by the given extension blocks, byte 126 counting them, checksums valid.
inline system::edid_info sample_edid(std::initializer_list<std::vector<uint8_t>> extensions = {}) {
    std::vector<uint8_t> bytes = sample_base_block();
    bytes[126] = static_cast<uint8_t>(extensions.size());
    for (const std::vector<uint8_t>& block : extensions) bytes.insert(bytes.end(), block.begin(), block.end());
    system::edid_info edid(bytes);
    edid.fix_checksums();
    return edid;
}

// A video data block of the given short video descriptors.
inline std::vector<uint8_t> video_data_block(std::initializer_list<uint8_t> svds) {
    std::vector<uint8_t> block;
    block.reserve(svds.size() + 1);
    block.push_back(static_cast<uint8_t>(2 << 5 | svds.size()));
    for (const uint8_t svd : svds) block.push_back(svd);
    return block;
}

}  // namespace kelm::test
