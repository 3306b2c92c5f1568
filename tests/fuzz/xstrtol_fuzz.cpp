// xstrtoumax and xstrtoul on random texts, bases and sets of allowed
// suffixes, against a reference that scales the system converter's number
// exactly in 128-bit arithmetic: the status, the value and the end position
// must agree, with or without an end pointer.
#include <errno.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <inttypes.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "fuzz_check.h"
#include "xstrtol.h"

namespace {

using vek::fuzz::check;

// What the reference says a call must give. With LONGINT_INVALID the value is the caller's
// untouched one and the offset is a plain 0, which compare() does not look at.
struct Outcome {
    vek::strtol_error status;
    std::uintmax_t value;
    std::size_t end;  // offset of the end position
};

// The factor of a suffix letter: a fixed one, or a power of the base; 0 for
// a letter without a meaning.
struct Factor {
    // A known letter sets just one of the two fields; both at 0 mean that reference() reports an
    // invalid suffix character.
    unsigned fixed;
    int power;
};

Factor factor_of(char c) {
    switch (c) {
        case 'b':
            return {512, 0};
        case 'B':
            return {1024, 0};
        case 'c':
            return {1, 0};
        case 'w':
            return {2, 0};
        case 'K':
        case 'k':
            return {0, 1};
        case 'M':
        case 'm':
            return {0, 2};
        case 'G':
        case 'g':
            return {0, 3};
        case 'T':
        case 't':
            return {0, 4};
        case 'P':
            return {0, 5};
        case 'E':
            return {0, 6};
        case 'Z':
            return {0, 7};
        case 'Y':
            return {0, 8};
        default:
            return {0, 0};
    }
}

// WIDE: xstrtoumax, else xstrtoul.
template <bool Wide>
Outcome reference(const char *s, int base, const char *suffixes, std::uintmax_t unchanged) {
    using T = std::conditional_t<Wide, std::uintmax_t, unsigned long>;
    // The system converter accepts a minus sign and wraps the number, so a '-' after leading
    // spaces is refused before converting. The cast keeps bytes above 127 in the range isspace()
    // takes.
    const char *q = s;
    while (std::isspace(static_cast<unsigned char>(*q)))
        q++;
    if (*q == '-') return {vek::LONGINT_INVALID, unchanged, 0};
    // The converter refuses base 1: nothing is converted.
    char *end = const_cast<char *>(s);
    // With base 1 the end stays at the start, which leads to the same branch as a text without
    // digits.
    errno = 0;
    unsigned __int128 v = 0;
    if (base != 1) v = Wide ? strtoumax(s, &end, base) : std::strtoul(s, &end, base);
    int status = vek::LONGINT_OK;
    if (end == s) {
        // A text that starts with an allowed suffix counts as 1 of that unit: "k" gives 1024 when
        // 'k' is in the set. The test of *s is needed because strchr() also finds the terminating
        // NUL.
        if (!suffixes || !*s || !std::strchr(suffixes, *s))
            return {vek::LONGINT_INVALID, unchanged, 0};
        v = 1;
    } else if (errno) {
        // After ERANGE the number is the largest of its type, and the suffix is still read, so an
        // overflow and a bad suffix can be reported together.
        if (errno != ERANGE) return {vek::LONGINT_INVALID, unchanged, 0};
        status = vek::LONGINT_OVERFLOW;
    }
    // Captures by reference, so each call takes v and end as they are at that moment.
    auto done = [&](int st) {
        return Outcome{static_cast<vek::strtol_error>(st), static_cast<std::uintmax_t>(v),
                       static_cast<std::size_t>(end - s)};
    };
    // A null set leaves trailing text to the caller with a good status, while an empty set makes
    // the same text an invalid suffix.
    if (!suffixes || !*end) return done(status);
    const Factor f = factor_of(*end);
    if (!std::strchr(suffixes, *end) || (!f.fixed && !f.power))
        return done(status | vek::LONGINT_INVALID_SUFFIX_CHAR);
    unsigned long long unit = 1024;
    int len = 1;
    // A '0' in the set allows a second part: "2k" and "2kiB" give 2048, "2kB" and "2kD" give 2000.
    // A fixed factor such as 'b' skips these letters too but keeps its value.
    if (std::strchr(suffixes, '0')) {
        if (end[1] == 'i' && end[2] == 'B')
            len = 3;
        else if (end[1] == 'B' || end[1] == 'D')
            unit = 1000, len = 2;
    }
    constexpr unsigned __int128 max = std::numeric_limits<T>::max();
    unsigned __int128 scaled = v;
    bool over = false;
    // Clamping at each step keeps the product within 128 bits: 2^64 times 1024 fits, but 2^64
    // times 1024^8 would need 144 bits.
    for (int k = 0; k < (f.power ? f.power : 1); k++) {
        scaled *= f.power ? unit : f.fixed;
        if (scaled > max) over = true, scaled = max;
    }
    if (over && v != 0) status |= vek::LONGINT_OVERFLOW;
    v = scaled;
    end += len;
    // The value stays scaled when more text follows: "1kx" gives 1024, end offset 2 and the
    // invalid suffix flag.
    if (*end) status |= vek::LONGINT_INVALID_SUFFIX_CHAR;
    return done(status);
}

template <bool Wide>
void compare(const std::string &text, int base, const char *suffixes) {
    using T = std::conditional_t<Wide, std::uintmax_t, unsigned long>;
    // A marker given to both sides, so a call that writes a value while reporting LONGINT_INVALID
    // is noticed.
    constexpr std::uintmax_t unchanged = 0x5eed;
    const char *s = text.c_str();
    const Outcome want = reference<Wide>(s, base, suffixes, unchanged);
    T value = unchanged;
    char *end = nullptr;
    vek::strtol_error status;
    if constexpr (Wide)
        status = vek::xstrtoumax(s, &end, base, &value, suffixes);
    else
        status = vek::xstrtoul(s, &end, base, &value, suffixes);
    const std::string detail = "status " + std::to_string(status) + " want " +
                               std::to_string(want.status) + ", value " + std::to_string(value) +
                               " want " + std::to_string(want.value) + ", base " +
                               std::to_string(base);
    check(status == want.status && value == want.value, "status and value match the reference",
          {{"text", text}, {"suffixes", suffixes ? suffixes : "(none)"}, {"outcome", detail}});
    if (status != vek::LONGINT_INVALID)
        check(end == s + want.end, "the end position matches the reference",
              {{"text", text}, {"suffixes", suffixes ? suffixes : "(none)"}});
    T again = unchanged;
    vek::strtol_error status_again;
    if constexpr (Wide)
        status_again = vek::xstrtoumax(s, nullptr, base, &again, suffixes);
    else
        status_again = vek::xstrtoul(s, nullptr, base, &again, suffixes);
    check(status_again == status && again == value, "no end pointer changes nothing",
          {{"text", text}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Base 1 is in the range on purpose of coverage: reference() has its own path for it.
    const int base = in.ConsumeIntegralInRange(0, 36);
    const bool has_suffixes = in.ConsumeBool();
    const bool wide = in.ConsumeBool();
    // Letters of the program's sets and any others.
    std::string suffixes;
    static const char letters[] = "bBcwKkMmGgTtPEZYeEpyz0iDx";
    // The array counts its terminating NUL, so the last letter is at sizeof letters - 2.
    for (int k = in.ConsumeIntegralInRange(0, 10); k > 0; k--)
        suffixes += letters[in.ConsumeIntegralInRange<std::size_t>(0, sizeof letters - 2)];
    suffixes += in.ConsumeRandomLengthString(3);
    // A NUL byte in the text or the set ends it early, since both are passed on as C strings.
    const std::string text = in.ConsumeRemainingBytesAsString();
    const char *allowed = has_suffixes ? suffixes.c_str() : nullptr;
    if (wide)
        compare<true>(text, base, allowed);
    else
        compare<false>(text, base, allowed);
    return 0;
}
