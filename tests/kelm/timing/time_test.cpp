/*
 * Checks how time converts a count of microseconds to timecode text, fields, frame counts and XML,
 * and back again. A time frame is frames per second times 1000, so 25000 means 25 frames per
 * second, and 0 makes a value follow the static default that all values share. The XML tests also
 * check what stays in the stream, since a caller may have further data behind the element.
 */
#include "kelm/timing/time.h"

#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kelm/log.h"
#include "tests/support/test_support.h"

namespace kelm {
namespace {

// Each test starts and ends at the standard default time frame.
class time_test : public ::testing::Test {
protected:
    void SetUp() override { time::set_default_time_frame(time::standard_time_frame); }
    void TearDown() override { time::set_default_time_frame(time::standard_time_frame); }

    // The constructor used here takes no time frame, so it is set afterwards; passing 0 leaves the
    // value on the default.
    static time at(double microseconds, int64_t time_frame) {
        time value(microseconds);
        value.set_time_frame(time_frame);
        return value;
    }
};

TEST_F(time_test, timecode_text_and_fields) {
    struct timecode_case {
        double microseconds;
        int64_t time_frame;
        const char* text;
    };
    // In the first case 3723500000 us is 3723.5 s, or 1 h 2 min 3 s plus half a second; half of 25
    // frames is 12.5, which is cut to 12. The last case shows the same cut: 0.999999 s at 60
    // frames per second gives 59, not a carry into the next second.
    const timecode_case cases[] = {
        {3723500000.0, 25000, "01:02:03:12"},
        {3723000000.0, 0, "01:02:03:00"},
        {-3723500000.0, 25000, "-01:02:03:12"},
        {500000.0, 29970, "00:00:00:15"},  // 29.97 counts as 30 frames per second
        {0.0, 0, "00:00:00:00"},
        {360000000000.0, 0, "100:00:00:00"},
        {59999999.0, 60000, "00:00:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.microseconds, c.time_frame).to_timecode_string(), c.text);

    const time value = at(3723500000.0, 25000);
    EXPECT_EQ(value.hours(), 1);
    EXPECT_EQ(value.minutes(), 2);
    EXPECT_EQ(value.seconds(), 3);
    EXPECT_EQ(value.frame_in_second(), 12);
    const time negative = at(-3723500000.0, 25000);
    EXPECT_EQ(negative.hours(), -1);
    EXPECT_EQ(negative.minutes(), -2);
    EXPECT_EQ(negative.seconds(), -3);
    EXPECT_EQ(negative.frame_in_second(), -12);
    // The fraction 0.48 s times 25 is 12 only in exact arithmetic; a double result just below it
    // must not be cut to 11.
    EXPECT_EQ(at(-1480000.0, 25000).frame_in_second(), -12);  // exactly 12 frames into the second
}

TEST_F(time_test, timecode_text_at_another_frame_rate) {
    const time value = at(3723500000.0, 25000);
    // A rate passed as argument counts for this call only: half a second is 25 frames at 50 per
    // second, and 15 at the default of 30. The value keeps its own 25000.
    EXPECT_EQ(value.to_timecode_string(50000), "01:02:03:25");
    EXPECT_EQ(value.to_timecode_string(0), "01:02:03:15");  // the default
    EXPECT_EQ(value.get_time_frame(), 25000);
}

TEST_F(time_test, frames_round_trip_at_every_common_rate) {
    time ninety;
    ninety.set_frames(90);
    EXPECT_DOUBLE_EQ(ninety.get_microseconds(), 3000000.0);
    EXPECT_EQ(ninety.to_frames(), 90);

    // At rates such as 23.976 or 60 one frame is no whole number of microseconds, so the stored
    // double is rounded. Plain truncation on the way back could lose a frame.
    for (const int64_t time_frame : {23976, 24000, 25000, 29970, 30000, 50000, 60000}) {
        for (const int64_t frames : {1, 2, 7, 59, 1001, 86399, -1, -45}) {
            time value = at(0.0, time_frame);
            value.set_frames(frames);
            EXPECT_EQ(value.to_frames(), frames) << "time frame " << time_frame;
        }
    }
}

TEST_F(time_test, set_timecode_and_timecode_constructor) {
    time value = at(0.0, 25000);
    value.set_timecode(1, 2, 3, 12);
    // Frame 12 at 25 per second is 0.48 s, which makes 3723.48 s in total.
    EXPECT_DOUBLE_EQ(value.get_microseconds(), 3723480000.0);
    EXPECT_EQ(value.to_timecode_string(), "01:02:03:12");

    // This constructor takes no rate, so frame 15 counts at the default of 30 per second and adds
    // half a second.
    const time made(0, 0, 1, 15);
    EXPECT_DOUBLE_EQ(made.get_microseconds(), 1500000.0);
    EXPECT_EQ(made.get_time_frame(), 0);
}

TEST_F(time_test, default_time_frame_applies_to_values_without_their_own) {
    time::set_default_time_frame(25000);
    time follows(500000.0);
    time own = at(500000.0, 50000);
    EXPECT_EQ(follows.frame_in_second(), 12);
    EXPECT_EQ(own.frame_in_second(), 25);

    // Zero and negative defaults fall back to the standard rate. The existing value shows it at
    // once, because it looks the default up on use.
    for (const int64_t unusable : {0, -25000}) {
        time::set_default_time_frame(unusable);
        EXPECT_EQ(follows.frame_in_second(), 15) << unusable;  // the standard 30 frames per second
    }
}

TEST_F(time_test, adding_and_subtracting_keep_the_left_frame_rate) {
    time value = at(1000000.0, 25000);
    value += at(500000.0, 50000);
    EXPECT_DOUBLE_EQ(value.get_microseconds(), 1500000.0);
    EXPECT_EQ(value.get_time_frame(), 25000);
    value -= time(2000000.0);
    EXPECT_DOUBLE_EQ(value.get_microseconds(), -500000.0);
    EXPECT_EQ(value.get_time_frame(), 25000);
}

TEST_F(time_test, values_beyond_any_timecode_saturate) {
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these
    // results must come from explicit handling: NaN counts as zero, and huge values stop at the
    // int64_t limits.
    EXPECT_EQ(time(std::numeric_limits<double>::quiet_NaN()).to_timecode_string(), "00:00:00:00");
    EXPECT_EQ(time(1e300).hours(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(time(-1e300).to_frames(), std::numeric_limits<int64_t>::min());
}

TEST_F(time_test, write_xml_form) {
    std::ostringstream out;
    time(1500000.0).write_xml(out);
    EXPECT_EQ(out.str(), "<time>\n<usec> 1500000 </usec>\n</time>\n");

    std::ostringstream precise;
    precise << std::fixed;
    // In a fixed stream the value comes out with 32 decimals. The 0.25 written after it has the
    // usual six, so write_xml must put the stream's precision back.
    time(0.1).write_xml(precise) << 0.25;
    EXPECT_EQ(precise.str(), "<time>\n<usec> 0.10000000000000000555111512312578 </usec>\n</time>\n0.250000");
}

TEST_F(time_test, read_xml_reads_what_write_xml_wrote) {
    std::stringstream stream;
    const double odd = 1234567.8912345678;
    time(odd).write_xml(stream) << "next";
    time read;
    read.read_xml(stream);
    EXPECT_EQ(read.get_microseconds(), odd);
    std::string after;
    stream >> after;
    EXPECT_EQ(after, "next");
}

TEST_F(time_test, read_xml_frame_count_and_unknown_words) {
    // Unknown words inside the element are passed over, and 45 frames at the default rate make 1.5
    // s.
    std::istringstream in("<time> <note> x </note> <time_frame> 45 </time_frame> </time>");
    time read;
    read.read_xml(in);
    EXPECT_DOUBLE_EQ(read.get_microseconds(), 1500000.0);
}

TEST_F(time_test, read_xml_leaves_other_elements_alone) {
    std::istringstream in("<value> 7 </value>");
    time read(42.0);
    read.read_xml(in);
    EXPECT_EQ(read.get_microseconds(), 42.0);
    std::string first;
    in >> first;
    // The opening word was looked at but not consumed, so another reader can still take the
    // element.
    EXPECT_EQ(first, "<value>");

    std::istringstream empty("");
    read.read_xml(empty);
    EXPECT_EQ(read.get_microseconds(), 42.0);
}

TEST_F(time_test, read_xml_reports_missing_closing_words_and_keeps_what_it_read) {
    struct broken_case {
        const char* text;
        double microseconds;
        const char* condition;
    };
    // The value is stored before its closing word is checked, so it survives the error: 3 frames
    // at 30 per second are 100000 us.
    const broken_case cases[] = {
        {"<time> <usec> 250 </time>", 250.0, "token == \"</usec>\""},
        {"<time> <time_frame> 3 ", 100000.0, "token == \"</time_frame>\""},
        {"<time> <usec> 250 </usec>", 250.0, "token == \"</time>\""},
    };
    for (const auto& c : cases) {
        test::log_capture capture;
        std::istringstream in(c.text);
        time read(7.0);
        read.read_xml(in);
        EXPECT_DOUBLE_EQ(read.get_microseconds(), c.microseconds) << c.text;
        const auto errors = capture.texts(log_level_error);
        // Calling front() on an empty vector is undefined, so the test must stop here if nothing
        // was logged.
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_NE(errors.front().find("KELM_ASSERT"), std::string::npos);
        EXPECT_NE(errors.front().find(c.condition), std::string::npos) << errors.front();
    }
}

}  // namespace
}  // namespace kelm
