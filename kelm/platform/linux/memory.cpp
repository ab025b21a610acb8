#include "kelm/platform/memory.h"

#include <malloc.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kelm/sanitizer_build.h"

namespace kelm::platform {

namespace {

// glibc's memmem: a skip table over pairs of bytes, and two-way where that makes no progress.
size_t find_with_memmem(std::string_view text, std::string_view pattern, size_t from) {
    const void* found = memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
    return found == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}

#if defined(__x86_64__)
// Bytes the full comparisons may cover beyond those passed before the rest goes to memmem.
constexpr size_t compare_allowance = 4096;

// Places whose first and last bytes match the pattern's, 32 at a time: in most texts (file data
// as well as command text) few do, and only those are compared whole. This is several times
// faster than memmem for long patterns such as the message delimiter. A text made to hold many
// such places hands its rest to memmem once the comparisons outweigh the bytes passed, so the
// search stays linear.
__attribute__((target("avx2"))) size_t find_by_end_bytes(std::string_view text, std::string_view pattern) {
    const size_t length = pattern.size();
    const __m256i first = _mm256_set1_epi8(pattern.front());
    const __m256i last = _mm256_set1_epi8(pattern.back());
    const size_t places = text.size() - length + 1;
    size_t compared = 0;
    size_t at = 0;
    for (; at + 32 <= places; at += 32) {
        const auto* firsts = reinterpret_cast<const __m256i*>(text.data() + at);
        const auto* lasts = reinterpret_cast<const __m256i*>(text.data() + at + length - 1);
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(firsts), first),
                                              _mm256_cmpeq_epi8(_mm256_loadu_si256(lasts), last));
        for (auto places_matched = static_cast<uint32_t>(_mm256_movemask_epi8(both)); places_matched != 0;
             places_matched &= places_matched - 1) {
            const size_t place = at + static_cast<size_t>(__builtin_ctz(places_matched));
            if (memcmp(text.data() + place + 1, pattern.data() + 1, length - 2) == 0) return place;
            compared += length;
            if (compared > at + compare_allowance) return find_with_memmem(text, pattern, at);
        }
    }
    return find_with_memmem(text, pattern, at);
}

bool has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

size_t find_bytes(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;  // memmem would give the text's pointer, null for an empty one
#if defined(__x86_64__)
    if (pattern.size() >= 2 && text.size() >= pattern.size() && has_avx2()) return find_by_end_bytes(text, pattern);
#endif
    return find_with_memmem(text, pattern, 0);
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
bool is_system_heap() {
#if defined(KELM_ADDRESS_SANITIZER) || defined(KELM_THREAD_SANITIZER)
    return false;
#else
    return true;
#endif
}

void return_freed_memory() {
    if (is_system_heap()) malloc_trim(0);
}

void use_one_heap() { mallopt(M_ARENA_MAX, 1); }

void* map_pages(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void* map_aligned_pages(size_t bytes, size_t alignment, bool large_pages) {
    // Map enough to hold an aligned block, keep that block and give the rest back; nothing is
    // touched, so the rest never costs a page.
    const size_t reserved = bytes + alignment;
    void* reservation = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reservation == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(reservation);
    const uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    if (aligned > start) munmap(reservation, aligned - start);
    const uintptr_t tail = aligned + bytes;
    if (tail < start + reserved) munmap(reinterpret_cast<void*>(tail), start + reserved - tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without transparent huge pages the block keeps small ones.
    if (large_pages) madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void unmap_pages(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, bytes);
}

}  // namespace kelm::platform
