/*
 * The object's lifetime is the stretch measured: the clock is read on construction and again on
 * destruction, and nothing is printed below the threshold.
 */
#include "kelm/scoped_duration_log.h"

#include <iostream>

#include "kelm/timing/clock.h"

namespace kelm {

scoped_duration_log::scoped_duration_log(std::string name, int64_t threshold_ms)
    : name_(std::move(name)), start_(get_perf_time_ms()), threshold_(threshold_ms) {}

scoped_duration_log::~scoped_duration_log() {
    const int64_t elapsed = get_perf_time_ms() - start_;
    if (elapsed >= threshold_) std::cout << name_ << " duration : " << elapsed << " ms\n";
}

}  // namespace kelm
