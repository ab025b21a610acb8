#pragma once
// Local civil time with milliseconds, its day-number arithmetic and its text and JSON forms.

#include <cstdint>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kelm/jsonable.h"
#include "kelm/serializable.h"

namespace kelm::timing {

struct date_time : public jsonable, public serializable<date_time> {
    int16_t year = 1;
    int16_t month = 1;
    int16_t day = 1;
    int16_t day_of_week = 0;  // 0 is Sunday, as the OS reports it; not part of the day number
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t milliseconds = 0;
    std::string date_separator = "/";
    std::string time_separator = ":";

    date_time() = default;
    date_time(int year, int month, int day);
    date_time(int year, int month, int day, int day_of_week, int hour, int minute, int second, int milliseconds);
    // From a day number (Julian day plus the fraction of the day); day_of_week becomes 0.
    explicit date_time(double day_number);

    date_time(const date_time&) = default;
    date_time(date_time&&) = default;
    date_time& operator=(const date_time&) = default;
    date_time& operator=(date_time&&) = default;
    ~date_time() override = default;

    static date_time now();
    // The process-wide default value, 1/1/1 00:00:00.000.
    static const date_time& get_default();

    // Julian day number of the date plus the fraction of the day since midnight.
    double get_day_number() const;
    date_time previous_day() const;

    std::string to_date_string() const;  // 2024/03/05
    std::string to_time_string() const;  // 07:05:09

    void from_json(const nlohmann::json& value) override;
    void to_json(nlohmann::json& value) const override;

    // All eight numbers equal, day_of_week included.
    bool operator==(const date_time& other) const;
    bool operator<(const date_time& other) const;
    bool operator>(const date_time& other) const;
    // A length of time: made from the difference of the day numbers.
    date_time operator-(const date_time& other) const;
};

// Eight blank-separated numbers: year month day_of_week day hour minute second milliseconds.
std::ostream& operator<<(std::ostream& stream, const date_time& value);
std::istream& operator>>(std::istream& stream, date_time& value);

}  // namespace kelm::timing
