/*
 * The start stamp is taken once, at construction; add_time changes only the total.
 */
#include "kelm/timing/profiler.h"

#include "kelm/platform/clock.h"

namespace kelm::timing {

profiler::profiler(std::string name, double scale)
    : name_(std::move(name)), scale_(scale), start_time_us_(platform::perf_counter_us()) {}

}  // namespace kelm::timing
