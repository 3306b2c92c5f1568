// Writing to standard output: one buffered stream, unlocked writes, no
// per-write error checks (a lost write is reported once, at exit).
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vek {

// Gives standard output a large buffer when it is not a terminal.
void init_output();

inline void put_bytes(const char *p, std::size_t n) {
    fwrite_unlocked(p, 1, n, stdout);
}
inline void put_char(char c) {
    putchar_unlocked(c);
}
inline void put_str(const char *s) {
    put_bytes(s, strlen(s));
}

}  // namespace vek
