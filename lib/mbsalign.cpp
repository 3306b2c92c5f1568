#include "mbsalign.h"

#include <wchar.h>
#include <wctype.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vek {

namespace {

constexpr std::size_t FAILED = static_cast<std::size_t>(-1);
constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

// Replaces unprintable characters by U+FFFD; true if any was replaced.
bool wc_ensure_printable(wchar_t *wchars) {
    bool replaced = false;
    for (wchar_t *wc = wchars; *wc; wc++) {
        if (!iswprint(static_cast<wint_t>(*wc))) {
            *wc = REPLACEMENT_CHARACTER;
            replaced = true;
        }
    }
    return replaced;
}

// Cuts WC before the first character that would take it past WIDTH columns;
// returns the columns kept.
std::size_t wc_truncate(wchar_t *wc, std::size_t width) {
    std::size_t cells = 0;
    for (; *wc; wc++) {
        int w = wcwidth(*wc);
        if (w == -1) {
            *wc = REPLACEMENT_CHARACTER;
            w = 1;
        }
        if (cells + static_cast<std::size_t>(w) > width) break;
        cells += static_cast<std::size_t>(w);
    }
    *wc = L'\0';
    return cells;
}

// Writes N_SPACES spaces but never at or past END, then a NUL there or
// earlier; returns the position of the NUL.
char *mbs_align_pad(char *dest, const char *dest_end, std::size_t n_spaces) {
    while (n_spaces-- && dest < dest_end)
        *dest++ = ' ';
    *dest = '\0';
    return dest;
}

// The text to write and its measure; WIDE and REBUILT are owned copies.
struct Fit {
    const char *text;
    std::size_t n_cols;
    std::size_t n_used_bytes;
    wchar_t *wide;
    char *rebuilt;
};

// Measures FIT->text as multibyte text and, when it holds unprintable
// characters or is wider than WIDTH, rebuilds it cut to WIDTH columns.
// On a failure, false; with MBA_UNIBYTE_FALLBACK, true with the text left
// for single-byte treatment.
bool fit_multibyte(std::size_t width, int flags, Fit *fit) {
    const bool fallback = flags & MBA_UNIBYTE_FALLBACK;
    std::size_t n_chars = mbstowcs(nullptr, fit->text, 0);
    if (n_chars == FAILED) return fallback;
    n_chars++;
    if (n_chars <= SIZE_MAX / sizeof(wchar_t))
        fit->wide = static_cast<wchar_t *>(std::malloc(n_chars * sizeof(wchar_t)));
    if (!fit->wide) return fallback;
    if (mbstowcs(fit->wide, fit->text, n_chars) == 0) return true;
    fit->wide[n_chars - 1] = L'\0';

    bool replaced = wc_ensure_printable(fit->wide);
    fit->n_cols = static_cast<std::size_t>(wcswidth(fit->wide, SIZE_MAX));
    if (!replaced && fit->n_cols <= width) return true;

    // The byte size is measured after the cut, since U+FFFD may take more
    // bytes than what it replaced, or have no encoding in this locale.
    std::size_t cut_cols = wc_truncate(fit->wide, width);
    std::size_t n_bytes = wcstombs(nullptr, fit->wide, 0);
    if (n_bytes == FAILED) {
        fit->n_cols = fit->n_used_bytes;
        return fallback;
    }
    if (n_bytes < SIZE_MAX) fit->rebuilt = static_cast<char *>(std::malloc(n_bytes + 1));
    if (!fit->rebuilt) return fallback;
    fit->n_used_bytes = wcstombs(fit->rebuilt, fit->wide, n_bytes + 1);
    fit->n_cols = cut_cols;
    fit->text = fit->rebuilt;
    return true;
}

}  // namespace

std::size_t mbsalign(const char *src, char *dest, std::size_t dest_size, std::size_t *width,
                     mbs_align_t align, int flags) {
    const std::size_t len = strlen(src);
    Fit fit = {src, len, len, nullptr, nullptr};
    bool ok = (flags & MBA_UNIBYTE_ONLY) || MB_CUR_MAX <= 1 || fit_multibyte(*width, flags, &fit);
    if (!ok) {
        std::free(fit.wide);
        std::free(fit.rebuilt);
        return FAILED;
    }
    std::size_t n_cols = fit.n_cols;
    std::size_t n_used_bytes = fit.n_used_bytes;
    if (n_cols > *width) {
        n_cols = *width;
        // Columns may outnumber bytes after a fallback; never read past the text.
        if (n_used_bytes > n_cols) n_used_bytes = n_cols;
    }
    std::size_t n_spaces = *width > n_cols ? *width - n_cols : 0;
    *width = n_cols;

    std::size_t start_spaces;
    std::size_t end_spaces;
    switch (align) {
        case MBS_ALIGN_LEFT:
            start_spaces = 0;
            end_spaces = n_spaces;
            break;
        case MBS_ALIGN_RIGHT:
            start_spaces = n_spaces;
            end_spaces = 0;
            break;
        default:
            start_spaces = n_spaces / 2 + n_spaces % 2;
            end_spaces = n_spaces / 2;
            break;
    }
    if (flags & MBA_NO_LEFT_PAD) start_spaces = 0;
    if (flags & MBA_NO_RIGHT_PAD) end_spaces = 0;

    if (dest_size != 0) {
        char *dest_end = dest + dest_size - 1;
        dest = mbs_align_pad(dest, dest_end, start_spaces);
        std::size_t room = static_cast<std::size_t>(dest_end - dest);
        std::size_t n = n_used_bytes < room ? n_used_bytes : room;
        memcpy(dest, fit.text, n);
        mbs_align_pad(dest + n, dest_end, end_spaces);
    }
    std::free(fit.wide);
    std::free(fit.rebuilt);
    return n_used_bytes + start_spaces + end_spaces;
}

char *ambsalign(const char *src, std::size_t *width, mbs_align_t align, int flags) {
    const std::size_t orig_width = *width;
    std::size_t size = 0;
    std::size_t req = orig_width;
    char *buf = nullptr;
    do {
        if (req == SIZE_MAX) break;
        size = req + 1;
        char *nbuf = static_cast<char *>(std::realloc(buf, size));
        if (!nbuf) break;
        buf = nbuf;
        *width = orig_width;
        req = mbsalign(src, buf, size, width, align, flags);
        if (req < size) return buf;
    } while (req != FAILED);
    std::free(buf);
    return nullptr;
}

}  // namespace vek
