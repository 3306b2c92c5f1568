// The position record for an editor: the byte offset of everything the
// listing writes, and the start and end offsets of names and headings.
#pragma once
#include <cstddef>
#include <vector>

namespace vek {

// Bytes the listing has written to standard output so far.
extern std::size_t nimbe_pos;

using nimbe_stack = std::vector<std::size_t>;
extern nimbe_stack nimbe_obstack;     // names in long-format lines
extern nimbe_stack subnimbe_obstack;  // names in directory headings

// Records the current offset on STACK when the position record is on.
void nimbe_push(nimbe_stack &stack);
// Writes the record's trailer lines.
void print_nimbe_trailer();

}  // namespace vek
