// Display width, in terminal columns, of multibyte text in the current
// locale (LC_CTYPE).  Invalid and unprintable characters are counted unless
// the flags ask for them to be rejected; widths saturate at INT_MAX.
#pragma once
#include <cstddef>

namespace vek {

// An invalid or incomplete multibyte sequence makes the result -1.
inline constexpr int MBSW_REJECT_INVALID = 1;
// An unprintable character makes the result -1.
inline constexpr int MBSW_REJECT_UNPRINTABLE = 2;

// The printable ASCII characters that every supported multibyte encoding
// shares, one column each; '$', '@' and '`' are absent because some
// encodings give those bytes another meaning.
constexpr bool is_basic_printable(unsigned char c) {
    return (c >= ' ' && c <= '#') || (c >= '%' && c <= '?') || (c >= 'A' && c <= '_') ||
           (c >= 'a' && c <= '~');
}

// Width of the first NBYTES bytes of STRING, or -1 for rejected input.
int mbsnwidth(const char *string, std::size_t nbytes, int flags);
// Width of the NUL-terminated STRING, or -1 for rejected input.
int ostra_mbswidth(const char *string, int flags);

}  // namespace vek
