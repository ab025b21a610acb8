/*
 * Checks how update preferences are written as tagged text and read back, and when an update check
 * is due. Reading fills an object that already holds values, so a key that is absent leaves its
 * field alone. The decision combines the enabled flag, a frequency, the time of the last check and
 * a flag for the start-up check that outlives the single call. Fake clocks fix the current time,
 * which makes the limits exact to the millisecond.
 */
#include "kelm/socket/software_update_preferences.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "tests/kelm/socket/net_test_support.h"
#include "tests/support/test_support.h"

namespace kelm::socket {
namespace {

TEST(software_update_preferences, round_trips_without_p3) {
    // The constructor takes day 31 and then 3, while the text has 3 before 31. The 3 is the day of
    // the week counted from Sunday as 0: 31 December 2025 is a Wednesday.
    const software_update_preferences prefs{30, 0, false, true, timing::date_time(2025, 12, 31, 3, 23, 59, 59, 999)};
    std::ostringstream out;
    write_software_update_preferences(out, prefs);
    EXPECT_EQ(out.str(),
              "<software_update_preferences>\n<p0>\n30\n</p0>\n<p1>\n0\n</p1>\n<p2>\n0\n</p2>\n<p4>\n1\n</p4>\n"
              "<p5>\n2025 12 3 31 23 59 59 999\n</p5>\n</software_update_preferences>\n");
    software_update_preferences read;
    std::istringstream in(out.str());
    ASSERT_TRUE(read_software_update_preferences(in, "test", read));
    EXPECT_EQ(read, prefs);
}

TEST(software_update_preferences, absent_keys_keep_their_values) {
    software_update_preferences read;
    // Differs from what the text could supply, as it has no p0, so the 1 found afterwards can only
    // be the value set here.
    read.frequency = 1;
    std::istringstream in("<software_update_preferences>\n<p2>\n0\n</p2>\n</software_update_preferences>\n");
    ASSERT_TRUE(read_software_update_preferences(in, "test", read));
    EXPECT_EQ(read.frequency, 1);
    EXPECT_FALSE(read.enabled);
    // Without p5 the last check stays at year 1, so the first N-day check is due.
    EXPECT_EQ(read.last_check, timing::date_time());
}

// 0 would make every timer step a forced check, and a negative number of days has always passed.
TEST(software_update_preferences, a_frequency_the_settings_do_not_offer_reads_as_the_default) {
    const std::pair<int32_t, bool> cases[] = {{0, false}, {-2, false}, {-30, false}, {-1, true},
                                              {1, true},  {7, true},   {30, true},   {3, true}};
    for (const auto& [frequency, offered] : cases) {
        SCOPED_TRACE(frequency);
        software_update_preferences read;
        // Starts at a valid 7 to tell two outcomes apart: a refused number must become the default
        // -1, not leave the earlier value standing.
        read.frequency = 7;
        std::istringstream in("<software_update_preferences>\n<p0>\n" + std::to_string(frequency) +
                              "\n</p0>\n</software_update_preferences>\n");
        const test::log_capture log;
        ASSERT_TRUE(read_software_update_preferences(in, "test", read));
        EXPECT_EQ(read.frequency, offered ? frequency : -1);
        EXPECT_EQ(test::count_containing(log.texts(log_level_warning), "update check frequency"), offered ? 0u : 1u);
    }
}

constexpr int64_t day_ms = 86400000;
constexpr int64_t test_unix_ms = 1'700'000'000'000;

// The local time at that instant, read through a fake clock.
timing::date_time local_time_at(int64_t unix_ms) {
    // This clock ends with the function, so the caller can install its own for the moment of the
    // check.
    const platform::fake_clock clock(5'000'000, unix_ms);
    return timing::date_time::now();
}

TEST(software_update_preferences, check_due_table) {
    struct due_case {
        const char* name;
        bool enabled;
        int32_t frequency;
        int64_t last_check_ago_ms;  // -1: the default last check, year 1
        bool startup_checked_before;
        bool due;
        bool startup_checked_after;
    };
    // Frequency 0 is due whatever the enabled flag says and leaves the start-up flag alone; a
    // disabled check leaves it alone too. Every other evaluation sets it, even one that is not
    // due. The interval must be exceeded: 86400000 ms after a daily check is too early, 86400001
    // ms is due.
    const due_case cases[] = {
        {"forced", true, 0, 0, false, true, false},
        {"forced while disabled", false, 0, 0, false, true, false},
        {"disabled at start-up", false, -1, -1, false, false, false},
        {"disabled daily", false, 1, -1, false, false, false},
        {"disabled weekly", false, 7, -1, false, false, false},
        {"disabled monthly", false, 30, -1, false, false, false},
        {"first start-up evaluation", true, -1, 0, false, true, true},
        {"later start-up evaluation", true, -1, -1, true, false, true},
        {"daily, exactly one day", true, 1, day_ms, false, false, true},
        {"daily, one day and a millisecond", true, 1, day_ms + 1, false, true, true},
        {"weekly, after a start-up check", true, 7, 8 * day_ms, true, true, true},
        {"weekly, six days", true, 7, 6 * day_ms, false, false, true},
        {"monthly, never checked", true, 30, -1, false, true, true},
    };
    for (const due_case& c : cases) {
        SCOPED_TRACE(c.name);
        software_update_preferences prefs;
        prefs.enabled = c.enabled;
        // Worked out before the test's own clock is installed below, because the helper puts a
        // clock of its own in place.
        if (c.last_check_ago_ms >= 0) prefs.last_check = local_time_at(test_unix_ms - c.last_check_ago_ms);
        std::atomic<bool> startup_checked{c.startup_checked_before};
        const software_update_preferences before = prefs;
        const platform::fake_clock clock(5'000'000, test_unix_ms);
        EXPECT_EQ(prefs.is_check_due(c.frequency, startup_checked), c.due);
        EXPECT_EQ(startup_checked.load(), c.startup_checked_after);
        // The gate never renews the last check itself.
        EXPECT_EQ(prefs, before);
    }
}

TEST(software_update_preferences, start_up_check_is_due_once_per_process) {
    software_update_preferences prefs;
    prefs.frequency = -1;
    // Without a second argument the start-up flag is shared by the whole process. That is why a
    // newly made object is refused below, and why this case needs to make the first such call. A
    // forced check still passes.
    EXPECT_TRUE(prefs.is_check_due(-1));
    EXPECT_FALSE(prefs.is_check_due(-1));
    EXPECT_FALSE(software_update_preferences{}.is_check_due(-1));
    EXPECT_TRUE(prefs.is_check_due(0));
}

}  // namespace
}  // namespace kelm::socket
