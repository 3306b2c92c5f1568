// Days counted from 1970-01-01 and dates of the proleptic Gregorian
// calendar, both ways, by arithmetic alone: no time zone, no lock, and no
// limit but the 64-bit count.
#pragma once
#include <cstdint>

namespace vek {

// A date of the proleptic Gregorian calendar; MONTH from 1, DAY from 1.
struct Civil_date {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// A / B rounded towards minus infinity, for B > 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// Days from 1970-01-01 to Y-M-D (M from 1).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The date DAYS after 1970-01-01 (before it, when negative). Eras of 400
// years, 146097 days, each counted from a 1 March.
constexpr Civil_date civil_from_days(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

}  // namespace vek
