/*
 * Adds up column widths in one pass, stopping early on rejected input or when the total would
 * exceed INT_MAX. In a single-byte locale mbsnwidth leaves the work to unibyte_width; otherwise it
 * counts basic ASCII directly and decodes the rest with mbrtowc and wcwidth. ostra_mbswidth only
 * supplies the length.
 */
#include "mbswidth.h"

#include <ctype.h>
#include <wchar.h>
#include <wctype.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace vek {

namespace {

// Control characters take no column: "a\tb" gives 2, or -1 when unprintable characters are
// rejected.
int unibyte_width(const unsigned char *p, const unsigned char *plimit, int flags) {
    int width = 0;
    // The locale's character class table, as isprint reads it.
    const unsigned short *classes = *__ctype_b_loc();
    for (; p < plimit; p++) {
        if (width == INT_MAX) return INT_MAX;
        if (classes[*p] & _ISprint)
            width++;
        else if (flags & MBSW_REJECT_UNPRINTABLE)
            return -1;
        else if (!iscntrl(*p))
            width++;
    }
    return width;
}

}  // namespace

int mbsnwidth(const char *string, std::size_t nbytes, int flags) {
    const char *p = string;
    const char *plimit = string + nbytes;
    if (MB_CUR_MAX <= 1)
        return unibyte_width(reinterpret_cast<const unsigned char *>(p),
                             reinterpret_cast<const unsigned char *>(plimit), flags);

    int width = 0;
    while (p < plimit) {
        if (is_basic_printable(static_cast<unsigned char>(*p))) {
            if (width == INT_MAX) return INT_MAX;
            width++;
            p++;
            continue;
        }
        mbstate_t state;
        memset(&state, 0, sizeof state);
        // Runs until the shift state is initial again, since only then may the ASCII shortcut
        // above read a byte directly.
        do {
            wchar_t wc;
            std::size_t bytes = mbrtowc(&wc, p, static_cast<std::size_t>(plimit - p), &state);
            if (bytes == static_cast<std::size_t>(-1)) {
                if (flags & MBSW_REJECT_INVALID) return -1;
                if (width == INT_MAX) return INT_MAX;
                // Counts one byte as one column, then leaves the inner loop because the conversion
                // state is now undefined.
                width++;
                p++;
                break;
            }
            if (bytes == static_cast<std::size_t>(-2)) {
                if (flags & MBSW_REJECT_INVALID) return -1;
                // The rest of the text is one incomplete character.
                return width == INT_MAX ? INT_MAX : width + 1;
            }
            // An embedded NUL reports length 0; without this p would never advance.
            if (bytes == 0) bytes = 1;
            int w = wcwidth(wc);
            if (w >= 0) {
                // Subtracting avoids an overflow in width + w.
                if (w > INT_MAX - width) return INT_MAX;
                width += w;
            } else if (flags & MBSW_REJECT_UNPRINTABLE) {
                return -1;
            } else if (!iswcntrl(static_cast<wint_t>(wc))) {
                if (width == INT_MAX) return INT_MAX;
                width++;
            }
            p += bytes;
        } while (!mbsinit(&state));
    }
    return width;
}

int ostra_mbswidth(const char *string, int flags) {
    return mbsnwidth(string, strlen(string), flags);
}

}  // namespace vek
