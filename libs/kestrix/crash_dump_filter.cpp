/*
 * Passes the platform's crash handler its fixed report name.
 */
#include "libs/kestrix/crash_dump_filter.h"

#include "kelm/platform/crash_handler.h"

namespace kestrix {

void install_unhandled_exception_filter() { kelm::platform::install_crash_handler("qav_report"); }

}  // namespace kestrix
