// Conversion of option and environment texts to unsigned integers, with
// overflow detection and optional unit suffixes (K, MiB, GB, ...).  Failures
// are reported as a status, never by ending the program; xstrtol_fatal turns
// such a status into the standard fatal diagnostic for an option argument.
#pragma once
#include <getopt.h>

#include <cstdint>

namespace vek {

// Used as a set of flags: the two invalid-suffix values may carry overflow.
enum strtol_error {
    LONGINT_OK = 0,
    // The value is the type's maximum.
    LONGINT_OVERFLOW = 1,
    // The value is what was converted before the unexpected characters.
    LONGINT_INVALID_SUFFIX_CHAR = 2,
    LONGINT_INVALID_SUFFIX_CHAR_WITH_OVERFLOW = LONGINT_INVALID_SUFFIX_CHAR | LONGINT_OVERFLOW,
    // No number, or a negative one; *VAL is left alone.
    LONGINT_INVALID = 4,
};

// Converts S in STRTOL_BASE (0 to 36, as for strtoul; anything else aborts).
// *PTR (PTR may be null) receives the end of the text consumed.  With
// VALID_SUFFIXES null the characters after the number are not examined;
// otherwise a suffix letter it lists scales the value, and a '0' in it also
// allows the forms KiB (powers of 1024) and KB or KD (powers of 1000).
strtol_error xstrtoul(const char *s, char **ptr, int strtol_base, unsigned long *val,
                      const char *valid_suffixes);
strtol_error xstrtoumax(const char *s, char **ptr, int strtol_base, std::uintmax_t *val,
                        const char *valid_suffixes);

// Reports that ARG, the argument of an option, failed to convert with ERR,
// and exits with exit_failure.  OPT_IDX >= 0 names LONG_OPTIONS[OPT_IDX] as
// "--NAME"; -1 names the short option C as "-C", and -2 as plain "C".
[[noreturn]] void xstrtol_fatal(strtol_error err, int opt_idx, char c,
                                const struct option *long_options, const char *arg);

}  // namespace vek
