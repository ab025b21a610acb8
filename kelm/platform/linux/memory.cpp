#include "kelm/platform/memory.h"

#include <malloc.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>

namespace kelm::platform {

size_t find_bytes(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;  // memmem would give the text's pointer, null for an empty one
    // glibc's memmem: a skip table over pairs of bytes, and two-way where that makes no progress.
    const void* found = memmem(text.data(), text.size(), pattern.data(), pattern.size());
    return found == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}

void keep_freed_memory(size_t bytes) {
    // Setting either value ends glibc's own adjustment of both, so both are set: the trim
    // threshold is what stays, the mmap threshold what the heap serves (glibc keeps the same 2:1).
    const int kept = static_cast<int>(std::min<size_t>(bytes, INT_MAX));
    mallopt(M_MMAP_THRESHOLD, kept / 2);
    mallopt(M_TRIM_THRESHOLD, kept);
}

// A sanitizer's allocator holds the heap in its place. glibc's then has nothing to give back,
// and its first trim sets its arenas up without a lock: two threads trimming at once crash.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELM_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELM_SANITIZER_HEAP 1
#endif
#endif

void return_freed_memory() {
#ifndef KELM_SANITIZER_HEAP
    malloc_trim(0);
#endif
}

void* map_pages(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void unmap_pages(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, bytes);
}

}  // namespace kelm::platform
