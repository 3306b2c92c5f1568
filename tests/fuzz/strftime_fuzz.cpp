// nstrftime on random formats, struct tm values (any field values, offsets
// and zone names), nanoseconds and buffer sizes, in the C and C.UTF-8
// locales with TZ=UTC: the count without a buffer, a buffer of exactly that
// size and a shorter one agree, nothing is written past the buffer, and the
// same call gives the same text.
#include <fuzzer/FuzzedDataProvider.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "strftime.h"

namespace {

using vek::fuzz::check;

bool have_utf8;
int current = -1;

int any_int(FuzzedDataProvider &in) {
    // Mostly calendar-like values, sometimes anything at all.
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange(-400, 400);
    return in.ConsumeIntegral<int>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("TZ", "UTC", 1);
    tzset();
    have_utf8 = setlocale(LC_ALL, "C.UTF-8") != nullptr;
    setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int loc = in.ConsumeBool() && have_utf8 ? 1 : 0;
    if (loc != current) {
        setlocale(LC_ALL, loc ? "C.UTF-8" : "C");
        current = loc;
    }
    struct tm tm {};
    tm.tm_sec = any_int(in);
    tm.tm_min = any_int(in);
    tm.tm_hour = any_int(in);
    tm.tm_mday = any_int(in);
    tm.tm_mon = any_int(in);
    tm.tm_year = any_int(in);
    tm.tm_wday = any_int(in);
    tm.tm_yday = any_int(in);
    tm.tm_isdst = in.ConsumeIntegralInRange(-1, 1);
    tm.tm_gmtoff = in.ConsumeBool() ? in.ConsumeIntegralInRange(-100000L, 100000L)
                                    : in.ConsumeIntegral<long>();
    const std::string zone = in.ConsumeRandomLengthString(10);
    tm.tm_zone = in.ConsumeBool() ? zone.c_str() : nullptr;
    const int ns = in.ConsumeIntegralInRange(0, 999999999);
    const int ut = in.ConsumeIntegralInRange(0, 1);
    const std::uint16_t size_pick = in.ConsumeIntegral<std::uint16_t>();
    const std::string format = in.ConsumeRemainingBytesAsString();
    const char *fmt = format.c_str();

    const std::size_t len =
        vek::nstrftime(nullptr, std::numeric_limits<std::size_t>::max(), fmt, &tm, ut, ns);
    // Widths up to INT_MAX are allowed; only texts of a sane size are written.
    if (len < (1u << 20)) {
        std::string full(len + 1, '\x7f');
        const std::size_t got = vek::nstrftime(full.data(), full.size(), fmt, &tm, ut, ns);
        check(got == len && full[len] == '\0', "a buffer of the counted size takes the text",
              {{"format", format}});
        full.resize(len);
        std::string again(len + 1, '\x7f');
        vek::nstrftime(again.data(), again.size(), fmt, &tm, ut, ns);
        again.resize(len);
        check(again == full, "the same call gives the same text",
              {{"format", format}, {"text", full}});

        // A buffer one byte short, or shorter, fails without writing past it.
        const std::size_t short_size = len == 0 ? 0 : size_pick % (len + 1);
        char *buf = static_cast<char *>(malloc(short_size ? short_size : 1));
        check(vek::nstrftime(buf, short_size, fmt, &tm, ut, ns) == 0 || len == 0,
              "a short buffer fails", {{"format", format}});
        free(buf);
    } else {
        // The count alone for a huge text; a small buffer must still fail.
        char small[64];
        check(vek::nstrftime(small, sizeof small, fmt, &tm, ut, ns) == 0,
              "a huge text does not fit a small buffer", {{"format", format}});
    }
    return 0;
}
