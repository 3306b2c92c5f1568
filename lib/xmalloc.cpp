/*
 * Wraps the C allocator so that callers need no null check after a nonzero request. xnmalloc and
 * xnrealloc test the product before passing it to the plain forms. The growing forms also update
 * the caller's element count.
 */
#include "xmalloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xalloc_die.h"

namespace vek {

namespace {

bool product_overflows(std::size_t n, std::size_t s) {
    // Dividing keeps the test itself from wrapping, and a zero size must be ruled out first.
    return s != 0 && SIZE_MAX / s < n;
}

}  // namespace

void *xmalloc(std::size_t n) {
    void *p = malloc(n);
    if (!p && n != 0) xalloc_die();
    return p;
}

void *xnmalloc(std::size_t n, std::size_t s) {
    if (product_overflows(n, s)) xalloc_die();
    return xmalloc(n * s);
}

char *xcharalloc(std::size_t n) {
    return static_cast<char *>(xmalloc(n));
}

void *xzalloc(std::size_t s) {
    return memset(xmalloc(s), 0, s);
}

void *xcalloc(std::size_t n, std::size_t s) {
    void *p = calloc(n, s);
    if (!p) xalloc_die();
    return p;
}

void *xrealloc(void *p, std::size_t n) {
    if (n == 0 && p) {
        free(p);
        return nullptr;
    }
    void *r = realloc(p, n);
    if (!r && n != 0) xalloc_die();
    return r;
}

void *xnrealloc(void *p, std::size_t n, std::size_t s) {
    if (product_overflows(n, s)) xalloc_die();
    return xrealloc(p, n * s);
}

void *x2nrealloc(void *p, std::size_t *pn, std::size_t s) {
    std::size_t n = *pn;
    if (!p) {
        if (n == 0) {
            n = 64 / s;
            // Elements larger than 64 bytes give 0 above, so start with one.
            n += !n;
        }
    } else {
        if ((SIZE_MAX / 3 * 2) / s <= n) xalloc_die();
        // Rounding up lets a count of 1 grow to 2; 10 becomes 15.
        n += (n + 1) / 2;
    }
    *pn = n;
    return xnrealloc(p, n, s);
}

void *x2realloc(void *p, std::size_t *pn) {
    return x2nrealloc(p, pn, 1);
}

void *xmemdup(const void *p, std::size_t s) {
    return memcpy(xmalloc(s), p, s);
}

char *xstrdup(const char *text) {
    // The extra byte carries the terminator across.
    return static_cast<char *>(xmemdup(text, strlen(text) + 1));
}

}  // namespace vek
