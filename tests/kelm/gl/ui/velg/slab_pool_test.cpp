// The slab pool that a large table's parts come from: slots that never overlap, slabs that go
// back when their last slot does, reuse of released slots, sizes that stay on the heap, and a
// table whose parts live there and give the slabs back when it goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "kelm/gl/ui/velg/slab_pool.h"
#include "kelm/gl/ui/velg/table.h"
#include "kelm/sanitizer_build.h"
#include "tests/kelm/gl/ui/velg/table_fixture.h"

#ifdef KELM_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace kelm::velg::test {
namespace {

slab_pool& pool() { return slab_pool::instance(); }

// Each slot filled with a byte of its own, so that an overlap shows as a changed byte.
struct filled_slots {
    size_t size;
    std::vector<unsigned char*> slots;

    void add(size_t count) {
        for (size_t n = 0; n < count; ++n) {
            auto* slot = static_cast<unsigned char*>(pool().allocate(size));
            std::memset(slot, static_cast<int>(slots.size() % 251), size);
            slots.push_back(slot);
        }
    }
    bool intact() const {
        for (size_t n = 0; n < slots.size(); ++n)
            for (size_t at = 0; at < size; ++at)
                if (slots[n][at] != static_cast<unsigned char>(n % 251)) return false;
        return true;
    }
    void release_all(unsigned seed) {
        std::shuffle(slots.begin(), slots.end(), std::mt19937(seed));
        for (unsigned char* slot : slots) pool().release(slot, size);
        slots.clear();
    }
};

TEST(slab_pool_test, slots_over_several_slabs_are_aligned_apart_and_all_slabs_go_back_with_them) {
    const size_t slabs_before = pool().slab_count();
    // Odd sizes, so that no other part of the process shares their classes; together more than
    // two full slabs each.
    filled_slots small{40, {}};
    filled_slots large{1000, {}};
    small.add(120000);
    large.add(5000);
    EXPECT_GE(pool().slab_count(), slabs_before + 5);
    for (const filled_slots* kind : {&small, &large})
        for (unsigned char* slot : kind->slots) {
            ASSERT_EQ(reinterpret_cast<uintptr_t>(slot) % alignof(std::max_align_t), 0u);
            ASSERT_TRUE(pool().owns(slot));
        }
    EXPECT_TRUE(small.intact());
    EXPECT_TRUE(large.intact());
    small.release_all(7);
    large.release_all(11);
    EXPECT_EQ(pool().slab_count(), slabs_before);
}

TEST(slab_pool_test, a_slab_emptied_goes_back_and_a_released_slot_is_taken_before_a_new_slab) {
    const size_t size = 1500;
    const size_t slabs_before = pool().slab_count();
    std::vector<void*> slots{pool().allocate(size)};
    const size_t slabs_with_first = pool().slab_count();
    // Up to the first slot that needed a slab of its own.
    while (pool().slab_count() == slabs_with_first) slots.push_back(pool().allocate(size));
    void* alone = slots.back();
    slots.pop_back();
    pool().release(alone, size);
    EXPECT_EQ(pool().slab_count(), slabs_with_first) << "the emptied slab stays mapped";
    void* earlier = slots[slots.size() / 2];
    pool().release(earlier, size);
    EXPECT_EQ(pool().allocate(size), earlier);
    EXPECT_EQ(pool().slab_count(), slabs_with_first);
    for (void* slot : slots) pool().release(slot, size);
    EXPECT_EQ(pool().slab_count(), slabs_before);
}

TEST(slab_pool_test, sizes_beyond_the_largest_slot_stay_on_the_heap) {
    void* big = pool().allocate(slab_pool::largest_slot + 1);
    std::memset(big, 1, slab_pool::largest_slot + 1);
    EXPECT_FALSE(pool().owns(big));
    pool().release(big, slab_pool::largest_slot + 1);
    pool().release(nullptr, 100);
}

TEST(slab_pool_test, threads_taking_and_releasing_slots_at_once_never_share_one) {
    const size_t slabs_before = pool().slab_count();
    std::vector<std::thread> threads;
    std::vector<char> intact(4, 0);
    for (size_t n = 0; n < intact.size(); ++n)
        threads.emplace_back([n, &intact] {
            filled_slots mine{n % 2 ? size_t{72} : size_t{88}, {}};
            bool all_intact = true;
            for (unsigned round = 0; round < 5; ++round) {
                mine.add(3000);
                all_intact = all_intact && mine.intact();
                mine.release_all(round);
            }
            intact[n] = all_intact;
        });
    for (std::thread& each : threads) each.join();
    EXPECT_EQ(std::count(intact.begin(), intact.end(), 1), 4);
    EXPECT_EQ(pool().slab_count(), slabs_before);
}

#ifdef KELM_ADDRESS_SANITIZER
// A size of its own: the slot is alone in its slab, whose release empties it.
constexpr size_t lone_size = 2000;

TEST(slab_pool_death_test, a_read_of_a_released_slot_is_reported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* kept = static_cast<volatile char*>(pool().allocate(48));
            void* other = pool().allocate(48);
            pool().release(const_cast<char*>(kept), 48);
            std::printf("%d\n", kept[3]);
            pool().release(other, 48);
        },
        "use-after-poison");
    // The last slot of its slab: the slab waits, still mapped, rather than going at once.
    EXPECT_DEATH(
        {
            auto* lone = static_cast<volatile char*>(pool().allocate(lone_size));
            pool().release(const_cast<char*>(lone), lone_size);
            std::printf("%d\n", lone[3]);
        },
        "use-after-poison");
}

TEST(slab_pool_test, emptied_slabs_wait_poisoned_and_only_the_last_few_do) {
    const size_t slabs_before = pool().slab_count();
    std::vector<void*> emptied;
    for (size_t n = 0; n <= slab_pool::quarantined_slabs; ++n) {
        void* lone = pool().allocate(lone_size);
        pool().release(lone, lone_size);
        EXPECT_TRUE(__asan_address_is_poisoned(lone));
        EXPECT_EQ(pool().slab_count(), slabs_before);  // a waiting slab is not in use
        emptied.push_back(lone);
    }
    // The oldest one left the quarantine and went back to the OS, unpoisoned for the next mapping.
    EXPECT_FALSE(__asan_address_is_poisoned(emptied.front()));
    EXPECT_TRUE(__asan_address_is_poisoned(emptied.back()));
}
#endif

class slab_pool_table_test : public table_fixture {};

TEST_F(slab_pool_table_test, a_tables_parts_live_in_slabs_that_go_back_with_the_table) {
    const size_t slabs_before = pool().slab_count();
    shape(3000, 3, table_selection_rows);
    EXPECT_TRUE(pool().owns(subject_->get_cell(2999, 2).get()));
    EXPECT_TRUE(pool().owns(subject_->get_row_header(1500).get()));
    EXPECT_GT(pool().slab_count(), slabs_before);
    subject_->set_dimensions(0, 0);
    EXPECT_EQ(pool().slab_count(), slabs_before);
}

}  // namespace
}  // namespace kelm::velg::test
