#pragma once
// Program files for installer tests: the test's own executable with its version texts changed in
// place, so that it reads as another program of the maker (an installer, say) or of someone else.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kelm/system/system_folders.h"
#include "tests/support/test_support.h"

namespace kelm::test {

// One version text as the executable's note stores it.
inline std::string version_text(const std::string& key, const std::string& value) {
    return key + '\0' + value + '\0';
}

// Each change replaces a text of the same length.
inline std::string own_executable_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string bytes = read_file(system::get_executable_path());
    for (const auto& [from, to] : changes) {
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(from.size(), to.size());
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
    }
    return bytes;
}

// The texts of one of the maker's installers.
inline std::string installer_program() {
    return own_executable_with(
        {{version_text("FileDescription", "QAV Kestrix"), version_text("FileDescription", "Installer 1")}});
}

}  // namespace kelm::test
