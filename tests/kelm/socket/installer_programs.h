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

// The program file's bytes; each change replaces a text of the same length.
inline std::string program_with(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& changes) {
    std::string bytes = read_file(path);
    for (const auto& [from, to] : changes) {
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(from.size(), to.size());
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
    }
    return bytes;
}

inline std::string own_executable_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    return program_with(system::get_executable_path(), changes);
}

// The program with the texts of one of the maker's installers.
inline std::string installer_program(const std::string& path = system::get_executable_path()) {
    return program_with(
        path, {{version_text("FileDescription", "QAV Kestrix"), version_text("FileDescription", "Installer 1")}});
}

}  // namespace kelm::test
