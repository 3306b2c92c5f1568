#include "civil_date.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <random>

namespace vek {
namespace {

// Checks both conversions at DAYS against gmtime_r's date of its midnight.
void expect_as_gmtime(std::int64_t days) {
    const time_t t = static_cast<time_t>(days * 86400);
    struct tm tm;
    ASSERT_NE(gmtime_r(&t, &tm), nullptr) << days;
    const Civil_date date = civil_from_days(days);
    EXPECT_EQ(date.year, std::int64_t{tm.tm_year} + 1900) << days;
    EXPECT_EQ(date.month, static_cast<unsigned>(tm.tm_mon + 1)) << days;
    EXPECT_EQ(date.day, static_cast<unsigned>(tm.tm_mday)) << days;
    EXPECT_EQ(days_from_civil(date.year, date.month, date.day), days);
}

TEST(CivilDate, KnownDates) {
    static_assert(days_from_civil(1970, 1, 1) == 0);
    static_assert(days_from_civil(1969, 12, 31) == -1);
    static_assert(days_from_civil(2000, 3, 1) == 11017);
    static_assert(days_from_civil(0, 3, 1) == -719468);
    constexpr Civil_date leap = civil_from_days(11016);
    static_assert(leap.year == 2000 && leap.month == 2 && leap.day == 29);
    constexpr Civil_date before = civil_from_days(-719469);
    static_assert(before.year == 0 && before.month == 2 && before.day == 29);
    constexpr Civil_date bc = civil_from_days(-719468 - 366);
    static_assert(bc.year == -1 && bc.month == 3 && bc.day == 1);
}

// Every day of nearly 5500 years around 1970, across the century and
// 400-year rules and the era boundaries on both sides of year 0.
TEST(CivilDate, EveryDayNearTheEpochAsGmtime) {
    for (std::int64_t days = -1'000'000; days <= 1'000'000; days++)
        expect_as_gmtime(days);
}

// Days as far out as gmtime_r's int year reaches, both signs, and the
// first and last of each side.
TEST(CivilDate, FarDaysAsGmtime) {
    // Years up to about 2^31 on either side.
    constexpr std::int64_t reach = 780'000'000'000;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> any(-reach, reach);
    for (int i = 0; i < 200'000; i++)
        expect_as_gmtime(any(random));
    for (const std::int64_t days :
         {-reach, reach, std::int64_t{-146097} * 1000 - 1, std::int64_t{146097} * 1000 - 719468})
        expect_as_gmtime(days);
}

}  // namespace
}  // namespace vek
