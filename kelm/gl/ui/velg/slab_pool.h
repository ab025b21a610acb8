#pragma once
// slab_pool: memory for the parts a large table makes by the ten thousand (its cells, headers,
// rows and grid lines). The heap takes fresh memory from the OS a page at a time, and on a
// virtual machine the ten thousand faults of a large table's first build are a visible pause.
// Slots of one size share slabs; after a small first one, a slab is 2 MiB and asks for large
// pages, one fault for all of it. A slab goes back to the OS when its last slot is released, so a
// closed table gives its memory back. Under AddressSanitizer an emptied slab first waits, mapped
// and poisoned, among the last few emptied ones: a late use of its slots is then reported as a use
// after free, where an unmapped slab would fault and a new mapping at its addresses would hide it.
//
// slab_allocated: the base that gives a class (and every class derived from it) slots from the
// pool. Only `new` of a single object takes a slot; objects on the stack or in arrays do not.

#include <array>
#include <cstddef>
#include <mutex>

namespace kelm::velg {

class slab_pool {
public:
    // Every slab lies within one aligned block of this size, its header at the start.
    static constexpr size_t block_bytes = size_t{2} << 20;
    // A class's first slab: a small table takes little. Each further one is a whole block.
    static constexpr size_t first_slab_bytes = size_t{64} << 10;
    // Larger objects go to the heap: a slab must hold many.
    static constexpr size_t largest_slot = 4096;
    // How many emptied slabs an AddressSanitizer build keeps mapped and poisoned.
    static constexpr size_t quarantined_slabs = 8;

    // The one pool, which lives as long as the process: parts may be deleted at its very end.
    static slab_pool& instance();

    // A slot of at least `size` bytes, aligned for any object; throws std::bad_alloc.
    void* allocate(size_t size);
    // `size` must be the size given to allocate.
    void release(void* memory, size_t size) noexcept;

    // Slabs in use (an emptied slab waiting under AddressSanitizer is not counted).
    size_t slab_count() const;
    // Whether the memory lies in one of the pool's slabs.
    bool owns(const void* memory) const;

private:
    struct slab;
    struct size_class {
        size_t slot_bytes = 0;
        size_t next_slab_bytes = first_slab_bytes;
        size_t slabs = 0;
        // Slabs with a free slot.
        slab* open = nullptr;
    };

    slab_pool() = default;
    size_class* find_class(size_t slot_bytes);
    // A class not in use yet for that size; null when all are taken.
    size_class* claim_class(size_t slot_bytes);
    slab* map_slab(size_class& owner);
    void unmap_slab(slab* emptied);
    // Under AddressSanitizer the emptied slab waits and the oldest waiting one is unmapped.
    void quarantine(void* block, size_t bytes);

    struct mapping {
        void* block = nullptr;
        size_t bytes = 0;
    };

    mutable std::mutex mutex_;
    std::array<size_class, 16> classes_{};
    slab* all_ = nullptr;
    size_t slab_count_ = 0;
    // A ring of the emptied slabs waiting, oldest at `next_quarantined_`.
    std::array<mapping, quarantined_slabs> quarantined_{};
    size_t next_quarantined_ = 0;
};

class slab_allocated {
public:
    static void* operator new(size_t size) { return slab_pool::instance().allocate(size); }
    static void operator delete(void* memory, size_t size) noexcept { slab_pool::instance().release(memory, size); }
};

}  // namespace kelm::velg
