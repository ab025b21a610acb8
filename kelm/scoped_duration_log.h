#pragma once
// Prints to standard output how long a stretch of code took, when it took at least the threshold.

#include <cstdint>
#include <string>

namespace kelm {

class scoped_duration_log {
public:
    scoped_duration_log(std::string name, int64_t threshold_ms);
    ~scoped_duration_log();
    scoped_duration_log(const scoped_duration_log&) = delete;
    scoped_duration_log& operator=(const scoped_duration_log&) = delete;

private:
    std::string name_;
    int64_t start_;
    int64_t threshold_;
};

}  // namespace kelm
