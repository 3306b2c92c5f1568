#include "xstrtol.h"

#include <ctype.h>
#include <errno.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include <limits>

// A bad base is a caller bug: keep the check in builds without assertions.
#undef NDEBUG
#include <assert.h>

namespace vek {
namespace {

strtol_error as_status(int flags) {
    return static_cast<strtol_error>(flags);
}

// Multiplies *X by FACTOR, saturating at the type's maximum.
template <typename T>
int scale(T *x, unsigned factor) {
    constexpr T max = std::numeric_limits<T>::max();
    if (*x > max / factor) {
        *x = max;
        return LONGINT_OVERFLOW;
    }
    *x *= factor;
    return LONGINT_OK;
}

template <typename T>
int scale_by_power(T *x, unsigned base, int power) {
    int status = LONGINT_OK;
    while (power-- > 0)
        status |= scale(x, base);
    return status;
}

// A unit letter scales either by a fixed factor or by a power of the base.
struct Unit {
    char letter;
    unsigned factor;
    int power;
};

constexpr Unit units[] = {
    {'b', 512, 0}, {'B', 1024, 0}, {'c', 1, 0}, {'w', 2, 0}, {'K', 0, 1}, {'k', 0, 1},
    {'M', 0, 2},   {'m', 0, 2},    {'G', 0, 3}, {'g', 0, 3}, {'T', 0, 4}, {'t', 0, 4},
    {'P', 0, 5},   {'E', 0, 6},    {'Z', 0, 7}, {'Y', 0, 8},
};

const Unit *find_unit(char letter) {
    for (const Unit &unit : units)
        if (unit.letter == letter) return &unit;
    return nullptr;
}

template <typename T>
using Converter = T (*)(const char *, char **, int);

template <typename T>
strtol_error convert(const char *s, char **ptr, int strtol_base, T *val, const char *valid_suffixes,
                     Converter<T> to_number) {
    assert(0 <= strtol_base && strtol_base <= 36);

    char *end_local;
    char **p = ptr ? ptr : &end_local;

    // The system converter would silently negate "-1"; refuse any sign.
    const char *q = s;
    while (isspace(static_cast<unsigned char>(*q)))
        ++q;
    if (*q == '-') return LONGINT_INVALID;

    // The system converter refuses base 1 without setting the end (and a
    // sanitizer's wrapper then stores garbage there): nothing is converted.
    *p = const_cast<char *>(s);
    errno = 0;
    T tmp = strtol_base == 1 ? 0 : to_number(s, p, strtol_base);
    int status = LONGINT_OK;

    if (*p == s) {
        // A unit on its own ("K") stands for one of that unit.
        if (valid_suffixes && **p != '\0' && strchr(valid_suffixes, **p))
            tmp = 1;
        else
            return LONGINT_INVALID;
    } else if (errno != 0) {
        if (errno != ERANGE) return LONGINT_INVALID;
        status = LONGINT_OVERFLOW;
    }

    if (!valid_suffixes || **p == '\0') {
        *val = tmp;
        return as_status(status);
    }

    // A letter the caller does not accept, or one that means nothing here.
    const Unit *unit = strchr(valid_suffixes, **p) ? find_unit(**p) : nullptr;
    if (!unit) {
        *val = tmp;
        return as_status(status | LONGINT_INVALID_SUFFIX_CHAR);
    }

    unsigned base = 1024;
    int suffix_len = 1;
    if (strchr(valid_suffixes, '0')) {
        switch ((*p)[1]) {
            case 'i':
                if ((*p)[2] == 'B') suffix_len += 2;
                break;
            case 'B':
            case 'D':
                base = 1000;
                ++suffix_len;
                break;
        }
    }

    status |= unit->power ? scale_by_power(&tmp, base, unit->power) : scale(&tmp, unit->factor);

    *p += suffix_len;
    if (**p != '\0') status |= LONGINT_INVALID_SUFFIX_CHAR;

    *val = tmp;
    return as_status(status);
}

}  // namespace

strtol_error xstrtoul(const char *s, char **ptr, int strtol_base, unsigned long *val,
                      const char *valid_suffixes) {
    return convert<unsigned long>(s, ptr, strtol_base, val, valid_suffixes, strtoul);
}

strtol_error xstrtoumax(const char *s, char **ptr, int strtol_base, std::uintmax_t *val,
                        const char *valid_suffixes) {
    return convert<std::uintmax_t>(s, ptr, strtol_base, val, valid_suffixes, strtoumax);
}

}  // namespace vek
