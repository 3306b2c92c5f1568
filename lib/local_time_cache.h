// Local time of many instants from few calls of localtime_r: a listing
// converts every entry's stamp, and stamps crowd into the same hours.
#pragma once
#include <time.h>

#include <cstdint>
#include <memory>

namespace vek {

// Converts as localtime_r does, for one thread. Instants are grouped in
// spans of a few hours; a span whose first and last second convert with
// the same offset, daylight flag and zone name, and lie as far apart on the
// local clock as they do in time (no transition and no leap second between
// them), converts the rest of its instants by arithmetic from its first.
// Spans that do not pass, and instants far from the present era, go to
// localtime_r. The zone must not change while the cache is in use.
class Local_time_cache {
  public:
    Local_time_cache();
    ~Local_time_cache();
    Local_time_cache(const Local_time_cache &) = delete;
    Local_time_cache &operator=(const Local_time_cache &) = delete;

    // *TM as localtime_r(&T, TM) makes it; null when it fails.
    struct tm *convert(time_t t, struct tm *tm);

    // A span's length, in seconds.
    static constexpr time_t span = time_t{1} << 15;

  private:
    struct Slot;
    Slot *slot_for(std::int64_t index);
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace vek
