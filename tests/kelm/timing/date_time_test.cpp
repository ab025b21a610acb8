/*
 * Tests a date and time kept as separate fields, with its conversions to a day number, to texts,
 * to a stream and to JSON. Ordering goes by the day number, while equality compares the fields,
 * day_of_week included. A day number does not carry the weekday, so values built from one have 0
 * there, and the expected values in those tests are written with 0 as well.
 */
#include "kelm/timing/date_time.h"

#include <sstream>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "kelm/platform/clock.h"
#include "kelm/platform/json.h"
#include "tests/support/test_support.h"

namespace kelm::timing {

// Readable failures: the fields, not a byte dump.
void PrintTo(const date_time& value, std::ostream* out) { *out << value; }

namespace {

// One millisecond as a fraction of a day, which has 86,400,000 of them.
constexpr double ms_in_days = 1.0 / 86400000.0;

TEST(date_time_test, constructors_and_default) {
    // The default is the first day of year 1, not all zeros. The long constructor takes
    // day_of_week as its fourth argument, between day and hour.
    const date_time made;
    EXPECT_EQ(made, date_time(1, 1, 1, 0, 0, 0, 0, 0));
    EXPECT_EQ(date_time::get_default(), made);
    // Equality ignores the separators, so the comparisons above would not notice a wrong one.
    EXPECT_EQ(made.date_separator, "/");
    EXPECT_EQ(made.time_separator, ":");
    EXPECT_EQ(date_time(2024, 3, 5), date_time(2024, 3, 5, 0, 0, 0, 0, 0));
    EXPECT_EQ(date_time(2451545.0).date_separator, "/");
}

TEST(date_time_test, day_number_of_a_known_date_and_back) {
    EXPECT_DOUBLE_EQ(date_time(2000, 1, 1).get_day_number(), 2451545.0);
    // Whole day numbers fall on midnight here, so .5 is noon. The astronomical Julian date has
    // 2451545.0 at noon of the same day instead.
    EXPECT_EQ(date_time(2451545.5), date_time(2000, 1, 1, 0, 12, 0, 0, 0));
}

TEST(date_time_test, day_number_round_trips_keep_every_field_but_day_of_week) {
    const date_time cases[] = {
        {2024, 2, 29, 0, 23, 59, 59, 999},  // leap day
        {1900, 3, 1, 0, 0, 0, 0, 0},        // 1900 is no leap year
        {2000, 2, 29, 0, 6, 30, 15, 1},     // 2000 is one
        {1970, 1, 1, 0, 0, 0, 0, 0},
        {2100, 12, 31, 0, 12, 0, 0, 500},
        {1601, 1, 1, 0, 0, 0, 0, 1},
    };
    for (const date_time& value : cases) {
        EXPECT_EQ(date_time(value.get_day_number()), value) << value.to_date_string();
    }
}

TEST(date_time_test, day_number_just_below_a_millisecond_rounds_to_it) {
    // Near 2.46 million a double moves in steps of about 0.04 ms, so a converted time can land
    // just under its millisecond. Cutting off the rest would then give 122 instead of 123.
    const date_time noonish(2024, 3, 5, 0, 10, 20, 30, 123);
    EXPECT_EQ(date_time(noonish.get_day_number() - 0.25 * ms_in_days), noonish);
    // Just below midnight: the next day.
    const date_time midnight(2024, 3, 1);
    // The carry has to run through the time, the day and the month: 29 February 23:59:59.99975
    // becomes 1 March 00:00.
    EXPECT_EQ(date_time(midnight.get_day_number() - 0.25 * ms_in_days), midnight);
    // Three quarters below stays on the millisecond before.
    EXPECT_EQ(date_time(midnight.get_day_number() - 0.75 * ms_in_days), date_time(2024, 2, 29, 0, 23, 59, 59, 999));
}

TEST(date_time_test, comparisons_use_the_day_number_and_equality_every_field) {
    // The two are one millisecond apart, the smallest step the fields can hold, and ordering must
    // still see it.
    const date_time last_ms(2024, 2, 28, 0, 23, 59, 59, 999);
    const date_time leap_day(2024, 2, 29);
    EXPECT_TRUE(last_ms < leap_day);
    EXPECT_FALSE(leap_day < last_ms);
    EXPECT_TRUE(leap_day > last_ms);
    EXPECT_FALSE(last_ms > leap_day);

    const date_time monday(2024, 3, 4, 1, 8, 0, 0, 0);
    const date_time also_monday(2024, 3, 4, 3, 8, 0, 0, 0);
    // The weekdays 1 and 3 are the only difference. Equality sees them, but the day number does
    // not, so neither value is less than the other.
    EXPECT_NE(monday, also_monday);
    EXPECT_FALSE(monday < also_monday);
    EXPECT_FALSE(also_monday < monday);
    // Not less and not equal: greater-than holds although both are the same instant.
    EXPECT_TRUE(monday > also_monday);
    EXPECT_FALSE(monday > monday);

    // Separators take no part in equality.
    date_time dashed = monday;
    dashed.date_separator = "-";
    EXPECT_EQ(dashed, monday);
}

TEST(date_time_test, difference_compares_with_a_day_count) {
    // From noon on 28 February to midnight on 1 March is half a day plus the leap day, so 1.5
    // days. The difference is again a date_time, to be compared with one built from a day count
    // and not read as a calendar date.
    const date_time since = date_time(2024, 3, 1) - date_time(2024, 2, 28, 0, 12, 0, 0, 0);
    EXPECT_EQ(since, date_time(1.5));
    EXPECT_TRUE(since > date_time(1.0));
    EXPECT_TRUE(since < date_time(2.0));
    EXPECT_TRUE(date_time(2024, 3, 1) - date_time(2024, 3, 1) < date_time(0.001));
}

TEST(date_time_test, previous_day_keeps_the_time_of_day) {
    // Weekday 5 goes in and 0 comes out: it is cleared, not moved back to 4.
    EXPECT_EQ(date_time(2024, 3, 1, 5, 10, 11, 12, 13).previous_day(), date_time(2024, 2, 29, 0, 10, 11, 12, 13));
    EXPECT_EQ(date_time(2024, 1, 1).previous_day(), date_time(2023, 12, 31));
    EXPECT_EQ(date_time(2023, 3, 1, 0, 23, 59, 59, 999).previous_day(), date_time(2023, 2, 28, 0, 23, 59, 59, 999));
}

TEST(date_time_test, date_and_time_texts) {
    // Month and day are padded to two digits, the year is not.
    EXPECT_EQ(date_time(5, 1, 2).to_date_string(), "5/01/02");
    EXPECT_EQ(date_time(2024, 12, 31).to_date_string(), "2024/12/31");
    // Milliseconds are dropped and not rounded, so 999 of them still give second 00.
    EXPECT_EQ(date_time(1, 1, 1, 0, 9, 5, 0, 999).to_time_string(), "09:05:00");
    EXPECT_EQ(date_time(1, 1, 1, 0, 23, 59, 10, 0).to_time_string(), "23:59:10");

    date_time other_separators(2024, 3, 5, 0, 7, 5, 9, 0);
    other_separators.date_separator = "-";
    other_separators.time_separator = ".";
    EXPECT_EQ(other_separators.to_date_string(), "2024-03-05");
    EXPECT_EQ(other_separators.to_time_string(), "07.05.09");
}

TEST(date_time_test, stream_form_puts_day_of_week_before_day) {
    // Day 2 and weekday 5 differ, so a mix-up shows. The stream has the weekday third and the day
    // fourth, the reverse of the constructor.
    const date_time value(2024, 3, 2, 5, 7, 6, 9, 42);
    std::ostringstream out;
    out << value;
    EXPECT_EQ(out.str(), "2024 3 5 2 7 6 9 42");

    // Blanks, tabs and line breaks all part the numbers, and a value ends after its eighth number,
    // so two can follow each other without a mark. The year may be negative.
    std::istringstream in("2024 3 5 2 7 6 9 42\n-3\t12  0 31 23 59 58 1");
    date_time first;
    date_time second;
    in >> first >> second;
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(first, value);
    EXPECT_EQ(second, date_time(-3, 12, 31, 0, 23, 59, 58, 1));
}

TEST(date_time_test, json_form_round_trips_with_named_members) {
    const date_time value(2024, 3, 5, 2, 7, 6, 9, 42);
    nlohmann::json written;
    value.to_json(written);
    EXPECT_EQ(written, nlohmann::json::parse(R"({"year":2024,"month":3,"day":5,"day_of_week":2,
        "hour":7,"minute":6,"second":9,"milliseconds":42})"));

    date_time read;
    read.from_json(written);
    EXPECT_EQ(read, value);
    // get<date_time> goes through the JSON library's own conversion, so this also checks that the
    // type is hooked up to it.
    EXPECT_EQ(nlohmann::json::parse(value.to_json_string()).get<date_time>(), value);
}

TEST(date_time_test, json_missing_members_read_as_zero_and_wrong_types_assert) {
    test::log_capture capture;
    date_time partial;
    partial.from_json(nlohmann::json::parse(R"({"year":2024,"day":7})"));
    // The month was 1 before the call and is 0 after it, so a missing member overwrites the field
    // instead of keeping the old value. The result need not be a real calendar date.
    EXPECT_EQ(partial, date_time(2024, 0, 7, 0, 0, 0, 0, 0));
    EXPECT_TRUE(capture.texts(log_level_error).empty());

    date_time wrong;
    wrong.from_json(nlohmann::json::parse(R"({"year":"twenty","month":4,"day":1})"));
    EXPECT_EQ(wrong, date_time(0, 4, 1, 0, 0, 0, 0, 0));
    // Only the wrong type is reported, although five other members are missing. Reading goes on
    // after it, so month and day still arrive.
    EXPECT_EQ(capture.texts(log_level_error).size(), 1u);
    EXPECT_TRUE(capture.contains("'year'", log_level_error));
}

TEST(date_time_test, now_reads_the_local_time_of_the_clock) {
    // 2024-03-05 12:00:00.250 UTC: the same calendar day in every time zone from UTC-11 to UTC+11.
    platform::fake_clock clock(1000, 1709640000250);
    const date_time now = date_time::now();
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 5);
    // now fills in the weekday, unlike a value built from a day number.
    EXPECT_EQ(now.day_of_week, 2);  // a Tuesday
    EXPECT_EQ(now.milliseconds, 250);

    clock.advance_ms(86400000);
    // The clock moved on by exactly one day, so the day before is the first date again. Comparing
    // only the date text leaves the time and the cleared weekday out.
    EXPECT_EQ(date_time::now().previous_day().to_date_string(), now.to_date_string());
}

}  // namespace
}  // namespace kelm::timing
