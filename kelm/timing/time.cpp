/*
 * Keeps a time as a double of microseconds and works out hours, minutes, seconds and frames on
 * demand. Frame counts depend on frames_per_second, so the same microseconds give another count
 * once the time frame in force changes. The text form is built from those parts, while the XML
 * form stores the microseconds themselves; read_xml also accepts a frame count.
 */
#include "kelm/timing/time.h"

#include <atomic>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "kelm/log.h"
#include "kelm/string_utils.h"

namespace kelm {
namespace {

constexpr double us_per_second = 1000000.0;
constexpr double us_per_minute = 60000000.0;
constexpr double us_per_hour = 3600000000.0;

// Relaxed order is enough: the number stands alone and no other data is published through it.
std::atomic<int64_t> default_time_frame{time::standard_time_frame};

// Truncates toward zero. Values read from files can be anything, so out-of-range values
// saturate and NaN gives 0 instead of an undefined conversion.
int64_t to_whole(double value) {
    if (std::isnan(value)) return 0;
    // As a double this literal becomes 2^63, one more than the largest int64_t, so a value equal
    // to it must saturate as well.
    constexpr double limit = 9223372036854775807.0;
    if (value >= limit) return std::numeric_limits<int64_t>::max();
    if (value <= -limit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Whole frames of a value scaled by 1e9. The half-unit nudge absorbs the rounding error of
// set_frames; it follows the sign, else an exact negative count comes out one frame short.
int64_t whole_frames(double scaled) { return to_whole((scaled + (scaled < 0 ? -0.5 : 0.5)) / 1e9); }

}  // namespace

time::time(double microseconds) : microseconds_(microseconds) {}

time::time(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames) {
    set_timecode(hours, minutes, seconds, frames);
}

int64_t time::get_default_time_frame() { return default_time_frame.load(std::memory_order_relaxed); }

void time::set_default_time_frame(int64_t time_frame) {
    default_time_frame.store(time_frame, std::memory_order_relaxed);
}

time& time::operator+=(const time& other) {
    microseconds_ += other.microseconds_;
    return *this;
}

time& time::operator-=(const time& other) {
    microseconds_ -= other.microseconds_;
    return *this;
}

// A time frame is a rate in thousandths, rounded to whole frames: 29970 gives 29.97 + 0.5, cut to
// 30, and 25000 gives 25. Zero or less passes the choice on, from the object to the process-wide
// default and then to the standard one.
int64_t time::frames_per_second() const {
    int64_t frame = time_frame_ > 0 ? time_frame_ : get_default_time_frame();
    if (frame <= 0) frame = standard_time_frame;
    return to_whole(static_cast<double>(frame) / 1000.0 + 0.5);
}

// This and the parts below truncate toward zero, so a negative time has negative parts. At 25
// frames per second, 3723500000 microseconds are 1 hour, 2 minutes, 3 seconds and frame 12.
int64_t time::hours() const { return to_whole(microseconds_ / us_per_hour); }

int64_t time::minutes() const {
    return to_whole((microseconds_ - static_cast<double>(hours()) * us_per_hour) / us_per_minute);
}

int64_t time::seconds() const {
    // These minutes count from zero, not within the hour: 3723.5 seconds hold 62 of them, which
    // leaves 3.5 seconds.
    const double whole_minutes = static_cast<double>(to_whole(microseconds_ / us_per_minute));
    return to_whole((microseconds_ - whole_minutes * us_per_minute) / us_per_second);
}

int64_t time::frame_in_second() const {
    const double whole_seconds = static_cast<double>(to_whole(microseconds_ / us_per_second));
    const double in_second = microseconds_ - whole_seconds * us_per_second;
    // Rate times 1000 times microseconds is the frame count times 1e9, the scale that whole_frames
    // divides out: 25 * 1000 * 500000 = 1.25e10, or 12.5 frames, cut to 12.
    return whole_frames(static_cast<double>(frames_per_second()) * 1000.0 * in_second);
}

int64_t time::to_frames() const {
    return whole_frames(static_cast<double>(frames_per_second()) * 1000.0 * microseconds_);
}

// The inverse of to_frames as long as the rate stays the same. One frame at 30 per second is 1e9 /
// 30000 = 33333.33 microseconds, and the fraction is kept.
void time::set_frames(int64_t frames) {
    microseconds_ = static_cast<double>(frames) * 1e9 / (static_cast<double>(frames_per_second()) * 1000.0);
}

// The parts are simply added up, so they may exceed their usual range: 90 seconds equal 1 minute
// 30.
void time::set_timecode(int64_t hours, int64_t minutes, int64_t seconds, int64_t frames) {
    microseconds_ = static_cast<double>(hours) * us_per_hour + static_cast<double>(minutes) * us_per_minute +
                    static_cast<double>(seconds) * us_per_second +
                    static_cast<double>(frames) * 1e9 / (static_cast<double>(frames_per_second()) * 1000.0);
}

std::string time::to_timecode_string() const { return to_timecode_string(time_frame_); }

std::string time::to_timecode_string(int64_t time_frame) const {
    // Taken from the negative value, each part would carry its own minus, so the sign is written
    // once and the parts come from the magnitude: -1.5 seconds at 25 frames per second give
    // -00:00:01:12.
    time magnitude(std::fabs(microseconds_));
    magnitude.time_frame_ = time_frame;
    return string_format("%s%02lld:%02lld:%02lld:%02lld", microseconds_ < 0 ? "-" : "",
                         static_cast<long long>(magnitude.hours()), static_cast<long long>(magnitude.minutes()),
                         static_cast<long long>(magnitude.seconds()),
                         static_cast<long long>(magnitude.frame_in_second()));
}

std::ostream& time::write_xml(std::ostream& stream) const {
    stream << "<time>\n<usec> ";
    const std::ios_base::fmtflags flags = stream.flags();
    // More digits than the 17 that bring a double back unchanged. The caller's precision and flags
    // are restored after the number.
    const std::streamsize precision = stream.precision(32);
    stream.unsetf(std::ios_base::floatfield);  // significant digits, whatever the caller set
    stream << microseconds_;
    stream.flags(flags);
    stream.precision(precision);
    return stream << " </usec>\n</time>\n";
}

std::istream& time::read_xml(std::istream& stream) {
    const std::istream::pos_type start = stream.tellg();
    if (start == std::istream::pos_type(-1)) return stream;  // cannot be set back
    std::string token;
    if (!(stream >> token) || token != "<time>") {
        // Without the opening tag the stream goes back to where it was. The clear comes first
        // because seekg does not move a stream that has failed.
        stream.clear();
        stream.seekg(start);
        return stream;
    }
    // Tokens are split at white space, so tags and numbers need blanks between them, as write_xml
    // puts them. Unknown tokens are skipped, and a stream that fails or ends early leaves the loop
    // for the assertion below.
    while (stream.good() && token != "</time>") {
        stream >> token;
        if (token == "<usec>") {
            double value = 0.0;
            if (stream >> value) microseconds_ = value;
            stream >> token;
            KELM_ASSERT(token == "</usec>");
        } else if (token == "<time_frame>") {
            // The count becomes microseconds at this object's current rate; one that cannot be
            // parsed leaves the time unchanged.
            int64_t frames = 0;
            if (stream >> frames) set_frames(frames);
            stream >> token;
            KELM_ASSERT(token == "</time_frame>");
        }
    }
    KELM_ASSERT(token == "</time>");
    return stream;
}

}  // namespace kelm
