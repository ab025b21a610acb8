#pragma once
// A copy of the real program in a temporary folder of its own, started from another folder.
// The program changes to its own folder, so its logs and files land beside the copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kelm/platform/process.h"
#include "tests/support/test_support.h"
#include "tests/support/test_paths.h"

namespace kelm::test {

class program_copy_test : public testing::Test {
protected:
    program_copy_test() { std::filesystem::copy_file(kelm::test::kestrix_binary(), program_); }

    // Runs the copy to its end and returns its exit status.
    int32_t run(const std::vector<std::string>& options) {
        platform::process_start start;
        start.arguments = {program_};
        start.arguments.insert(start.arguments.end(), options.begin(), options.end());
        start.working_directory = elsewhere_.path();
        int32_t status = -1;
        EXPECT_FALSE(platform::run_process(start, status));
        return status;
    }

    // Every log file the program wrote, joined; each run starts its own file.
    std::string logs() const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.file("logs")))
            if (entry.path().filename().string().starts_with("log_")) all += read_file(entry.path());
        return all;
    }
    bool logged(const std::string& text) const { return logs().find(text) != std::string::npos; }

    temp_dir folder_;     // the program's own folder
    temp_dir elsewhere_;  // where it is started from
    std::string program_ = folder_.file("kestrix");
};

}  // namespace kelm::test
