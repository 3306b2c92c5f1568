#include "human.h"

#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "argmatch.h"

namespace vek {
namespace {

constexpr char power_letter[] = {0, 'K', 'M', 'G', 'T', 'P', 'E', 'Z', 'Y'};
constexpr int exponent_max = sizeof power_letter - 1;
constexpr std::size_t suffix_length_max = 4;
// Longest decimal point or thousands separator taken from the locale.
constexpr std::size_t locale_text_max = 16;
// Twice the digits of a 64-bit number: a product of two of them fits.
constexpr std::size_t grouped_digits_max = 40;

__extension__ typedef unsigned __int128 uint128;

const char *const block_size_args[] = {"human-readable", "si", nullptr};
const int block_size_opts[] = {
    human_autoscale + human_SI + human_base_1024,
    human_autoscale + human_SI,
};

// Rounds VALUE to an integer in the direction of INEXACT_STYLE; rounding to
// nearest is left to printf.  Values beyond 64 bits are already integers.
long double adjust_value(int inexact_style, long double value) {
    if (inexact_style != human_round_to_nearest && value < 18446744073709551616.0L) {
        long double truncated = static_cast<std::uintmax_t>(value);
        if (inexact_style == human_ceiling && truncated != value) truncated += 1;
        return truncated;
    }
    return value;
}

// Inserts THOUSANDS_SEP between the groups GROUPING asks for into the
// NUMBERLEN digits at NUMBER, growing the text to the left; returns its start.
char *group_number(char *number, std::size_t numberlen, const char *grouping,
                   const char *thousands_sep) {
    char digits[grouped_digits_max];
    if (numberlen > sizeof digits) return number;
    memcpy(digits, number, numberlen);

    std::size_t seplen = strlen(thousands_sep);
    std::size_t grouplen = SIZE_MAX;
    std::size_t i = numberlen;
    char *d = number + numberlen;
    for (;;) {
        unsigned char g = static_cast<unsigned char>(*grouping);
        // A 0 byte (or the end) repeats the last size; CHAR_MAX and above stop grouping.
        if (g) {
            grouplen = g < CHAR_MAX ? g : i;
            grouping++;
        }
        if (i < grouplen) grouplen = i;
        d -= grouplen;
        i -= grouplen;
        memcpy(d, digits + i, grouplen);
        if (i == 0) return d;
        d -= seplen;
        memcpy(d, thousands_sep, seplen);
    }
}

// N * FROM / TO as AMT and TENTHS when integer arithmetic can express it.
// ROUNDING describes what is left after the tenths: 0 nothing, 1 less than
// half a tenth, 2 exactly half, 3 more than half.
bool exact_amount(std::uintmax_t n, std::uintmax_t from, std::uintmax_t to, std::uintmax_t *amt,
                  unsigned *tenths, unsigned *rounding) {
    if (to <= from) {
        if (from % to != 0) return false;
        std::uintmax_t multiplier = from / to;
        std::uintmax_t product = n * multiplier;
        if (product / multiplier != n) return false;
        *amt = product;
        *tenths = 0;
        *rounding = 0;
        return true;
    }
    if (from == 0 || to % from != 0) return false;
    std::uintmax_t divisor = to / from;
    // Ten times a remainder may not fit in 64 bits when the divisor is large.
    uint128 r10 = static_cast<uint128>(n % divisor) * 10;
    uint128 r2 = (r10 % divisor) * 2;
    *amt = n / divisor;
    *tenths = static_cast<unsigned>(r10 / divisor);  // below 10
    *rounding = r2 < divisor ? (r2 > 0 ? 1u : 0u) : (r2 > divisor ? 3u : 2u);
    return true;
}

// The smallest exponent whose power of BASE is at least TO, at most exponent_max.
int exponent_of_block_size(std::uintmax_t to, unsigned base) {
    int exponent = 0;
    std::uintmax_t power = 1;
    while (power < to && exponent < exponent_max) {
        ++exponent;
        if (power > UINTMAX_MAX / base) break;  // the next power exceeds any TO
        power *= base;
    }
    return exponent;
}

char *put_fraction(char *p, unsigned digit, const char *decimal_point,
                   std::size_t decimal_pointlen) {
    *--p = static_cast<char>('0' + digit);
    p -= decimal_pointlen;
    memcpy(p, decimal_point, decimal_pointlen);
    return p;
}

strtol_error humblock(const char *spec, std::uintmax_t *block_size, int *options) {
    int opts = 0;
    if (!spec && !(spec = getenv("BLOCK_SIZE")) && !(spec = getenv("BLOCKSIZE"))) {
        *block_size = default_block_size();
    } else {
        if (*spec == '\'') {
            opts |= human_group_digits;
            spec++;
        }
        int i = argmatch(spec, block_size_args, block_size_opts, sizeof block_size_opts[0]);
        if (i >= 0) {
            opts |= block_size_opts[i];
            *block_size = 1;
        } else {
            char *end;
            strtol_error e = xstrtoumax(spec, &end, 0, block_size, "eEgGkKmMpPtTyYzZ0");
            if (e != LONGINT_OK) {
                *options = 0;
                return e;
            }
            // A bare unit ("K", "MiB", "GB") asks for numbers shown with that unit.
            const char *q = spec;
            while (q != end && !('0' <= *q && *q <= '9'))
                ++q;
            if (q == end) {
                opts |= human_SI;
                if (end[-1] == 'B') opts |= human_B;
                if (end[-1] != 'B' || (end - spec >= 2 && end[-2] == 'i')) opts |= human_base_1024;
            }
        }
    }
    *options = opts;
    return LONGINT_OK;
}

}  // namespace

std::uintmax_t default_block_size() {
    return getenv("POSIXLY_CORRECT") ? 512 : 1024;
}

char *human_readable(std::uintmax_t n, char *buf, int opts, std::uintmax_t from_block_size,
                     std::uintmax_t to_block_size) {
    // The usual case, a count in its own unit: its digits alone.
    if (opts == 0 && from_block_size == to_block_size) {
        char *p = buf + LONGEST_HUMAN_READABLE - 1 - suffix_length_max;
        *p = '\0';
        do {
            *--p = static_cast<char>('0' + n % 10);
        } while ((n /= 10) != 0);
        return p;
    }

    int inexact_style = opts & (human_round_to_nearest | human_floor | human_ceiling);
    unsigned base = opts & human_base_1024 ? 1024 : 1000;
    int exponent = -1;

    std::uintmax_t amt;
    unsigned tenths;
    unsigned rounding;
    const bool exact = exact_amount(n, from_block_size, to_block_size, &amt, &tenths, &rounding);

    // The locale's texts matter only to fractions and digit groups, and
    // asking for them costs more than a plain number.
    const char *decimal_point = ".";
    std::size_t decimal_pointlen = 1;
    const char *thousands_sep = "";
    const char *grouping = "";
    if (!exact || (opts & (human_autoscale | human_group_digits))) {
        // What localeconv gives, read without its shared result record.
        const char *point = nl_langinfo(RADIXCHAR);
        std::size_t pointlen = strlen(point);
        if (0 < pointlen && pointlen <= locale_text_max) {
            decimal_point = point;
            decimal_pointlen = pointlen;
        }
        grouping = nl_langinfo(GROUPING);
        if (*grouping == '\177' || *grouping == '\377') grouping = "";
        const char *sep = nl_langinfo(THOUSEP);
        if (strlen(sep) <= locale_text_max) thousands_sep = sep;
    }

    // The number is built right to left, ending where the suffix starts.
    char *psuffix = buf + LONGEST_HUMAN_READABLE - 1 - suffix_length_max;
    char *p = psuffix;
    char *integerlim;

    if (exact) {
        if (opts & human_autoscale) {
            exponent = 0;
            if (base <= amt) {
                do {
                    unsigned r10 = static_cast<unsigned>(amt % base) * 10 + tenths;
                    unsigned r2 = (r10 % base) * 2 + (rounding >> 1);
                    amt /= base;
                    tenths = r10 / base;
                    rounding = r2 < base ? (r2 + rounding != 0 ? 1u : 0u)
                                         : (r2 + rounding > base ? 3u : 2u);
                    exponent++;
                } while (base <= amt && exponent < exponent_max);

                if (amt < 10) {
                    if (inexact_style == human_round_to_nearest
                            ? 2 < rounding + (tenths & 1)
                            : inexact_style == human_ceiling && 0 < rounding) {
                        tenths++;
                        rounding = 0;
                        if (tenths == 10) {
                            amt++;
                            tenths = 0;
                        }
                    }
                    if (amt < 10 && (tenths || !(opts & human_suppress_point_zero))) {
                        p = put_fraction(p, tenths, decimal_point, decimal_pointlen);
                        tenths = rounding = 0;
                    }
                }
            }
        }

        if (inexact_style == human_round_to_nearest
                ? 5 < tenths + (0 < rounding + (amt & 1))
                : inexact_style == human_ceiling && 0 < tenths + rounding) {
            amt++;
            // Rounding up to the base carries into the next unit.
            if ((opts & human_autoscale) && amt == base && exponent < exponent_max) {
                exponent++;
                if (!(opts & human_suppress_point_zero))
                    p = put_fraction(p, 0, decimal_point, decimal_pointlen);
                amt = 1;
            }
        }

        integerlim = p;
        do {
            *--p = static_cast<char>('0' + amt % 10);
        } while ((amt /= 10) != 0);
    } else {
        long double damt = n * (from_block_size / static_cast<long double>(to_block_size));
        std::size_t nonintegerlen;
        if (!(opts & human_autoscale)) {
            snprintf(buf, LONGEST_HUMAN_READABLE, "%.0Lf", adjust_value(inexact_style, damt));
            nonintegerlen = 0;
        } else {
            long double e = 1;
            exponent = 0;
            do {
                e *= base;
                exponent++;
            } while (e * base <= damt && exponent < exponent_max);
            damt /= e;

            // Round in tenths for one decimal, in units when the fraction goes.
            snprintf(buf, LONGEST_HUMAN_READABLE, "%.1Lf",
                     adjust_value(inexact_style, damt * 10) / 10);
            std::size_t buflen = strlen(buf);
            nonintegerlen = decimal_pointlen + 1;
            if (1 + nonintegerlen + !(opts & human_base_1024) < buflen ||
                ((opts & human_suppress_point_zero) && buf[buflen - 1] == '0')) {
                snprintf(buf, LONGEST_HUMAN_READABLE, "%.0Lf", adjust_value(inexact_style, damt));
                nonintegerlen = 0;
            }
        }
        std::size_t buflen = strlen(buf);
        p = psuffix - buflen;
        memmove(p, buf, buflen);
        integerlim = p + buflen - nonintegerlen;
    }

    // The integer part ends at INTEGERLIM, which P never passes.
    if (opts & human_group_digits)
        p = group_number(p, static_cast<std::size_t>(integerlim - p), grouping, thousands_sep);

    if (opts & human_SI) {
        if (exponent < 0) exponent = exponent_of_block_size(to_block_size, base);
        if ((exponent || (opts & human_B)) && (opts & human_space_before_unit)) *psuffix++ = ' ';
        if (exponent)
            *psuffix++ = !(opts & human_base_1024) && exponent == 1 ? 'k' : power_letter[exponent];
        if (opts & human_B) {
            if ((opts & human_base_1024) && exponent) *psuffix++ = 'i';
            *psuffix++ = 'B';
        }
    }
    *psuffix = '\0';
    return p;
}

strtol_error human_options(const char *spec, int *opts, std::uintmax_t *block_size) {
    strtol_error e = humblock(spec, block_size, opts);
    if (*block_size == 0) {
        *block_size = default_block_size();
        e = LONGINT_INVALID;
    }
    return e;
}

}  // namespace vek
