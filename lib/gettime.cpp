/*
 * Asks clock_gettime first and, if that fails, scales gettimeofday's microseconds by 1000.
 */
#include "gettime.h"

#include <sys/time.h>

namespace vek {

void gettime(struct timespec *ts) {
    if (clock_gettime(CLOCK_REALTIME, ts) == 0) return;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    ts->tv_sec = tv.tv_sec;
    ts->tv_nsec = tv.tv_usec * 1000;
}

}  // namespace vek
