// Fitting a string into a field of a given number of display columns in the
// current locale: truncated when too wide, padded with spaces (left, right
// or both) when too narrow.  Unprintable characters are shown as U+FFFD in a
// multibyte locale.  The destination never receives more than dest_size - 1
// bytes plus a NUL.
#pragma once
#include <cstddef>

namespace vek {

enum mbs_align_t { MBS_ALIGN_LEFT, MBS_ALIGN_RIGHT, MBS_ALIGN_CENTER };

// On a conversion or allocation failure, count every byte as one column
// instead of failing.
inline constexpr int MBA_UNIBYTE_FALLBACK = 1;
// Treat the text as single-byte even in a multibyte locale.
inline constexpr int MBA_UNIBYTE_ONLY = 2;
// Never write leading spaces.
inline constexpr int MBA_NO_LEFT_PAD = 4;
// Never write trailing spaces.
inline constexpr int MBA_NO_RIGHT_PAD = 8;

// Writes SRC aligned in a field of *WIDTH columns into DEST (NUL-terminated
// unless DEST_SIZE is 0) and sets *WIDTH to the columns of the text without
// the padding.  Returns the bytes the whole result needs, NUL excluded (a
// value of DEST_SIZE or more means DEST was too small and the result was
// cut), or (size_t) -1 on an invalid multibyte string or a lack of memory
// unless MBA_UNIBYTE_FALLBACK is given.
std::size_t mbsalign(const char *src, char *dest, std::size_t dest_size, std::size_t *width,
                     mbs_align_t align, int flags);

// The same result in a newly allocated string (release it with free), or
// null on failure.
char *ambsalign(const char *src, std::size_t *width, mbs_align_t align, int flags);

}  // namespace vek
