/*
 * Turns the bare name of an EDID dump into its path under the fixtures folder and reads that file
 * whole as bytes.
 */
#pragma once
// The real-world EDID dumps of the fixture folder.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/support/test_paths.h"

namespace kelm::test {

inline std::string edid_fixture_path(const std::string& name) {
    return kelm::test::fixtures_dir() + "/edid/" + name;
}

inline std::vector<uint8_t> edid_fixture_bytes(const std::string& name) {
    const std::string raw = read_file(edid_fixture_path(name));
    // Each char converts modulo 256, so a byte 0xFF arrives as 255 even where char is signed.
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

}  // namespace kelm::test
