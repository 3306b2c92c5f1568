#include "strftime.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vek {

namespace {

// Where the formatted bytes go.  Without a buffer only the count advances.
struct Sink {
    char *p;
    std::size_t maxsize;
    std::size_t i = 0;

    // Room for N more bytes while still leaving one for the NUL.
    bool room(std::size_t n) const { return n < maxsize - i; }
    void advance(std::size_t n) {
        i += n;
        if (p) p += n;
    }
};

// One conversion as parsed from the format.
struct Spec {
    char pad = 0;  // '_', '-', '0' or 0
    bool to_uppcase = false;
    bool to_lowcase = false;
    bool change_case = false;  // the '#' flag
    int width = -1;
    char modifier = 0;  // 'E', 'O' or 0
};

struct Number {
    int digits;  // natural minimum number of characters, sign included
    bool negative_number;
    std::uintmax_t magnitude;
    bool always_output_a_sign = false;
    unsigned tz_colon_mask = 0;
};

constexpr int tm_year_base = 1900;

std::uintmax_t magnitude_of(std::intmax_t v) {
    return v < 0 ? -static_cast<std::uintmax_t>(v) : static_cast<std::uintmax_t>(v);
}

Number signed_number(int digits, std::intmax_t v) {
    return {digits, v < 0, magnitude_of(v)};
}

// The last two digits of a year given as years since 1900.  Before year 0
// they are the magnitude's: the sign goes with %C, so that %C%y is the year.
int two_digit_year(std::intmax_t tm_year) {
    int yy = static_cast<int>(tm_year % 100);
    if (yy < 0) yy = tm_year < -tm_year_base ? -yy : yy + 100;
    return yy;
}

bool is_leap(std::intmax_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Day number of YDAY relative to the Monday that starts ISO week 1, the week
// holding the year's first Thursday; WDAY is YDAY's weekday.  The added
// multiple of 7 keeps the left operand of % positive for any yday >= -366;
// the wide type keeps fields at the limits of int from overflowing.
std::intmax_t iso_week_days(std::intmax_t yday, std::intmax_t wday) {
    return yday - (yday - wday + 382) % 7 + 3;
}

// Reads the flags, width and modifier that follow the '%' at PERCENT into
// SPEC.  Returns the position of the conversion character, which is the
// format's NUL when the format ends first.
const char *parse_spec(const char *percent, bool upcase, Spec *spec) {
    *spec = Spec{};
    spec->to_uppcase = upcase;
    const char *f = percent + 1;
    for (;; f++) {
        if (*f == '_' || *f == '-' || *f == '0')
            spec->pad = *f;  // the last of these wins
        else if (*f == '^')
            spec->to_uppcase = true;
        else if (*f == '#')
            spec->change_case = true;
        else
            break;
    }
    if (*f >= '0' && *f <= '9') {
        int width = 0;
        do {
            int digit = *f - '0';
            if (width > INT_MAX / 10 || (width == INT_MAX / 10 && digit > INT_MAX % 10))
                width = INT_MAX;
            else
                width = width * 10 + digit;
        } while (*++f >= '0' && *f <= '9');
        spec->width = width;
    }
    if (*f == 'E' || *f == 'O') spec->modifier = *f++;
    return f;
}

// The fill that brings a text piece of LEN bytes to the conversion's width.
std::size_t text_fill(const Spec &spec, std::size_t len) {
    std::size_t width = spec.width < 0 ? 0 : static_cast<std::size_t>(spec.width);
    return len < width ? width - len : 0;
}

// Text piece: fill up to the width, then the bytes with the case change.
bool add_text(Sink &out, const Spec &spec, const char *text, std::size_t len) {
    const std::size_t fill = text_fill(spec, len);
    if (!out.room(len + fill)) return false;
    if (out.p) {
        std::memset(out.p, spec.pad == '0' ? '0' : ' ', fill);
        char *dest = out.p + fill;
        if (spec.to_lowcase)
            memcpy_lowcase(dest, text, len);
        else if (spec.to_uppcase)
            memcpy_uppcase(dest, text, len);
        else
            std::memcpy(dest, text, len);
    }
    out.advance(len + fill);
    return true;
}

// Appends the platform's rendering of one conversion.  The leading space in
// the format tells an empty result from a failure; either adds nothing.
bool add_platform(Sink &out, const Spec &spec, char conversion, const struct tm *tp, bool padded) {
    char ufmt[5];
    int n = 0;
    ufmt[n++] = ' ';
    ufmt[n++] = '%';
    if (spec.modifier) ufmt[n++] = spec.modifier;
    ufmt[n++] = conversion;
    ufmt[n] = '\0';
    char ubuf[1024];
    std::size_t len = ::strftime(ubuf, sizeof ubuf, ufmt, tp);
    if (len == 0) return true;
    Spec piece = spec;
    if (!padded) piece.width = -1;
    return add_text(out, piece, ubuf + 1, len - 1);
}

// Numbers carry their own padding and are never padded again as text.
bool add_number(Sink &out, const Spec &spec, Number n) {
    char buf[64];
    char *const end = buf + sizeof buf;
    char *b = end;
    std::uintmax_t v = n.magnitude;
    unsigned mask = n.tz_colon_mask;
    do {
        if (mask & 1) *--b = ':';
        mask >>= 1;
        *--b = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 || mask != 0);
    const std::size_t ndigits = static_cast<std::size_t>(end - b);

    std::size_t size = static_cast<std::size_t>(n.digits);
    if (spec.width > n.digits) size = static_cast<std::size_t>(spec.width);
    const char sign = n.negative_number ? '-' : n.always_output_a_sign ? '+' : 0;
    const std::size_t used = ndigits + (sign ? 1 : 0);
    const std::size_t fill = spec.pad != '-' && size > used ? size - used : 0;
    const std::size_t total = used + fill;
    if (!out.room(total)) return false;
    if (out.p) {
        char *q = out.p;
        if (spec.pad == '_') {
            std::memset(q, ' ', fill);
            q += fill;
            if (sign) *q++ = sign;
        } else {
            if (sign) *q++ = sign;
            std::memset(q, '0', fill);
            q += fill;
        }
        std::memcpy(q, b, ndigits);
    }
    out.advance(total);
    return true;
}

// The rule shared by the numeric conversions: 'O' with a value that is not
// negative asks the platform for alternative digits, added without fill.
bool add_numeric(Sink &out, const Spec &spec, char conversion, const struct tm *tp, Number n) {
    if (spec.modifier == 'O' && !n.negative_number)
        return add_platform(out, spec, conversion, tp, false);
    return add_number(out, spec, n);
}

// Spaces fill these numbers unless '0' or '-' asks otherwise.
Spec space_padded(Spec spec) {
    if (spec.pad != '0' && spec.pad != '-') spec.pad = '_';
    return spec;
}

// The fixed format SUBFMT formatted as one text piece padded to the width.
bool add_nested(Sink &out, const Spec &spec, const char *subfmt, const struct tm *tp, int ut,
                int ns) {
    std::size_t len = strftime_case_(spec.to_uppcase, nullptr, SIZE_MAX, subfmt, tp, ut, ns);
    const std::size_t fill = text_fill(spec, len);
    if (!out.room(len + fill)) return false;
    if (out.p) {
        std::memset(out.p, spec.pad == '0' ? '0' : ' ', fill);
        strftime_case_(spec.to_uppcase, out.p + fill, len + 1, subfmt, tp, ut, ns);
    }
    out.advance(len + fill);
    return true;
}

// Seconds since the epoch, written from the possibly negative value itself.
Number epoch_seconds(const struct tm *tp) {
    struct tm ltm = *tp;
    time_t t = mktime(&ltm);
    return {1, t < 0, magnitude_of(t)};
}

// The offset east of UTC in the form chosen by the number of colons; false
// when that number has no form.
bool tz_offset(long diff, int colons, Number *n) {
    const bool negative = diff < 0;
    const std::uintmax_t a = magnitude_of(diff);
    const std::uintmax_t hours = a / 3600, minutes = a / 60 % 60, seconds = a % 60;
    // %:::z takes the shortest form that loses nothing; 3 is then hours alone.
    if (colons == 3) colons = seconds != 0 ? 2 : minutes != 0 ? 1 : 3;
    switch (colons) {
        case 0:
            *n = {5, negative, hours * 100 + minutes, true, 0};
            return true;
        case 1:
            *n = {6, negative, hours * 100 + minutes, true, 04};
            return true;
        case 2:
            *n = {9, negative, hours * 10000 + minutes * 100 + seconds, true, 024};
            return true;
        case 3:
            *n = {3, negative, hours, true, 0};
            return true;
        default:
            return false;
    }
}

}  // namespace

char *memcpy_lowcase(char *dest, const char *src, std::size_t len) {
    for (std::size_t k = 0; k < len; k++)
        dest[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(src[k])));
    return dest;
}

char *memcpy_uppcase(char *dest, const char *src, std::size_t len) {
    for (std::size_t k = 0; k < len; k++)
        dest[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(src[k])));
    return dest;
}

std::size_t strftime_case_(bool upcase, char *s, std::size_t maxsize, const char *format,
                           const struct tm *tp, int ut, int ns) {
    Sink out{s, maxsize};
    const int hour12 = tp->tm_hour > 12 ? tp->tm_hour - 12 : tp->tm_hour == 0 ? 12 : tp->tm_hour;
    const char *zone = tp->tm_zone ? tp->tm_zone : "";
    const Spec plain;

    for (const char *f = format; *f; f++) {
        if (*f != '%') {
            const char *stop = std::strchr(f, '%');
            std::size_t len = stop ? static_cast<std::size_t>(stop - f) : std::strlen(f);
            if (!add_text(out, plain, f, len)) return 0;
            f += len - 1;
            continue;
        }

        const char *const start = f;
        Spec spec;
        f = parse_spec(start, upcase, &spec);

        const char conversion = *f;
        const char mod = spec.modifier;
        // The conversion as written, copied when it is not recognised.
        auto bad = [&] {
            return add_text(out, spec, start, static_cast<std::size_t>(f - start) + 1);
        };
        auto platform = [&] { return add_platform(out, spec, conversion, tp, true); };
        auto numeric = [&](const Spec &how, Number n) {
            return add_numeric(out, how, conversion, tp, n);
        };
        auto upper_on_hash = [&] {
            if (spec.change_case) {
                spec.to_uppcase = true;
                spec.to_lowcase = false;
            }
        };
        auto lower_on_hash = [&] {
            if (spec.change_case) {
                spec.to_uppcase = false;
                spec.to_lowcase = true;
            }
        };

        bool ok = true;
        int colons = 0;
        switch (conversion) {
            case '%':
                // With a modifier the copy of the conversion is its last '%'.
                ok = add_text(out, spec, f, 1);
                break;
            case 'a':
            case 'A':
            case 'b':
            case 'h':
            case 'B':
                if (mod) {
                    ok = bad();
                    break;
                }
                upper_on_hash();
                ok = platform();
                break;
            case 'c':
            case 'x':
            case 'X':
                ok = mod == 'O' ? bad() : platform();
                break;
            case 'r':
                ok = platform();
                break;
            case 'C':
                if (mod == 'O') {
                    ok = bad();
                } else if (mod == 'E') {
                    ok = platform();
                } else {
                    int century = tp->tm_year / 100 + tm_year_base / 100;
                    if (tp->tm_year % 100 < 0 && century > 0) century--;
                    ok = add_number(out, spec,
                                    {2, tp->tm_year < -tm_year_base, magnitude_of(century)});
                }
                break;
            case 'D':
                ok = mod ? bad() : add_nested(out, spec, "%m/%d/%y", tp, ut, ns);
                break;
            case 'F':
                ok = mod ? bad() : add_nested(out, spec, "%Y-%m-%d", tp, ut, ns);
                break;
            case 'R':
                ok = add_nested(out, spec, "%H:%M", tp, ut, ns);
                break;
            case 'T':
                ok = add_nested(out, spec, "%H:%M:%S", tp, ut, ns);
                break;
            case 'd':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(2, tp->tm_mday));
                break;
            case 'e':
                ok =
                    mod == 'E' ? bad() : numeric(space_padded(spec), signed_number(2, tp->tm_mday));
                break;
            case 'H':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(2, tp->tm_hour));
                break;
            case 'I':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(2, hour12));
                break;
            case 'k':
                ok =
                    mod == 'E' ? bad() : numeric(space_padded(spec), signed_number(2, tp->tm_hour));
                break;
            case 'l':
                ok = mod == 'E' ? bad() : numeric(space_padded(spec), signed_number(2, hour12));
                break;
            case 'j':
                ok = mod == 'E' ? bad()
                                : numeric(spec, signed_number(3, std::intmax_t{tp->tm_yday} + 1));
                break;
            case 'm':
                ok = mod == 'E' ? bad()
                                : numeric(spec, signed_number(2, std::intmax_t{tp->tm_mon} + 1));
                break;
            case 'M':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(2, tp->tm_min));
                break;
            case 'S':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(2, tp->tm_sec));
                break;
            case 'N':
                if (mod == 'E') {
                    ok = bad();
                } else {
                    // An explicit width below 9 is a precision: keep the leading digits.
                    std::intmax_t value = ns;
                    if (spec.width < 0)
                        spec.width = 9;
                    else
                        for (int j = spec.width; j < 9; j++)
                            value /= 10;
                    ok = numeric(spec, signed_number(spec.width, value));
                }
                break;
            case 'n':
                ok = add_text(out, spec, "\n", 1);
                break;
            case 't':
                ok = add_text(out, spec, "\t", 1);
                break;
            case 'P':
                spec.to_lowcase = true;
                ok = add_platform(out, spec, 'p', tp, true);
                break;
            case 'p':
                lower_on_hash();
                ok = platform();
                break;
            case 's':
                ok = add_number(out, spec, epoch_seconds(tp));
                break;
            case 'u':
                ok = numeric(spec, signed_number(1, (std::intmax_t{tp->tm_wday} + 6) % 7 + 1));
                break;
            case 'U':
                ok =
                    mod == 'E'
                        ? bad()
                        : numeric(spec, signed_number(
                                            2, (std::intmax_t{tp->tm_yday} - tp->tm_wday + 7) / 7));
                break;
            case 'W':
                ok = mod == 'E' ? bad()
                                : numeric(spec, signed_number(
                                                    2, (std::intmax_t{tp->tm_yday} -
                                                        (std::intmax_t{tp->tm_wday} + 6) % 7 + 7) /
                                                           7));
                break;
            case 'w':
                ok = mod == 'E' ? bad() : numeric(spec, signed_number(1, tp->tm_wday));
                break;
            case 'V':
            case 'g':
            case 'G': {
                if (mod == 'E') {
                    ok = bad();
                    break;
                }
                // YEAR matches the calendar year modulo 400, which is all the
                // leap-year tests need; the wide type keeps it from overflowing.
                const std::intmax_t tm_year = tp->tm_year;
                const std::intmax_t year =
                    tm_year < 0 ? tm_year + tm_year_base % 400 : tm_year + tm_year_base % 400 - 400;
                const std::intmax_t yday = tp->tm_yday;
                int year_adjust = 0;
                std::intmax_t days = iso_week_days(yday, tp->tm_wday);
                if (days < 0) {
                    year_adjust = -1;
                    days = iso_week_days(yday + 365 + is_leap(year - 1), tp->tm_wday);
                } else {
                    const std::intmax_t d =
                        iso_week_days(yday - (365 + is_leap(year)), tp->tm_wday);
                    if (d >= 0) {
                        year_adjust = 1;
                        days = d;
                    }
                }
                if (conversion == 'g') {
                    ok = numeric(spec, signed_number(2, two_digit_year(std::intmax_t{tp->tm_year} +
                                                                       year_adjust)));
                } else if (conversion == 'G') {
                    ok = numeric(spec, signed_number(4, std::intmax_t{tp->tm_year} + tm_year_base +
                                                            year_adjust));
                } else {
                    ok = numeric(spec, signed_number(2, days / 7 + 1));
                }
                break;
            }
            case 'y':
                if (mod == 'E') {
                    ok = platform();
                } else {
                    ok = numeric(spec, signed_number(2, two_digit_year(tp->tm_year)));
                }
                break;
            case 'Y':
                if (mod == 'E')
                    ok = platform();
                else if (mod == 'O')
                    ok = bad();
                else
                    ok = add_number(out, spec,
                                    signed_number(4, std::intmax_t{tp->tm_year} + tm_year_base));
                break;
            case 'Z':
                lower_on_hash();
                ok = add_text(out, spec, zone, std::strlen(zone));
                break;
            case ':':
                // Colons are only valid right before 'z'.
                for (colons = 1; f[colons] == ':'; colons++)
                    continue;
                if (f[colons] != 'z') {
                    ok = bad();
                    break;
                }
                f += colons;
                [[fallthrough]];
            case 'z': {
                // Without daylight-saving information the offset is unknown.
                if (tp->tm_isdst < 0) break;
                Number n{};
                if (!tz_offset(tp->tm_gmtoff, colons, &n)) {
                    ok = bad();
                    break;
                }
                // The platform knows no colon forms, so it is asked for %Oz.
                ok = add_numeric(out, spec, 'z', tp, n);
                break;
            }
            case '\0':
                // A '%' that ends the format is copied with what follows it.
                --f;
                ok = bad();
                break;
            default:
                ok = bad();
                break;
        }
        if (!ok) return 0;
    }

    if (out.p && maxsize != 0) *out.p = '\0';
    return out.i;
}

std::size_t nstrftime(char *s, std::size_t maxsize, const char *format, const struct tm *tp, int ut,
                      int ns) {
    return strftime_case_(false, s, maxsize, format, tp, ut, ns);
}

}  // namespace vek
