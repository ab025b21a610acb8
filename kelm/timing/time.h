#pragma once
// The timecode value of the time bar and the timecode slider: microseconds and a frame rate,
// with its timecode fields and text and a small tagged text form. A plain value without locks.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace kelm {

class time {
public:
    // Time frames are frame rates in frames per 1000 seconds: 30000 is 30 frames per second,
    // 29970 counts as 30. A time frame of 0 or less means the process-wide default.
    static constexpr int64_t standard_time_frame = 30000;

    explicit time(double microseconds = 0.0);
    // At the default time frame.
    time(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames);

    // Process-wide default time frame; 0 or less stands for the standard 30000.
    static int64_t get_default_time_frame();
    static void set_default_time_frame(int64_t time_frame);

    double get_microseconds() const { return microseconds_; }
    void set_microseconds(double microseconds) { microseconds_ = microseconds; }
    int64_t get_time_frame() const { return time_frame_; }
    void set_time_frame(int64_t time_frame) { time_frame_ = time_frame; }

    // The left operand keeps its time frame.
    time& operator+=(const time& other);
    time& operator-=(const time& other);

    // Timecode fields; truncated toward zero, so negative for a negative time.
    int64_t hours() const;
    int64_t minutes() const;
    int64_t seconds() const;
    int64_t frame_in_second() const;

    // Whole frames at this value's frame rate.
    int64_t to_frames() const;
    void set_frames(int64_t frames);
    void set_timecode(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames);

    // "HH:MM:SS:FF", each field at least two digits, "-" before a negative time.
    std::string to_timecode_string() const;
    std::string to_timecode_string(int64_t time_frame) const;

    // "<time>\n<usec> 1500000 </usec>\n</time>\n"; the microseconds with 32 significant digits.
    std::ostream& write_xml(std::ostream& stream) const;
    // Reads a time element. When the next word is not "<time>" the stream is set back and the
    // value is left as it was; a missing closing word is reported by an assertion and what
    // was read is kept.
    std::istream& read_xml(std::istream& stream);

private:
    // Whole frames per second of the time frame in force.
    int64_t frames_per_second() const;

    double microseconds_ = 0.0;
    int64_t time_frame_ = 0;
};

}  // namespace kelm
