// Formatting of a broken-down time in the strftime language, extended with
// flags ('_' '-' '0' '^' '#'), field widths, %N (nanoseconds), %s (seconds
// since the epoch) and the offset forms %z, %:z, %::z and %:::z.  Numbers,
// fill and case changes are computed here and behave alike in every locale;
// only names, AM/PM, the locale's layouts, eras and alternative digits come
// from the platform's strftime, one conversion at a time.
#pragma once
#include <cstddef>
#include <ctime>

namespace vek {

// Writes the text and a NUL into S and returns the text's length.  Returns 0
// when the text and its NUL do not fit into MAXSIZE bytes; S's contents are
// then unspecified.  NS (0 to 999999999) supplies %N; UT is handed on to
// nested formats and does not change the output.  S may be null to count.
std::size_t nstrftime(char *s, std::size_t maxsize, const char *format, const struct tm *tp, int ut,
                      int ns);
// The worker behind nstrftime: UPCASE upper-cases the text of every
// conversion.  With S null nothing is written and only the length is found.
std::size_t strftime_case_(bool upcase, char *s, std::size_t maxsize, const char *format,
                           const struct tm *tp, int ut, int ns);
// Copy LEN bytes, converting each through the locale's single-byte
// tolower / toupper; return DEST.
char *memcpy_lowcase(char *dest, const char *src, std::size_t len);
char *memcpy_uppcase(char *dest, const char *src, std::size_t len);

}  // namespace vek
