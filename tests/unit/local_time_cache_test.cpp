#include "local_time_cache.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vek {
namespace {

// Sets TZ for the life of the object, and restores it.
class Zone {
  public:
    explicit Zone(const char *tz) {
        const char *old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~Zone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    Zone(const Zone &) = delete;
    Zone &operator=(const Zone &) = delete;

  private:
    bool had_;
    std::string old_;
};

bool same_state(const struct tm &a, const struct tm &b) {
    return a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst &&
           strcmp(a.tm_zone, b.tm_zone) == 0;
}

// Checks the cache against localtime_r at T, field by field.
void expect_as_localtime(Local_time_cache &cache, time_t t, const char *zone) {
    struct tm want;
    struct tm got;
    memset(&want, 0, sizeof want);
    memset(&got, 0x55, sizeof got);
    const bool want_ok = localtime_r(&t, &want) != nullptr;
    const bool got_ok = cache.convert(t, &got) != nullptr;
    ASSERT_EQ(got_ok, want_ok) << zone << " at " << t;
    if (!want_ok) return;
    const int w[] = {want.tm_sec,  want.tm_min,  want.tm_hour, want.tm_mday, want.tm_mon,
                     want.tm_year, want.tm_wday, want.tm_yday, want.tm_isdst};
    const int g[] = {got.tm_sec,  got.tm_min,  got.tm_hour, got.tm_mday, got.tm_mon,
                     got.tm_year, got.tm_wday, got.tm_yday, got.tm_isdst};
    for (std::size_t i = 0; i < sizeof w / sizeof w[0]; i++)
        ASSERT_EQ(g[i], w[i]) << zone << " at " << t << ", field " << i;
    ASSERT_EQ(got.tm_gmtoff, want.tm_gmtoff) << zone << " at " << t;
    ASSERT_STREQ(got.tm_zone, want.tm_zone) << zone << " at " << t;
}

// The instants where the offset, daylight flag or zone name changes
// between 1900 and 2060, each to the second.
std::vector<time_t> transitions() {
    std::vector<time_t> found;
    const time_t step = Local_time_cache::span / 4;
    time_t t = -2208988800;  // 1900-01-01
    struct tm before;
    localtime_r(&t, &before);
    for (; t < 2840140800; t += step) {  // 2060-01-01
        const time_t next = t + step;
        struct tm after;
        localtime_r(&next, &after);
        if (!same_state(before, after)) {
            time_t lo = t;  // in the old state
            time_t hi = next;
            while (hi - lo > 1) {
                const time_t mid = lo + (hi - lo) / 2;
                struct tm m;
                localtime_r(&mid, &m);
                (same_state(m, before) ? lo : hi) = mid;
            }
            found.push_back(hi);
        }
        before = after;
    }
    return found;
}

TEST(Local_time_cache, GivesWhatLocaltimeGives) {
    // Zones with daylight saving time on either hemisphere, a half-hour
    // shift, a half-hour offset, leap seconds, and rules given inline,
    // and the fewest transitions each has between 1900 and 2060.
    const struct {
        const char *name;
        std::size_t transitions;
    } zones[] = {
        {"Europe/Berlin", 100},
        {"America/New_York", 200},
        {"Australia/Lord_Howe", 100},
        {"Asia/Kolkata", 3},
        {"right/UTC", 0},
        {"right/Europe/Berlin", 100},
        {"UTC", 0},
        {"EST5EDT,M3.2.0,M11.1.0", 150},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 150},
    };
    int zone_files = 0;
    for (const auto &entry : zones) {
        const char *zone = entry.name;
        const bool file = strchr(zone, ',') == nullptr;
        if (file) {
            if (access((std::string("/usr/share/zoneinfo/") + zone).c_str(), R_OK) != 0) {
                ADD_FAILURE() << "no zone " << zone << ": is tzdata installed?";
                continue;
            }
            zone_files++;
        }
        const Zone z(zone);
        Local_time_cache cache;
        const time_t span = Local_time_cache::span;
        // Every second around each transition, and the edges of its span.
        const std::vector<time_t> changes = transitions();
        EXPECT_GE(changes.size(), entry.transitions) << zone;
        for (const time_t x : changes) {
            for (time_t d = -3; d <= 3; d++)
                expect_as_localtime(cache, x + d, zone);
            const time_t first = x - (x % span + span) % span;
            for (const time_t e : {first - 1, first, first + 1, first + span - 1, first + span})
                expect_as_localtime(cache, e, zone);
        }
        // The leap seconds, inserted at the end of June or December from
        // 1972 to 2016, fall within 40 seconds after those midnights.
        for (int year = 1972; year <= 2017; year++) {
            for (const int mon : {6, 0}) {
                struct tm u = {};
                u.tm_year = year - 1900 + (mon == 0);
                u.tm_mon = mon;
                u.tm_mday = 1;
                const time_t midnight = timegm(&u);
                for (time_t d = -2; d <= 40; d++)
                    expect_as_localtime(cache, midnight + d, zone);
            }
        }
        // A sweep through the decades, in order and at random, as a listing
        // meets its stamps.
        for (time_t t = -315619200; t < 2208988800; t += 7919)  // 1960 to 2040
            expect_as_localtime(cache, t, zone);
        std::mt19937_64 random(42);
        std::uniform_int_distribution<time_t> instants(-2208988800, 4102444800);
        for (int i = 0; i < 20000; i++)
            expect_as_localtime(cache, instants(random), zone);
        // Far past and future, and the ends of the range.
        const time_t big = time_t{1} << 40;
        for (const time_t t :
             {time_t{INT32_MIN}, time_t{INT32_MIN} - 1, time_t{INT32_MAX}, time_t{INT32_MAX} + 1,
              -big - 1, -big, -big + 1, big - span, big - 1, big, time_t{1} << 55,
              -(time_t{1} << 55), std::numeric_limits<time_t>::min(),
              std::numeric_limits<time_t>::max(), time_t{-1}, time_t{0}})
            expect_as_localtime(cache, t, zone);
    }
    EXPECT_GT(zone_files, 0);
}

// The first second of a span that a leap second lies in is converted
// directly, and the rest of that span as well.
TEST(Local_time_cache, LeapSecondIsSixty) {
    if (access("/usr/share/zoneinfo/right/UTC", R_OK) != 0) {
        ADD_FAILURE() << "no zone right/UTC: is tzdata installed?";
        return;
    }
    const Zone z("right/UTC");
    Local_time_cache cache;
    // 2016-12-31 23:59:60, after 26 earlier leap seconds.
    const time_t leap = 1483228800 + 26;
    struct tm tm;
    ASSERT_NE(cache.convert(leap - 1, &tm), nullptr);
    EXPECT_EQ(tm.tm_sec, 59);
    ASSERT_NE(cache.convert(leap, &tm), nullptr);
    EXPECT_EQ(tm.tm_sec, 60);
    EXPECT_EQ(tm.tm_min, 59);
    EXPECT_EQ(tm.tm_mday, 31);
    ASSERT_NE(cache.convert(leap + 1, &tm), nullptr);
    EXPECT_EQ(tm.tm_sec, 0);
    EXPECT_EQ(tm.tm_year, 117);
}

}  // namespace
}  // namespace vek
