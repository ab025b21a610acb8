#pragma once
// What the C library offers for memory beyond the standard: a search for a byte pattern that stays
// linear whatever the text holds, the allocator's policy for returning freed memory to the OS, and
// blocks of whole pages outside the heap.

#include <cstddef>
#include <string_view>

namespace kelm::platform {

// The offset of the first occurrence of pattern in text; npos when there is none. An empty
// pattern is found at 0. Linear in the text's length, also for a text a peer chose to be slow.
size_t find_bytes(std::string_view text, std::string_view pattern);

// Freed heap memory stays with the process, up to about bytes, instead of going back to the OS at
// every free; blocks up to half of it come from the heap rather than a mapping of their own.
// Process-wide; repeating the call with the same size changes nothing.
void keep_freed_memory(size_t bytes);

// Gives the free memory of every heap back to the OS at once: for the end of a burst that will not
// come again soon (a file received), after which what keep_freed_memory holds would only sit idle.
void return_freed_memory();

// Every thread allocates from the one heap whose free end return_freed_memory gives back: glibc
// returns the free end of a thread's own heap only once it passes keep_freed_memory's size, so
// a burst that passed through threads' own heaps would stay resident. Affects the threads that
// have not allocated yet: called first thing in main. Their allocations share one lock, which
// the per-thread caches of small blocks mostly spare them.
void use_one_heap();
// False under a sanitizer, whose allocator stands in for glibc's: return_freed_memory then gives
// nothing back.
bool is_system_heap();

// A block of whole pages mapped for it alone, page-aligned, and gone back to the OS when unmapped
// with the same size: for large buffers made for one file and dropped after it, which in the heap
// leave holes that the next file's buffers do not fill, so the heap grows file by file. Null when
// no memory is to be had.
void* map_pages(size_t bytes);
// The same, aligned to `alignment` (a power of two, at least a page). With `large_pages`, the OS
// is asked to back it with its large pages where it has them (2 MiB on x86-64): a block that
// will be filled at once then costs one fault per large page rather than one per page, which on
// a virtual machine is the larger part of filling fresh memory.
void* map_aligned_pages(size_t bytes, size_t alignment, bool large_pages);
void unmap_pages(void* block, size_t bytes);

}  // namespace kelm::platform
