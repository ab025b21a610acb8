#include "kelm/gl/ui/velg/slab_pool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "kelm/platform/memory.h"
#include "kelm/sanitizer_build.h"

#ifdef KELM_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace kelm::velg {

namespace {

constexpr size_t slot_alignment = alignof(std::max_align_t);

// Under AddressSanitizer a free slot is poisoned, so a use after release is reported as it
// would be for the heap; the slabs are roots for the leak checker, as the heap's live blocks
// are, so that what a live part holds is not taken for a leak.
void poison(void* memory, size_t bytes) {
#ifdef KELM_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

void unpoison(void* memory, size_t bytes) {
#ifdef KELM_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#else
    (void)memory;
    (void)bytes;
#endif
}

void scan_for_leaks(const void* memory, size_t bytes, bool scanned) {
#ifdef KELM_ADDRESS_SANITIZER
    if (scanned)
        __lsan_register_root_region(memory, bytes);
    else
        __lsan_unregister_root_region(memory, bytes);
#else
    (void)memory;
    (void)bytes;
    (void)scanned;
#endif
}

constexpr size_t slot_size(size_t size) {
    const size_t at_least = std::max(size, sizeof(void*));
    return (at_least + slot_alignment - 1) / slot_alignment * slot_alignment;
}

}  // namespace

struct slab_pool::slab {
    struct links {
        slab* previous = nullptr;
        slab* next = nullptr;
    };

    size_class* owner = nullptr;
    size_t bytes = 0;
    // Slots never handed out begin here and end at `end`.
    char* unused = nullptr;
    char* end = nullptr;
    // Released slots, each holding the next.
    void* released = nullptr;
    size_t live = 0;
    bool open = false;
    links open_links;
    links all_links;

    static constexpr size_t header_bytes();
    bool is_full() const { return released == nullptr && unused == end; }

    // The lists are doubly linked through the slab's own headers.
    static void link(slab*& list, slab* added, links slab::*member) {
        (added->*member) = {nullptr, list};
        if (list != nullptr) (list->*member).previous = added;
        list = added;
    }
    static void unlink(slab*& list, slab* removed, links slab::*member) {
        const links& own = removed->*member;
        if (own.previous != nullptr)
            (own.previous->*member).next = own.next;
        else
            list = own.next;
        if (own.next != nullptr) (own.next->*member).previous = own.previous;
        removed->*member = {};
    }
    void open_in(size_class& its_class) {
        link(its_class.open, this, &slab::open_links);
        open = true;
    }
    void close_in(size_class& its_class) {
        unlink(its_class.open, this, &slab::open_links);
        open = false;
    }
    // Fresh slots first: a released one then stays poisoned longer, so a late use shows.
    void* take_slot() {
        const size_t slot_bytes = owner->slot_bytes;
        void* slot = unused != end ? unused : released;
        unpoison(slot, slot_bytes);
        if (slot == unused)
            unused += slot_bytes;
        else
            released = *static_cast<void**>(slot);
        ++live;
        if (is_full()) close_in(*owner);
        return slot;
    }
};

// The slots begin after the header, aligned as a slot.
constexpr size_t slab_pool::slab::header_bytes() { return slot_size(sizeof(slab)); }

slab_pool& slab_pool::instance() {
    // Never destroyed: parts held by other objects of static life are deleted after it would be.
    static slab_pool* const pool = new slab_pool();
    return *pool;
}

void* slab_pool::allocate(size_t size) {
    if (size > largest_slot) return ::operator new(size);
    const size_t slot_bytes = slot_size(size);
    std::lock_guard lock(mutex_);
    size_class* owner = find_class(slot_bytes);
    if (owner == nullptr) owner = claim_class(slot_bytes);
    // More sizes than classes: the rest live on the heap, and release finds no class for them either.
    if (owner == nullptr) return ::operator new(size);
    slab* from = owner->open ? owner->open : map_slab(*owner);
    return from->take_slot();
}

void slab_pool::release(void* memory, size_t size) noexcept {
    if (memory == nullptr) return;
    const size_t slot_bytes = slot_size(size);
    std::unique_lock lock(mutex_);
    size_class* owner = size > largest_slot ? nullptr : find_class(slot_bytes);
    if (owner == nullptr) {
        lock.unlock();
        ::operator delete(memory);
        return;
    }
    auto* home = reinterpret_cast<slab*>(reinterpret_cast<uintptr_t>(memory) & ~(uintptr_t{block_bytes} - 1));
    *static_cast<void**>(memory) = home->released;
    home->released = memory;
    poison(memory, slot_bytes);
    if (--home->live == 0) {
        unmap_slab(home);
        return;
    }
    if (!home->open) home->open_in(*owner);
}

size_t slab_pool::slab_count() const {
    std::lock_guard lock(mutex_);
    return slab_count_;
}

bool slab_pool::owns(const void* memory) const {
    const auto at = reinterpret_cast<uintptr_t>(memory);
    std::lock_guard lock(mutex_);
    for (const slab* each = all_; each != nullptr; each = each->all_links.next) {
        const auto start = reinterpret_cast<uintptr_t>(each);
        if (at >= start + slab::header_bytes() && at < start + each->bytes) return true;
    }
    return false;
}

slab_pool::size_class* slab_pool::find_class(size_t slot_bytes) {
    for (size_class& each : classes_)
        if (each.slot_bytes == slot_bytes) return &each;
    return nullptr;
}

slab_pool::size_class* slab_pool::claim_class(size_t slot_bytes) {
    for (size_class& each : classes_)
        if (each.slot_bytes == 0) {
            each.slot_bytes = slot_bytes;
            return &each;
        }
    return nullptr;
}

slab_pool::slab* slab_pool::map_slab(size_class& owner) {
    const size_t bytes = owner.next_slab_bytes;
    void* block = platform::map_aligned_pages(bytes, block_bytes, bytes == block_bytes);
    if (block == nullptr) throw std::bad_alloc();
    owner.next_slab_bytes = block_bytes;
    ++owner.slabs;
    auto* made = new (block) slab();
    made->owner = &owner;
    made->bytes = bytes;
    made->unused = static_cast<char*>(block) + slab::header_bytes();
    made->end = made->unused + (bytes - slab::header_bytes()) / owner.slot_bytes * owner.slot_bytes;
    poison(made->unused, static_cast<size_t>(made->end - made->unused));
    scan_for_leaks(block, bytes, true);
    slab::link(all_, made, &slab::all_links);
    made->open_in(owner);
    ++slab_count_;
    return made;
}

void slab_pool::unmap_slab(slab* emptied) {
    size_class& owner = *emptied->owner;
    if (emptied->open) emptied->close_in(owner);
    slab::unlink(all_, emptied, &slab::all_links);
    --slab_count_;
    // A class that empties starts small again: a small table after a large one maps little.
    if (--owner.slabs == 0) owner.next_slab_bytes = first_slab_bytes;
    const size_t bytes = emptied->bytes;
    scan_for_leaks(emptied, bytes, false);
    quarantine(emptied, bytes);
}

void slab_pool::quarantine(void* block, size_t bytes) {
    mapping going{block, bytes};
#ifdef KELM_ADDRESS_SANITIZER
    // The whole block, header included: nothing may read it while it waits.
    poison(block, bytes);
    going = std::exchange(quarantined_[next_quarantined_], going);
    next_quarantined_ = (next_quarantined_ + 1) % quarantined_.size();
    if (going.block == nullptr) return;
#endif
    // The next mapping at these addresses must not find them poisoned.
    unpoison(going.block, going.bytes);
    platform::unmap_pages(going.block, going.bytes);
}

}  // namespace kelm::velg
