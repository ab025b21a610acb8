#pragma once
// A throughput meter: a named running total of amounts (the OpenGL layer adds the megabytes
// that each pixel copy, read and write moves), stamped with the performance counter when made.
// No lock of its own: the owner serialises the writes.

#include <cstdint>
#include <string>

namespace kelm::timing {

class profiler {
public:
    explicit profiler(std::string name, double scale = 1.0);

    void add_time(double amount) { total_ += amount; }

    const std::string& get_name() const { return name_; }
    double get_scale() const { return scale_; }
    // Microseconds of the performance counter when the meter was made.
    int64_t get_start_time_us() const { return start_time_us_; }
    double get_total() const { return total_; }

private:
    std::string name_;
    double scale_;
    int64_t start_time_us_;
    double total_ = 0.0;
};

}  // namespace kelm::timing
