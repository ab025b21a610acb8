// A program of its own: the one-heap policy reaches only threads that have not allocated yet.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kelm/platform/memory.h"
#include "tests/support/test_files.h"

namespace kelm::platform {
namespace {

// The resident memory that is no file's (the heap among it), in KiB.
uint64_t anonymous_kib() {
    const std::string status = test::read_file("/proc/self/status");
    const size_t line = status.find("RssAnon:");
    return line == std::string::npos ? 0 : std::stoull(status.substr(line + 8));
}

// As a received file's packets: read on one thread, freed once written, under the agent's policy
// of keeping freed memory. At the end of the file the memory goes back to the system.
TEST(use_one_heap, a_burst_that_passed_through_another_thread_goes_back_at_its_end) {
    if (!is_system_heap()) GTEST_SKIP() << "a sanitizer's allocator holds the heap";
    use_one_heap();
    keep_freed_memory(16u << 20);
    const uint64_t before = anonymous_kib();
    std::thread([] {
        std::vector<std::string> packets;
        for (int packet = 0; packet < 100; ++packet) packets.emplace_back(63000, 'p');  // 6 MB, touched
    }).join();
    return_freed_memory();
    EXPECT_LT(anonymous_kib(), before + 1024) << "KiB before: " << before;
}

}  // namespace
}  // namespace kelm::platform
