#include "local_time_cache.h"

#include <cstring>

#include "civil_date.h"

namespace vek {

namespace {

// Slots in the cache, a power of two: consecutive spans take consecutive
// slots, so the stamps of nearly two years are all kept at once.
constexpr std::size_t slot_count = 2048;

// Instants beyond this distance from 1970 are converted directly: their
// years might not fit the broken-down time, which localtime_r reports.
constexpr std::int64_t far = std::int64_t{1} << 40;

// The seconds of TM's local date and time counted from 1970-01-01 00:00.
std::int64_t local_seconds(const struct tm &tm) {
    const std::int64_t days =
        days_from_civil(std::int64_t{tm.tm_year} + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                        static_cast<unsigned>(tm.tm_mday));
    return days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// The date and time fields of *TM from local seconds L.
void set_local_seconds(std::int64_t l, struct tm *tm) {
    const std::int64_t days = floor_div(l, 86400);
    const auto secs = static_cast<int>(l - days * 86400);
    tm->tm_hour = secs / 3600;
    tm->tm_min = secs / 60 % 60;
    tm->tm_sec = secs % 60;
    const Civil_date date = civil_from_days(days);
    tm->tm_year = static_cast<int>(date.year - 1900);
    tm->tm_mon = static_cast<int>(date.month - 1);
    tm->tm_mday = static_cast<int>(date.day);
    // 1970-01-01 was a Thursday.
    tm->tm_wday = static_cast<int>(days - floor_div(days + 4, 7) * 7 + 4);
    tm->tm_yday = static_cast<int>(days - days_from_civil(date.year, 1, 1));
}

}  // namespace

// A span shorter than a day touches at most two local dates: its first
// instant's and the next.
static_assert(Local_time_cache::span < 86400);

struct Local_time_cache::Slot {
    std::int64_t index;  // of the span held (at first one of another slot)
    bool usable;         // converted by arithmetic
    int first_second;    // of its day, at the span's first instant
    struct tm day[2];    // the first instant's date, and the next day's
};

Local_time_cache::Local_time_cache() : slots_(new Slot[slot_count]) {
    for (std::size_t i = 0; i < slot_count; i++) {
        // An index that no span maps to this slot.
        slots_[i].index = static_cast<std::int64_t>(i) + 1;
        slots_[i].usable = false;
    }
}

Local_time_cache::~Local_time_cache() = default;

Local_time_cache::Slot *Local_time_cache::slot_for(std::int64_t index) {
    Slot &s = slots_[static_cast<std::size_t>(index) & (slot_count - 1)];
    if (s.index == index) return &s;
    s.index = index;
    s.usable = false;
    const time_t first = index * span;
    const time_t last = first + span - 1;
    struct tm end;
    struct tm &start = s.day[0];
    if (!localtime_r(&first, &start) || !localtime_r(&last, &end)) return &s;
    s.usable = start.tm_sec < 60 && end.tm_sec < 60 && start.tm_gmtoff == end.tm_gmtoff &&
               start.tm_isdst == end.tm_isdst && start.tm_zone && end.tm_zone &&
               strcmp(start.tm_zone, end.tm_zone) == 0;
    if (!s.usable) return &s;
    const std::int64_t start_local = local_seconds(start);
    s.usable = local_seconds(end) - start_local == span - 1;
    s.first_second = start.tm_hour * 3600 + start.tm_min * 60 + start.tm_sec;
    s.day[1] = start;
    set_local_seconds(start_local - s.first_second + 86400, &s.day[1]);
    return &s;
}

struct tm *Local_time_cache::convert(time_t t, struct tm *tm) {
    if (t <= -far || far <= t) return localtime_r(&t, tm);
    const std::int64_t index = floor_div(t, span);
    const Slot *s = slot_for(index);
    if (!s->usable) return localtime_r(&t, tm);
    auto second = static_cast<unsigned>(s->first_second + (t - index * span));
    const bool next = second >= 86400;
    if (next) second -= 86400;
    *tm = s->day[next];
    tm->tm_hour = static_cast<int>(second / 3600);
    tm->tm_min = static_cast<int>(second / 60 % 60);
    tm->tm_sec = static_cast<int>(second % 60);
    return tm;
}

}  // namespace vek
