/*
 * Converts between calendar fields and a single day number, and carries the fields to and from
 * JSON and streams. operator<, previous_day and operator- work on day numbers; the last two go
 * back through the day-number constructor, so their results have day_of_week 0 and the default
 * separators. Equality compares the fields themselves.
 */
#include "kelm/timing/date_time.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "kelm/platform/clock.h"
#include "kelm/platform/json.h"
#include "kelm/string_utils.h"

namespace kelm::timing {
namespace {

constexpr double ms_per_day = 86400000.0;

// Fliegel and Van Flandern; divisions truncate toward zero as the formula expects.
int64_t julian_day_number(int64_t year, int64_t month, int64_t day) {
    // January and February count as the last months of the year before, which puts the leap day at
    // the year's end: March is month 1, February month 12. For 2000/1/1 the shifted year is 1999
    // and the sum is 1 + 336 + 2483334 - 51 - 32075 = 2451545.
    const int64_t shifted_year = year + (month - 14) / 12;
    return day + (367 * ((month - 14) % 12 + 12)) / 12 + (1461 * (shifted_year + 4800)) / 4 -
           (3 * ((shifted_year + 4900) / 100)) / 4 - 32075;
}

}  // namespace

date_time::date_time(int y, int m, int d)
    : year(static_cast<int16_t>(y)), month(static_cast<int16_t>(m)), day(static_cast<int16_t>(d)) {}

date_time::date_time(int y, int m, int d, int dow, int h, int min, int s, int ms)
    : year(static_cast<int16_t>(y)),
      month(static_cast<int16_t>(m)),
      day(static_cast<int16_t>(d)),
      day_of_week(static_cast<int16_t>(dow)),
      hour(static_cast<int16_t>(h)),
      minute(static_cast<int16_t>(min)),
      second(static_cast<int16_t>(s)),
      milliseconds(static_cast<int16_t>(ms)) {}

date_time::date_time(double day_number) {
    // Half a millisecond up, so the fields come out at the nearest millisecond.
    const double x = day_number + 0.0005 / 86400.0;
    // The nudge is added before this split, so a time that rounds up to midnight moves to the next
    // day instead of giving hour 24. Near 2451545 a double steps by about 0.04 ms, well within the
    // half millisecond.
    const int64_t j = static_cast<int64_t>(std::floor(x));
    // Richards' algorithm.
    const int64_t e = 4 * (j + 1401 + (4 * j + 274277) / 146097 * 3 / 4 - 38) + 3;
    // For day number 2451545, e is 9811839 and h is 1532. The day is then 2 / 5 + 1 = 1, the month
    // (10 + 2) % 12 + 1 = 1 and the year 6715 - 4716 + 1 = 2000.
    const int64_t h = 5 * ((e % 1461) / 4) + 2;
    day = static_cast<int16_t>((h % 153) / 5 + 1);
    month = static_cast<int16_t>(((h / 153 + 2) % 12) + 1);
    year = static_cast<int16_t>(e / 1461 - 4716 + (14 - month) / 12);

    // Each unit is taken off before the next is read: 25509000 ms give 7 hours and leave 309000,
    // which give 5 minutes and leave 9000, which give 9 seconds and 0 ms.
    int64_t rest = static_cast<int64_t>(std::floor((x - static_cast<double>(j)) * ms_per_day));
    hour = static_cast<int16_t>(rest / 3600000);
    rest -= static_cast<int64_t>(hour) * 3600000;
    minute = static_cast<int16_t>(rest / 60000);
    rest -= static_cast<int64_t>(minute) * 60000;
    second = static_cast<int16_t>(rest / 1000);
    milliseconds = static_cast<int16_t>(rest - static_cast<int64_t>(second) * 1000);
}

date_time date_time::now() {
    const platform::local_time t = platform::local_now();
    return date_time(t.year, t.month, t.day, t.day_of_week, t.hour, t.minute, t.second, t.milliseconds);
}

const date_time& date_time::get_default() {
    static const date_time value;
    return value;
}

double date_time::get_day_number() const {
    // 1000LL makes the product 64-bit; an hour field near the 16-bit limit would overflow an int.
    // Fraction 0 is midnight, whereas the astronomers' Julian day starts at noon.
    const double fraction =
        static_cast<double>((hour * 3600 + minute * 60 + second) * 1000LL + milliseconds) / ms_per_day;
    return static_cast<double>(julian_day_number(year, month, day)) + fraction;
}

date_time date_time::previous_day() const { return date_time(get_day_number() - 1.0); }

// Only the month and day are padded: year 987 gives 987/03/05 with the default separator.
std::string date_time::to_date_string() const {
    return std::to_string(year) + date_separator + string_format("%02d", month) + date_separator +
           string_format("%02d", day);
}

std::string date_time::to_time_string() const {
    return string_format("%02d", hour) + time_separator + string_format("%02d", minute) + time_separator +
           string_format("%02d", second);
}

// The separators are not part of the JSON, so they keep what the object had.
void date_time::from_json(const nlohmann::json& value) {
    year = static_cast<int16_t>(get_value_i32("year", value));
    month = static_cast<int16_t>(get_value_i32("month", value));
    day = static_cast<int16_t>(get_value_i32("day", value));
    day_of_week = static_cast<int16_t>(get_value_i32("day_of_week", value));
    hour = static_cast<int16_t>(get_value_i32("hour", value));
    minute = static_cast<int16_t>(get_value_i32("minute", value));
    second = static_cast<int16_t>(get_value_i32("second", value));
    milliseconds = static_cast<int16_t>(get_value_i32("milliseconds", value));
}

void date_time::to_json(nlohmann::json& value) const {
    value["year"] = year;
    value["month"] = month;
    value["day"] = day;
    value["day_of_week"] = day_of_week;
    value["hour"] = hour;
    value["minute"] = minute;
    value["second"] = second;
    value["milliseconds"] = milliseconds;
}

bool date_time::operator==(const date_time& other) const {
    return year == other.year && month == other.month && day == other.day && day_of_week == other.day_of_week &&
           hour == other.hour && minute == other.minute && second == other.second &&
           milliseconds == other.milliseconds;
}

bool date_time::operator<(const date_time& other) const { return get_day_number() < other.get_day_number(); }

bool date_time::operator>(const date_time& other) const { return !(*this < other) && !(*this == other); }

// A difference of 0.25 comes out as hour 6, with the date fields of day number 0.
date_time date_time::operator-(const date_time& other) const {
    return date_time(get_day_number() - other.get_day_number());
}

std::ostream& operator<<(std::ostream& stream, const date_time& v) {
    return stream << v.year << ' ' << v.month << ' ' << v.day_of_week << ' ' << v.day << ' ' << v.hour << ' '
                  << v.minute << ' ' << v.second << ' ' << v.milliseconds;
}

// Must keep the order of operator<<, with day_of_week before day. Once a number fails to parse,
// the fields after it are left unread.
std::istream& operator>>(std::istream& stream, date_time& v) {
    return stream >> v.year >> v.month >> v.day_of_week >> v.day >> v.hour >> v.minute >> v.second >>
           v.milliseconds;
}

}  // namespace kelm::timing
