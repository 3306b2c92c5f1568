/*
 * Checks the date formatter conversion by conversion, mostly with tables that pair a format with
 * the exact text it must give. Tests start from the date in base_tm(), change the fields they care
 * about and pass the result to format(), which runs the formatter once into a buffer and once only
 * to count. The fixture resets locale and time zone before each of its tests, since both are
 * process-wide and one test changes TZ. Size limits, clamped widths and the byte case copies call
 * their functions directly, because there the return value and the untouched bytes matter as much
 * as the text.
 */
#include "strftime.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace vek {
namespace {

// Thursday 2024-03-07 09:05:03, day 67 of a leap year.
struct tm base_tm() {
    struct tm tm {};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    tm.tm_wday = 4;
    // Counted from 0: 31 + 29 + 7 - 1 = 66, which %j prints as 067. It has to agree with tm_wday,
    // because the week conversions work from these two fields and not from month and day.
    tm.tm_yday = 66;
    tm.tm_isdst = 0;
    tm.tm_gmtoff = 0;
    // Mixed case, so that %Z, %#Z and %^Z give three different texts: AbC, abc and ABC.
    tm.tm_zone = "AbC";
    return tm;
}

// Formats into a roomy buffer, checking that the counting pass agrees.
std::string format(const char *fmt, const struct tm &tm, int ns = 0, bool upcase = false) {
    char buf[4096];
    // The null buffer in the second call asks for the length alone. It must equal what the first
    // call wrote, or callers that size a buffer by counting would get it wrong. The terminator is
    // not part of the count, so it sits at buf[n].
    std::size_t n = strftime_case_(upcase, buf, sizeof buf, fmt, &tm, 0, ns);
    EXPECT_EQ(n, strftime_case_(upcase, nullptr, SIZE_MAX, fmt, &tm, 0, ns)) << fmt;
    EXPECT_EQ(buf[n], '\0') << fmt;
    return std::string(buf, n);
}

class StrftimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
        // POSIX zone text with offset zero. The tzset() call makes the C library pick up the new
        // value, which also undoes the zone left by SecondsSinceEpoch.
        setenv("TZ", "UTC0", 1);
        tzset();
    }
};

struct Case {
    const char *format;
    const char *expected;
};

// The array arrives as a pointer, so its length has to be passed along. One tm and one nanosecond
// value serve the whole table.
void check_all(const Case *cases, std::size_t n, const struct tm &tm, int ns = 0) {
    for (std::size_t k = 0; k < n; k++)
        EXPECT_EQ(format(cases[k].format, tm, ns), cases[k].expected) << cases[k].format;
}

// When several padding flags are given the last one wins: %_-05d pads with zeros, while %0-5d
// drops the padding despite its width. The '-' flag strips a number but not a composite such as
// %-12F, which is still filled with spaces. In %012F the two extra zeros go in front of the year.
// For the week numbers, %U is (66 - 4 + 7) / 7 = 9 and %W, with Monday as day 0, is (66 - 3 + 7) /
// 7 = 10.
TEST_F(StrftimeTest, NumbersFlagsAndWidths) {
    const Case cases[] = {
        {"%d", "07"},
        {"%5d", "00007"},
        {"%_5d", "    7"},
        {"%-5d", "7"},
        {"%-d", "7"},
        {"%_d", " 7"},
        {"%e", " 7"},
        {"%-e", "7"},
        {"%0e", "07"},
        {"%_-05d", "00007"},
        {"%0-5d", "7"},
        {"%-_5d", "    7"},
        {"%H", "09"},
        {"%k", " 9"},
        {"%M", "05"},
        {"%S", "03"},
        {"%j", "067"},
        {"%m", "03"},
        {"%u", "4"},
        {"%w", "4"},
        {"%U", "09"},
        {"%W", "10"},
        {"%V", "10"},
        {"%G", "2024"},
        {"%g", "24"},
        {"%C", "20"},
        {"%y", "24"},
        {"%Y", "2024"},
        {"%10Y", "0000002024"},
        {"%_10Y", "      2024"},
        {"%D", "03/07/24"},
        {"%F", "2024-03-07"},
        {"%R", "09:05"},
        {"%T", "09:05:03"},
        {"%12D", "    03/07/24"},
        {"%012F", "002024-03-07"},
        {"%-12F", "  2024-03-07"},
        {"%n", "\n"},
        {"%t", "\t"},
        {"%3t", "  \t"},
        {"%%", "%"},
        {"%5%", "    %"},
        {"%E%", "%"},
        {"a%%b", "a%b"},
        {"\xc3\xa9-%d", "\xc3\xa9-07"},
    };
    check_all(cases, std::size(cases), base_tm());
}

// A width below nine keeps the leading digits and cuts the rest without rounding: 987654321 with
// %1N gives 9. Above nine the number is padded on the left, so %12N puts three zeros in front and
// does not append them. Five nanoseconds print as 000000005 unless a flag changes the padding.
TEST_F(StrftimeTest, NanosecondsWidthIsPrecision) {
    const struct {
        const char *format;
        int ns;
        const char *expected;
    } cases[] = {
        {"%N", 123456789, "123456789"},
        {"%3N", 123456789, "123"},
        {"%1N", 987654321, "9"},
        {"%12N", 123456789, "000123456789"},
        {"%N", 5, "000000005"},
        {"%-N", 5, "5"},
        {"%_N", 5, "        5"},
        {"%_12N", 123456789, "   123456789"},
        {"%EN", 5, "%EN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format(c.format, base_tm(), c.ns), c.expected) << c.format;
}

TEST_F(StrftimeTest, TwelveHourClock) {
    const struct {
        int hour;
        const char *expected;
    } cases[] = {
        {0, "12|12| 0|AM|am"},  {9, "09| 9| 9|AM|am"},  {12, "12|12|12|PM|pm"},
        {13, "01| 1|13|PM|pm"}, {23, "11|11|23|PM|pm"},
    };
    for (const auto &c : cases) {
        struct tm tm = base_tm();
        tm.tm_hour = c.hour;
        EXPECT_EQ(format("%I|%l|%k|%p|%P", tm), c.expected) << c.hour;
    }
}

// The '#' flag does not have one fixed direction: it raises day and month names but lowers %p and
// %Z. %P stays lower case even under '^'. Text is padded with spaces by default, and unlike for
// numbers '-' does not remove that padding; '0' fills with zeros, as in 00Thursday.
TEST_F(StrftimeTest, LocaleTextAndCase) {
    const Case cases[] = {
        {"%a", "Thu"},
        {"%A", "Thursday"},
        {"%b", "Mar"},
        {"%h", "Mar"},
        {"%B", "March"},
        {"%c", "Thu Mar  7 09:05:03 2024"},
        {"%Ec", "Thu Mar  7 09:05:03 2024"},
        {"%x", "03/07/24"},
        {"%Ex", "03/07/24"},
        {"%X", "09:05:03"},
        {"%r", "09:05:03 AM"},
        {"%^a", "THU"},
        {"%#a", "THU"},
        {"%#A", "THURSDAY"},
        {"%^B", "MARCH"},
        {"%#b", "MAR"},
        {"%p", "AM"},
        {"%^p", "AM"},
        {"%#p", "am"},
        {"%^P", "am"},
        {"%10A", "  Thursday"},
        {"%-10A", "  Thursday"},
        {"%010A", "00Thursday"},
        {"%^10a", "       THU"},
        {"%Z", "AbC"},
        {"%#Z", "abc"},
        {"%^Z", "ABC"},
        {"%6Z", "   AbC"},
    };
    check_all(cases, std::size(cases), base_tm());
}

TEST_F(StrftimeTest, MissingZoneIsEmpty) {
    // A null zone name counts as empty text and must not be dereferenced. The width still applies,
    // so %5Z gives five spaces.
    struct tm tm = base_tm();
    tm.tm_zone = nullptr;
    EXPECT_EQ(format("[%Z]", tm), "[]");
    EXPECT_EQ(format("[%5Z]", tm), "[     ]");
}

// The upcase argument acts like '^' on what conversions produce and leaves literal text alone: the
// x in x%a stays small. An explicit '#' on %Z and the lower case of %P still win. An unknown
// conversion is copied through the same path, so %q comes out as %Q.
TEST_F(StrftimeTest, UpcaseWorkerChangesConversionsOnly) {
    const Case cases[] = {
        {"x%a", "xTHU"}, {"%B", "MARCH"}, {"%Z", "ABC"},      {"%#Z", "abc"},
        {"%P", "am"},    {"%q", "%Q"},    {"%D", "03/07/24"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format(c.format, base_tm(), 0, true), c.expected);
}

// 'E' and 'O' either go to the platform or make the conversion unknown.
// In the C locale the platform's digits are the plain ones, so the '-' flag
// tells delegated text (padded as text, or not at all) from computed numbers.
TEST_F(StrftimeTest, Modifiers) {
    // %-Od keeps its zero where plain %-d would print 7, which shows the text was delegated. %-5EY
    // is still padded to five columns for the same reason. A modifier the conversion does not take
    // makes the whole sequence literal, with width and case flags applied to the copy: %5Ed is
    // four characters and gets one space in front, and %^Ea becomes %^EA.
    const Case cases[] = {
        {"%Ey", "24"},       {"%EY", "2024"},    {"%EC", "20"},    {"%-5EY", " 2024"},
        {"%-5Ey", "   24"},  {"%05EY", "02024"}, {"%Od", "07"},    {"%5Od", "07"},
        {"%-Od", "07"},      {"%-OH", "09"},     {"%Eu", "4"},     {"%ER", "09:05"},
        {"%OT", "09:05:03"}, {"%OY", "%OY"},     {"%Ed", "%Ed"},   {"%Ea", "%Ea"},
        {"%Oa", "%Oa"},      {"%OA", "%OA"},     {"%Eb", "%Eb"},   {"%Oh", "%Oh"},
        {"%EB", "%EB"},      {"%Oc", "%Oc"},     {"%OC", "%OC"},   {"%ED", "%ED"},
        {"%OF", "%OF"},      {"%Ee", "%Ee"},     {"%EH", "%EH"},   {"%EI", "%EI"},
        {"%Ej", "%Ej"},      {"%Ek", "%Ek"},     {"%El", "%El"},   {"%Em", "%Em"},
        {"%EM", "%EM"},      {"%ES", "%ES"},     {"%EU", "%EU"},   {"%EV", "%EV"},
        {"%EW", "%EW"},      {"%Ew", "%Ew"},     {"%Eg", "%Eg"},   {"%EG", "%EG"},
        {"%Ox", "%Ox"},      {"%OX", "%OX"},     {"%^Ea", "%^EA"}, {"%5Ed", " %5Ed"},
    };
    check_all(cases, std::size(cases), base_tm());
}

// An unknown or cut-off conversion is copied from its '%' onwards, flags and digits included, and
// its width then pads that copy. In x%_5 the tail %_5 has three characters, so two spaces go
// between it and the x. The end of the string must stop the scan at any point after the '%'.
TEST_F(StrftimeTest, UnrecognisedAndTrailingConversions) {
    const Case cases[] = {
        {"%q", "%q"},   {"%5q", "  %5q"},   {"%^q", "%^Q"}, {"%", "%"},
        {"%-", "%-"},   {"x%_5", "x  %_5"}, {"%E", "%E"},   {"%:", "%:"},
        {"%:x", "%:x"}, {"%::a", "%::a"},   {"a%", "a%"},
    };
    check_all(cases, std::size(cases), base_tm());
}

TEST_F(StrftimeTest, NegativeFieldsAreSigned) {
    // The sign takes one column of the field. tm_yday -5 is day -4, printed as -04 in the three
    // columns of %j, and tm_mon -3 is month -2. Adding one to -1 gives zero, which has no sign and
    // is padded in full.
    struct tm tm = base_tm();
    tm.tm_mday = -5;
    tm.tm_mon = -3;
    tm.tm_yday = -5;
    EXPECT_EQ(format("%d|%m|%j", tm), "-5|-2|-04");
    tm.tm_mon = -1;
    tm.tm_yday = -1;
    EXPECT_EQ(format("%m|%j", tm), "00|000");
}

// tm_year, yday and wday hold raw struct tm values: years since 1900, days since 1 January, and
// days since Sunday.
struct YearCase {
    int tm_year;
    int yday;
    int wday;
    const char *format;
    const char *expected;
};

// Month and day keep their values from base_tm(), so the formats in these tables may use only
// conversions that depend on year, day of year and weekday.
void check_years(const YearCase *cases, std::size_t n) {
    for (std::size_t k = 0; k < n; k++) {
        const YearCase &c = cases[k];
        struct tm tm = base_tm();
        tm.tm_year = c.tm_year;
        tm.tm_yday = c.yday;
        tm.tm_wday = c.wday;
        EXPECT_EQ(format(c.format, tm), c.expected)
            << "tm_year " << c.tm_year << " yday " << c.yday << ' ' << c.format;
    }
}

TEST_F(StrftimeTest, IsoWeekBoundaries) {
    // An ISO week belongs to the year that holds its Thursday. Monday 2024-12-30 is followed by
    // Thursday 2025-01-02, so it is already week 1 of 2025, while Friday 2021-01-01 falls in week
    // 53 of 2020. The last two rows cover %U and %W, where days before the first Sunday or Monday
    // are week 0.
    const YearCase cases[] = {
        {121, 0, 5, "%G|%g|%V", "2020|20|53"},    // 2021-01-01, a Friday
        {123, 0, 0, "%G|%g|%V", "2022|22|52"},    // 2023-01-01, a Sunday
        {115, 0, 4, "%G|%g|%V", "2015|15|01"},    // 2015-01-01, a Thursday
        {100, 0, 6, "%G|%g|%V", "1999|99|52"},    // 2000-01-01, a Saturday
        {124, 363, 0, "%G|%g|%V", "2024|24|52"},  // 2024-12-29, a Sunday
        {124, 364, 1, "%G|%g|%V", "2025|25|01"},  // 2024-12-30, a Monday
        {120, 365, 4, "%G|%g|%V", "2020|20|53"},  // 2020-12-31, a Thursday
        {119, 363, 1, "%G|%g|%V", "2020|20|01"},  // 2019-12-30, a Monday
        {126, 364, 4, "%G|%g|%V", "2026|26|53"},  // 2026-12-31, a Thursday
        {99, 364, 5, "%G|%g|%V", "1999|99|52"},   // 1999-12-31, a Friday
        {123, 0, 0, "%U|%W|%u|%w|%j", "01|00|7|0|001"},
        {124, 365, 2, "%U|%W|%u|%w|%j", "52|53|2|2|366"},
    };
    check_years(cases, std::size(cases));
}

// Before year 0 the sign belongs to %C, %Y and %G, so %C%y spells the year.
TEST_F(StrftimeTest, NegativeYears) {
    // Year -1 has century -0, since a plain zero would lose the sign, and %y gives the last two
    // digits without one. The sign counts toward the four columns of %Y and %G, hence -001. The
    // ISO year can differ from the calendar year here too: year -1 starts on a Friday, so its
    // first day belongs to year -2.
    const char *all = "%C|%y|%Y|%G|%g|%V";
    const YearCase cases[] = {
        {-1901, 180, 3, all, "-0|01|-001|-001|01|26"},  // year -1, mid-year
        {-1901, 0, 5, all, "-0|01|-001|-002|02|53"},    // year -1 starts on a Friday
        {-2000, 0, 1, all, "-1|00|-100|-100|00|01"},    // year -100 starts on a Monday
        {-2000, 364, 1, all, "-1|00|-100|-099|99|01"},  // and ends in week 1 of year -99
        {-1900, 0, 6, all, "00|00|0000|-001|01|52"},    // year 0 starts on a Saturday
        {-1, 364, 0, all, "18|99|1899|1899|99|52"},     // 1899-12-31, a Sunday
        {-3134, 100, 0, "%C|%y|%Y|%C%y", "-12|34|-1234|-1234"},
        {-1901, 180, 3, "%5Y|%_5Y|%-Y|%-C", "-0001|   -1|-1|-0"},
    };
    check_years(cases, std::size(cases));
}

// Week and year conversions compute with fields of any int value without
// overflowing (the sanitizer build checks that).
TEST_F(StrftimeTest, FieldsAtTheLimitsOfInt) {
    // The results need more than an int: INT_MAX + 1900 is 2147485547, and INT_MAX as day of year
    // prints as 2147483648. An out-of-range weekday is reduced modulo 7: INT_MAX is 7 * 306783378
    // + 1, so %u gives 1.
    constexpr int max = INT_MAX, min = INT_MIN;
    const YearCase cases[] = {
        {max, 0, 0, "%G|%g|%V|%Y", "2147485546|46|52|2147485547"},
        {124, min, 0, "%G|%g|%V", "2023|23|-306783324"},
        {min, max, min, "%G|%g|%V", "-2147481747|47|306783326"},
        {124, max, 0, "%U|%W|%j", "306783379|306783378|2147483648"},
        {124, 0, max, "%u", "1"},
    };
    check_years(cases, std::size(cases));
}

// The fields are local time in the zone set by TZ. POSIX zone text counts hours west of Greenwich
// as positive, so <+0530>-5:30 is east and its result is 19800 smaller than the UTC one. tm_wday
// and tm_yday stay at their base values and must have no influence.
TEST_F(StrftimeTest, SecondsSinceEpoch) {
    const struct {
        const char *tz;
        int year, mon, mday, hour, min, sec, isdst;
        const char *format;
        const char *expected;
    } cases[] = {
        {"UTC0", 2024, 3, 7, 9, 5, 3, 0, "%s", "1709802303"},
        {"UTC0", 2024, 3, 7, 9, 5, 3, -1, "%s", "1709802303"},
        {"UTC0", 1970, 1, 1, 0, 0, 0, 0, "%s", "0"},
        {"UTC0", 1969, 12, 31, 23, 59, 50, 0, "%s", "-10"},
        {"UTC0", 2024, 3, 7, 9, 5, 3, 0, "%12s|%_12s|%Os|%Es",
         "001709802303|  1709802303|1709802303|1709802303"},
        {"UTC0", 1969, 12, 31, 23, 59, 50, 0, "%5s|%-5s|%_5s", "-0010|-10|  -10"},
        {"<+0530>-5:30", 2024, 3, 7, 9, 5, 3, 0, "%s", "1709782503"},
        {"<+0530>-5:30", 1970, 1, 1, 5, 30, 0, -1, "%s", "0"},
        {"<-03>3", 1970, 1, 1, 0, 0, 0, 0, "%s", "10800"},
    };
    for (const auto &c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        struct tm tm = base_tm();
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.mon - 1;
        tm.tm_mday = c.mday;
        tm.tm_hour = c.hour;
        tm.tm_min = c.min;
        tm.tm_sec = c.sec;
        tm.tm_isdst = c.isdst;
        // Working out the seconds may normalise a struct tm, which must not reach the caller's
        // copy.
        const struct tm before = tm;
        EXPECT_EQ(format(c.format, tm), c.expected) << c.tz << ' ' << c.format;
        EXPECT_EQ(tm.tm_hour, before.tm_hour);
    }
}

// %z and %:z drop the seconds, %::z shows them, and %:::z stops at the last part that is needed:
// -3600 gives -01, -1800 gives -00:30 and 45 gives +00:00:45. A negative tm_isdst means the offset
// is unknown, and then even the form with four colons prints nothing. Zero padding goes between
// sign and digits, space padding before the sign.
TEST_F(StrftimeTest, ZoneOffsets) {
    const char *all = "%z|%:z|%::z|%:::z";
    const struct {
        long gmtoff;
        int isdst;
        const char *format;
        const char *expected;
    } cases[] = {
        {19800, 0, all, "+0530|+05:30|+05:30:00|+05:30"},
        {-3600, 0, all, "-0100|-01:00|-01:00:00|-01"},
        {0, 0, all, "+0000|+00:00|+00:00:00|+00"},
        {3723, 0, all, "+0102|+01:02|+01:02:03|+01:02:03"},
        {-3723, 0, all, "-0102|-01:02|-01:02:03|-01:02:03"},
        {-1800, 0, all, "-0030|-00:30|-00:30:00|-00:30"},
        {50400, 0, all, "+1400|+14:00|+14:00:00|+14"},
        {45, 0, all, "+0000|+00:00|+00:00:45|+00:00:45"},
        {7200, 1, all, "+0200|+02:00|+02:00:00|+02"},
        {19800, -1, "[%z%:z%::z%:::z%::::z%Oz]", "[]"},
        {19800, 0, "%::::z|%:::::z", "%::::z|%:::::z"},
        {19800, 0, "%10z|%_10z|%-z|%-:z|%8:z", "+000000530|      +530|+530|+5:30|+0005:30"},
        {19800, 0, "%Ez|%-Oz", "+0530|+0530"},
        {-3600, 0, "%-Oz", "-100"},
        {19800, 0, "%:a", "%:a"},
    };
    for (const auto &c : cases) {
        struct tm tm = base_tm();
        tm.tm_gmtoff = c.gmtoff;
        tm.tm_isdst = c.isdst;
        EXPECT_EQ(format(c.format, tm), c.expected) << c.gmtoff << ' ' << c.format;
    }
}

// The buffer is exactly MAXSIZE bytes (plus one guard byte) so that any
// write past it is seen.
TEST_F(StrftimeTest, SizeLimit) {
    // maxsize includes the terminator, so ten characters need 11 bytes and with 10 the result is
    // 0. An empty result also returns 0, so the return value alone cannot tell it from a failure.
    const struct {
        const char *format;
        std::size_t maxsize;
        std::size_t expected;
    } cases[] = {
        {"%Y-%m-%d", 11, 10}, {"%Y-%m-%d", 10, 0}, {"%10A", 11, 10}, {"%10A", 10, 0},
        {"%a", 4, 3},         {"%a", 3, 0},        {"%D", 9, 8},     {"%D", 8, 0},
        {"%_5d", 6, 5},       {"%_5d", 5, 0},      {"%:z", 7, 6},    {"%:z", 6, 0},
        {"%5q", 6, 5},        {"%5q", 5, 0},       {"abc", 4, 3},    {"abc", 3, 0},
        {"", 1, 0},           {"a", 1, 0},         {"a", 0, 0},      {"", 0, 0},
    };
    const struct tm tm = base_tm();
    for (const auto &c : cases) {
        std::vector<char> buf(c.maxsize + 1, 'X');
        std::size_t n = nstrftime(buf.data(), c.maxsize, c.format, &tm, 0, 0);
        EXPECT_EQ(n, c.expected) << c.format << " in " << c.maxsize;
        EXPECT_EQ(buf[c.maxsize], 'X') << c.format << " in " << c.maxsize;
        // The text is compared only after a nonzero return, since the buffer's contents are not
        // specified by this test when the call gives 0.
        if (n != 0) {
            EXPECT_EQ(std::string(buf.data()), format(c.format, tm));
        }
    }
}

// The unknown offset makes %z expand to nothing. With one byte available the terminator must still
// be written, and with maxsize 0 not even that byte may be touched.
TEST_F(StrftimeTest, EmptyResultIsTerminated) {
    struct tm tm = base_tm();
    tm.tm_isdst = -1;
    char buf[2] = {'X', 'X'};
    EXPECT_EQ(nstrftime(buf, 1, "%z", &tm, 0, 0), 0u);
    EXPECT_EQ(buf[0], '\0');
    buf[0] = 'X';
    EXPECT_EQ(nstrftime(buf, 0, "", &tm, 0, 0), 0u);
    EXPECT_EQ(buf[0], 'X');
}

// Widths above INT_MAX count as INT_MAX, even when the digits would overflow a 64-bit integer.
// Counting with a null buffer checks this without two gigabytes of memory; the 64-byte buffer must
// then be refused.
TEST_F(StrftimeTest, WidthIsClampedToIntMax) {
    const Case cases[] = {
        {"%2147483646d", "2147483646"}, {"%2147483647d", "2147483647"},
        {"%2147483648d", "2147483647"}, {"%99999999999999999999d", "2147483647"},
        {"%2147483648A", "2147483647"}, {"%2147483648D", "2147483647"},
    };
    const struct tm tm = base_tm();
    for (const auto &c : cases) {
        EXPECT_EQ(std::to_string(nstrftime(nullptr, SIZE_MAX, c.format, &tm, 0, 0)), c.expected)
            << c.format;
        char buf[64];
        EXPECT_EQ(nstrftime(buf, sizeof buf, c.format, &tm, 0, 0), 0u) << c.format;
    }
}

// The copies go by length, not by terminator: the zero byte inside a\0B is copied and the B after
// it converted. Bytes above 127 have no case in the C locale and pass unchanged, so UTF-8
// sequences survive.
TEST(MemcpyCase, ConvertsSingleBytes) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    const struct {
        const char *src;
        std::size_t len;
        const char *lower;
        const char *upper;
    } cases[] = {
        {"AbC-9z", 6, "abc-9z", "ABC-9Z"},
        {"\xc3\x89t\xc3\xa9", 5, "\xc3\x89t\xc3\xa9", "\xc3\x89T\xc3\xa9"},
        {"a\0B", 3, "a\0b", "A\0B"},
        {"", 0, "", ""},
    };
    for (const auto &c : cases) {
        char dest[8];
        // No terminator is added, so the '#' just after the copied bytes must still be there after
        // both calls. The longest input has six bytes, which leaves room for it in dest.
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(memcpy_lowcase(dest, c.src, c.len), dest);
        EXPECT_EQ(std::string(dest, c.len), std::string(c.lower, c.len));
        EXPECT_EQ(dest[c.len], '#');
        EXPECT_EQ(memcpy_uppcase(dest, c.src, c.len), dest);
        EXPECT_EQ(std::string(dest, c.len), std::string(c.upper, c.len));
        EXPECT_EQ(dest[c.len], '#');
    }
}

}  // namespace
}  // namespace vek
