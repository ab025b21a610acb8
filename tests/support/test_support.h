#pragma once
// Small fixtures shared by the test suites: a private temporary folder and a reader of the
// process log's messages.

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/log_message.h"
#include "tests/support/test_files.h"

namespace kelm::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The messages that the process log took after this object was made.
class log_capture {
public:
    log_capture();
    std::vector<log_message> messages() const;
    // Texts of the messages at a level (-1: every level).
    std::vector<std::string> texts(int32_t level = -1) const;
    bool contains(const std::string& fragment, int32_t level = -1) const;

private:
    int64_t first_id_;
};

}  // namespace kelm::test
