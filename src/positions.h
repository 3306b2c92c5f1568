// The position record for an editor: the byte offset of everything the
// listing writes, and the start and end offsets of names and headings.
#pragma once
#include <cstddef>
#include <vector>

#include "output.h"

namespace vek {

// Bytes the listing has written to standard output so far.
extern std::size_t nimbe_pos;

// Write to standard output and count the bytes in nimbe_pos.
inline void put_counted(const char *p, std::size_t n) {
    put_bytes(p, n);
    nimbe_pos += n;
}
inline void put_counted(char c) {
    put_char(c);
    nimbe_pos++;
}
// With the position record on, the two spaces that start every heading,
// "total" line and long line.
void put_nimbe_margin();

using nimbe_stack = std::vector<std::size_t>;
extern nimbe_stack nimbe_obstack;     // names in long-format lines
extern nimbe_stack subnimbe_obstack;  // names in directory headings

// Records the current offset on STACK when the position record is on.
void nimbe_push(nimbe_stack &stack);
// Writes the record's trailer lines.
void print_nimbe_trailer();

}  // namespace vek
