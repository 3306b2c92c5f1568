// Writing the entry table in the current format: one per line, columns
// down or across, comma-separated, or long lines.
#pragma once
#include <cstddef>

namespace vek {

struct Column_widths;
struct Entry_table;
struct fileinfo;

// Writes every entry of the sorted table; the table is not empty.
void print_current_files(const Entry_table &t);
// One entry and a newline, as the one-per-line format writes it.
void print_entry_line(const Column_widths &w, const fileinfo *f);

// Writes blanks (tabs where they fit) from column FROM to column TO.
void indent(std::size_t from, std::size_t to);

}  // namespace vek
