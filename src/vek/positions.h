// The position record for an editor: the start and end offsets of names
// and headings in the listing text, as counted by the writer (nimbe_pos).
#pragma once
#include <cstddef>
#include <vector>

namespace vek {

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
