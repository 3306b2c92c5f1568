// Allocation routines that never return null for a real request: a failure,
// or an element count whose byte size would overflow, ends the program
// through xalloc_die.  Memory is released with free().
#pragma once
#include <cstddef>

namespace vek {

void *xmalloc(std::size_t n);
void *xnmalloc(std::size_t n, std::size_t s);
char *xcharalloc(std::size_t n);
void *xzalloc(std::size_t s);
void *xcalloc(std::size_t n, std::size_t s);
// With n == 0 and p not null: frees p and returns null.
void *xrealloc(void *p, std::size_t n);
void *xnrealloc(void *p, std::size_t n, std::size_t s);
// Grows *pn by about half (or to about 64 bytes from nothing) and reallocates.
void *x2nrealloc(void *p, std::size_t *pn, std::size_t s);
void *x2realloc(void *p, std::size_t *pn);
void *xmemdup(const void *p, std::size_t s);
char *xstrdup(const char *text);

// Typed forms for C++ callers.
template <typename T>
T *xnmalloc_of(std::size_t n) {
    return static_cast<T *>(xnmalloc(n, sizeof(T)));
}
template <typename T>
T *xnrealloc_of(T *p, std::size_t n) {
    return static_cast<T *>(xnrealloc(p, n, sizeof(T)));
}

}  // namespace vek
