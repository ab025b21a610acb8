/*
 * Exercises connecting, emitting and disconnecting, first on one thread and then across threads.
 * connect returns a token that owns the connection: destroying it disconnects the slot, so the
 * tests hold tokens for as long as they want calls. Much of the code changes the set of slots
 * while an emission walks it, from inside a slot or from another thread. The threaded tests use
 * atomic flags to force the interleaving they need.
 */
#include "kelm/signal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kelm {
namespace {

using token_ptr = std::unique_ptr<signal<>::token>;

// A plain function cannot capture a counter, so it counts in a global that the test resets before
// use.
int free_function_calls = 0;
void count_free_function(const char*, size_t) { ++free_function_calls; }

TEST(signal_test, emit_without_slots_does_nothing) {
    signal<int> empty_signal;
    EXPECT_TRUE(empty_signal.empty());
    empty_signal.emit(5);
    EXPECT_TRUE(empty_signal.empty());
}

TEST(signal_test, every_slot_gets_the_arguments_and_a_callable_connected_twice_runs_twice) {
    signal<const char*, size_t> received;
    std::vector<std::string> texts;
    const auto record = [&texts](const char* data, size_t size) { texts.emplace_back(data, size); };
    free_function_calls = 0;
    auto first = received.connect(record);
    auto second = received.connect(record);
    auto by_pointer = received.connect(&count_free_function);

    const char* message = "hello world";
    // Passes 5 of the 11 characters, so a slot that ignored the size would record the wrong text.
    received.emit(message, 5);

    EXPECT_EQ(texts, (std::vector<std::string>{"hello", "hello"}));
    EXPECT_EQ(free_function_calls, 1);
}

TEST(signal_test, destroyed_token_disconnects_only_its_slot) {
    signal<> notify;
    int kept_calls = 0;
    int dropped_calls = 0;
    auto kept = notify.connect([&] { ++kept_calls; });
    auto dropped = notify.connect([&] { ++dropped_calls; });
    dropped.reset();

    notify.emit();

    EXPECT_EQ(kept_calls, 1);
    EXPECT_EQ(dropped_calls, 0);
}

TEST(signal_test, token_outliving_its_signal_is_destroyed_safely) {
    int calls = 0;
    token_ptr survivor;
    {
        // The inner scope destroys the signal while the token declared outside it lives on.
        signal<> notify;
        survivor = notify.connect([&] { ++calls; });
        notify.emit();
    }
    // The signal's memory is gone; the token must only touch the shared mutex.
    survivor.reset();
    EXPECT_EQ(calls, 1);
}

TEST(signal_test, slot_destroying_its_own_token_mid_emission) {
    signal<> notify;
    std::vector<token_ptr> tokens(3);
    std::vector<int> calls(3, 0);
    for (int i = 0; i < 3; ++i) {
        tokens[i] = notify.connect([&, i] {
            // The running callable must outlive its token: the increment below still reads the
            // captured i and calls, which would be gone if the reset destroyed the callable at
            // once.
            if (i == 1) tokens[1].reset();
            // Captures are still used after the token is gone.
            ++calls[i];
        });
    }

    notify.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));

    notify.emit();
    // Slot 1 ran to its end in the first emission and is absent from the second, so its count
    // stays at 1.
    EXPECT_EQ(calls, (std::vector<int>{2, 1, 2}));
}

TEST(signal_test, slot_may_connect_and_emit_again_during_emission) {
    signal<int> notify;
    std::vector<int> seen;
    std::unique_ptr<signal_token_base> late;
    auto first = notify.connect([&](int depth) {
        seen.push_back(depth);
        // Without this condition each nested emission would connect and emit again without end.
        // The nested round pushes 1 from the first slot and 101 from the late one; the offset of
        // 100 tells them apart.
        if (depth == 0) {
            late = notify.connect([&](int d) { seen.push_back(100 + d); });
            notify.emit(1);
        }
    });

    notify.emit(0);
    ASSERT_NE(late, nullptr);
    // The nested emission reached both slots.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 101), seen.end());

    seen.clear();
    notify.emit(2);
    // Two slots are connected now, so one emission records two entries, 2 and 102.
    EXPECT_EQ(seen.size(), 2u);
}

// Three slots; the one called second disconnects or connects others while it runs. Every slot
// that was connected when the emission began and is still connected when the walk reaches it
// runs once; a slot connected meanwhile waits for the next emission.
TEST(signal_test, emission_survives_a_slot_that_connects_or_disconnects_others) {
    enum class change { drop_next, drop_previous, drop_both, connect_one, drop_next_and_reconnect };
    struct case_row {
        change what;
        std::vector<int> calls;  // by calling place, then of the slot connected during the emission
    };
    const std::vector<case_row> rows = {
        {change::drop_next, {1, 1, 0, 0}},
        {change::drop_previous, {1, 1, 1, 0}},
        {change::drop_both, {1, 1, 0, 0}},
        {change::connect_one, {1, 1, 1, 0}},
        // The new token may take the freed address of the slot it replaces.
        {change::drop_next_and_reconnect, {1, 1, 0, 0}},
    };
    for (const case_row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.what));
        signal<> notify;
        std::vector<int> calls(4, 0);
        std::vector<token_ptr> tokens(3);
        // Maps a connection index to its place in the calling order. It is filled after all three
        // slots are connected, because it depends on their tokens' addresses; the slots read it by
        // reference when they run.
        std::vector<int> place_of(3);
        token_ptr late;
        // Inverts place_of: it finds the index whose place is the given one and returns that token
        // by reference, so that the caller can reset it.
        const auto at_place = [&](int place) -> token_ptr& {
            return tokens[static_cast<size_t>(std::find(place_of.begin(), place_of.end(), place) - place_of.begin())];
        };
        // Runs inside the slot called second. The drops come before the connect, so that in the
        // last case the allocator has the freed memory at hand for the new token.
        const auto middle_runs = [&] {
            if (row.what == change::drop_next || row.what == change::drop_both ||
                row.what == change::drop_next_and_reconnect)
                at_place(2).reset();
            if (row.what == change::drop_previous || row.what == change::drop_both) at_place(0).reset();
            if (row.what == change::connect_one || row.what == change::drop_next_and_reconnect)
                late = notify.connect([&] { ++calls[3]; });
        };
        for (size_t i = 0; i < 3; ++i) {
            tokens[i] = notify.connect([&, i] {
                const int place = place_of[i];
                ++calls[static_cast<size_t>(place)];
                if (place == 1) middle_runs();
            });
        }
        // The calling order is ascending token address.
        for (size_t i = 0; i < 3; ++i)
            place_of[i] = static_cast<int>(std::count_if(tokens.begin(), tokens.end(),
                                                         [&](const token_ptr& t) { return t.get() < tokens[i].get(); }));

        notify.emit();

        // Dropping the previous slot leaves its count at 1, since it had already run, while a
        // dropped next slot stays at 0. The fourth count is 0 in all rows.
        EXPECT_EQ(calls, row.calls);
    }
}

TEST(signal_test, emission_racing_a_connect_calls_the_new_slot_whole_or_not_at_all) {
    signal<int> notify;
    constexpr int after_connect = 200;
    std::vector<int> base_calls;
    std::vector<int> late_calls;
    std::atomic<bool> connected{false};
    auto base = notify.connect([&](int round) { base_calls.push_back(round); });

    std::thread emitter([&] {
        int round = 0;
        int rounds_left = after_connect;
        while (rounds_left > 0) {
            // The flag is read before the emission, so a counted round begins after connect has
            // returned and must reach the new slot. That guarantees at least 200 late calls,
            // whatever the number of rounds before.
            if (connected.load()) --rounds_left;
            notify.emit(round++);
        }
    });
    auto late = notify.connect([&](int round) { late_calls.push_back(round); });
    connected.store(true);
    emitter.join();

    // Every round reached the first slot once; the new one from some round on, in every later round.
    for (size_t i = 0; i < base_calls.size(); ++i) ASSERT_EQ(base_calls[i], static_cast<int>(i));
    ASSERT_GE(late_calls.size(), static_cast<size_t>(after_connect));
    const int first_late = late_calls.front();
    // Consecutive round numbers show that the new slot, once reached, missed no round and got none
    // twice.
    for (size_t i = 0; i < late_calls.size(); ++i) EXPECT_EQ(late_calls[i], first_late + static_cast<int>(i));
    EXPECT_EQ(late_calls.back(), base_calls.back());
}

TEST(signal_test, token_destroyed_on_another_thread_waits_for_the_running_emission) {
    signal<> notify;
    std::atomic<bool> in_slot{false};
    std::atomic<bool> release{false};
    // Not atomic: the disconnector's read relies on reset() returning after the emission that
    // wrote it.
    bool slot_finished = false;
    auto token = notify.connect([&] {
        in_slot.store(true);
        while (!release.load()) std::this_thread::yield();
        slot_finished = true;
    });

    std::thread emitter([&] { notify.emit(); });
    while (!in_slot.load()) std::this_thread::yield();
    std::atomic<bool> disconnecting{false};
    std::thread disconnector([&] {
        // Set just before the reset, so the main thread knows that the disconnector is about to
        // block.
        disconnecting.store(true);
        token.reset();
        // Disconnection blocked until the slot returned.
        EXPECT_TRUE(slot_finished);
    });
    while (!disconnecting.load()) std::this_thread::yield();
    // Gives the disconnector time to enter reset() while the slot is still held; releasing at once
    // could let the slot end first.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.store(true);
    emitter.join();
    disconnector.join();
    EXPECT_TRUE(notify.empty());
}

TEST(signal_test, quit_signal_is_one_process_wide_signal) {
    int calls = 0;
    // The signal outlives the test, but the slot refers to a local. The token's destruction at the
    // end of the test removes the slot before that reference dangles.
    auto token = quit_signal().connect([&] { ++calls; });
    EXPECT_EQ(&quit_signal(), &quit_signal());
    quit_signal().emit();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kelm
