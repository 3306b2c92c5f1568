#include "filevercmp.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vek {

namespace {

// ASCII classes only: bytes of 128 and above are neither digits nor letters.
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_alpha(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Scans all of *STR, leaving *STR at its terminating NUL, and returns the
// start of its suffix: the trailing parts that each begin with "." and a
// letter or "~" and go on with letters, digits or "~".  Null when none.
const char *match_suffix(const char **str) {
    const char *match = nullptr;
    bool read_alpha = false;
    for (; **str; ++*str) {
        const unsigned char c = static_cast<unsigned char>(**str);
        if (read_alpha) {
            read_alpha = false;
            if (!is_alpha(c) && c != '~') match = nullptr;
        } else if (c == '.') {
            read_alpha = true;
            if (!match) match = *str;
        } else if (!is_alpha(c) && !is_digit(c) && c != '~') {
            match = nullptr;
        }
    }
    return match;
}

// The weight of a byte in a non-digit run: "~" lowest, then digits (which
// stand for the end of the run), letters, and every other byte.
int order(unsigned char c) {
    if (is_digit(c)) return 0;
    if (is_alpha(c)) return c;
    if (c == '~') return -1;
    return c + 256;
}

// The lead of the LEN bytes at S (see filevercmp_key): its bytes up to the
// first digit, no more than 8, then zeros, which no name contains.
std::uint64_t lead_of(const char *s, std::size_t len) {
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    std::uint64_t lead = 0;
    std::size_t i = 0;
    for (; i < 8 && i < len && !is_digit(u[i]); i++)
        lead = lead << 8 | u[i];
    for (; i < 8; i++)
        lead <<= 8;
    return lead;
}

// The weight in a lead: a zero is the end of the run of non-digits.
int lead_weight(std::uint64_t lead, int shift) {
    const auto c = static_cast<unsigned char>(lead >> shift);
    return c ? order(c) : 0;
}

// Compares the first S1_LEN and S2_LEN bytes of S1 and S2 as alternating
// runs of non-digits (by weight) and digits (by numeric value).  Digit runs
// may read past those lengths, but never past the end of the strings: the
// byte at each length is the NUL or the "." that starts a suffix.
int verrevcmp(const char *s1, std::size_t s1_len, const char *s2, std::size_t s2_len) {
    const auto *u1 = reinterpret_cast<const unsigned char *>(s1);
    const auto *u2 = reinterpret_cast<const unsigned char *>(s2);
    std::size_t p1 = 0;
    std::size_t p2 = 0;
    while (p1 < s1_len || p2 < s2_len) {
        int first_diff = 0;
        while ((p1 < s1_len && !is_digit(u1[p1])) || (p2 < s2_len && !is_digit(u2[p2]))) {
            // A name that has ended weighs 0: after "~", before anything else.
            const int w1 = p1 == s1_len ? 0 : order(u1[p1]);
            const int w2 = p2 == s2_len ? 0 : order(u2[p2]);
            if (w1 != w2) return w1 - w2;
            p1++;
            p2++;
        }
        while (u1[p1] == '0')
            p1++;
        while (u2[p2] == '0')
            p2++;
        while (is_digit(u1[p1]) && is_digit(u2[p2])) {
            if (!first_diff) first_diff = u1[p1] - u2[p2];
            p1++;
            p2++;
        }
        if (is_digit(u1[p1])) return 1;
        if (is_digit(u2[p2])) return -1;
        if (first_diff) return first_diff;
    }
    return 0;
}

}  // namespace

int filevercmp(const char *s1, const char *s2) {
    const int simple = strcmp(s1, s2);
    if (simple == 0) return 0;

    if (!*s1) return -1;
    if (!*s2) return 1;
    if (strcmp(s1, ".") == 0) return -1;
    if (strcmp(s2, ".") == 0) return 1;
    if (strcmp(s1, "..") == 0) return -1;
    if (strcmp(s2, "..") == 0) return 1;

    if (*s1 == '.' && *s2 != '.') return -1;
    if (*s1 != '.' && *s2 == '.') return 1;
    if (*s1 == '.' && *s2 == '.') {
        s1++;
        s2++;
    }

    const char *end1 = s1;
    const char *end2 = s2;
    const char *suffix1 = match_suffix(&end1);
    const char *suffix2 = match_suffix(&end2);
    // A suffix starts inside its name and the scan ends on the name's NUL,
    // so none of these differences is negative.
    std::size_t len1 = static_cast<std::size_t>((suffix1 ? suffix1 : end1) - s1);
    std::size_t len2 = static_cast<std::size_t>((suffix2 ? suffix2 : end2) - s2);

    // Names that differ only in their suffixes are ordered by the suffixes.
    if ((suffix1 || suffix2) && len1 == len2 && strncmp(s1, s2, len1) == 0) {
        len1 = static_cast<std::size_t>(end1 - s1);
        len2 = static_cast<std::size_t>(end2 - s2);
    }

    const int result = verrevcmp(s1, len1, s2, len2);
    return result ? result : simple;
}

filevercmp_key filevercmp_prepare(const char *name) {
    filevercmp_key k{};
    if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return k;
    k.hidden = *name == '.';
    const char *start = name + k.hidden;
    const char *end = start;
    const char *suffix = match_suffix(&end);
    const auto len = static_cast<std::size_t>(end - start);
    const auto prefix = static_cast<std::size_t>((suffix ? suffix : end) - start);
    if (len > UINT32_MAX) return k;
    k.prepared = true;
    k.has_suffix = suffix != nullptr;
    k.prefix_len = static_cast<std::uint32_t>(prefix);
    k.len = static_cast<std::uint32_t>(len);
    k.lead = lead_of(start, prefix);
    return k;
}

int filevercmp_prepared(const char *s1, const filevercmp_key &k1, const char *s2,
                        const filevercmp_key &k2) {
    if (!k1.prepared || !k2.prepared) return filevercmp(s1, s2);
    // Different names, as one is hidden and the other not.
    if (k1.hidden != k2.hidden) return k1.hidden ? -1 : 1;

    // Different leads mean different parts before the suffixes, which
    // verrevcmp compares.  Where the leads agree it finds the same non-digits
    // on both sides; at their first difference at least one side still has a
    // non-digit, and it returns the difference of the two weights there.
    if (k1.lead != k2.lead) {
        const int shift = 56 - (std::countl_zero(k1.lead ^ k2.lead) & ~7);
        return lead_weight(k1.lead, shift) - lead_weight(k2.lead, shift);
    }

    const char *start1 = s1 + k1.hidden;
    const char *start2 = s2 + k2.hidden;
    std::size_t len1 = k1.prefix_len;
    std::size_t len2 = k2.prefix_len;
    if ((k1.has_suffix || k2.has_suffix) && len1 == len2 && strncmp(start1, start2, len1) == 0) {
        len1 = k1.len;
        len2 = k2.len;
    }
    // Equal leads: both names begin with the same non-digits, as many as
    // the lead has bytes that are not zero, and verrevcmp, which would
    // pass over them alike, starts after them.
    const std::size_t same =
        k1.lead ? static_cast<std::size_t>(8 - std::countr_zero(k1.lead) / 8) : 0;
    const int result = verrevcmp(start1 + same, len1 - same, start2 + same, len2 - same);
    return result ? result : strcmp(s1, s2);
}

}  // namespace vek
