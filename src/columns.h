// Writing the entry table in the current format: one per line, columns
// down or across, comma-separated, or long lines.
#pragma once
#include <cstddef>

namespace vek {

struct Entry_table;

// Writes every entry of the sorted table; the table is not empty.
void print_current_files(const Entry_table &t);

// Writes blanks (tabs where they fit) from column FROM to column TO.
void indent(std::size_t from, std::size_t to);

}  // namespace vek
