// The current real time with the finest resolution the system offers.
#pragma once
#include <time.h>

namespace vek {

// Stores the current time in *TS; falls back to microsecond resolution
// when the nanosecond clock is unavailable.
void gettime(struct timespec *ts);

}  // namespace vek
