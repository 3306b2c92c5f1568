// Writing the entry table in the current format: one per line, columns
// down or across, comma-separated, or long lines.
#pragma once
#include <cstddef>
#include <vector>

namespace vek {

struct Column_widths;
struct Listing;
struct fileinfo;

// The width of each entry with its frills, measured once per listing for
// the layout and for the printing that follows, and the widths of the
// chosen layout's columns; both are reused for every listing.
struct Column_scratch {
    std::vector<std::size_t> entry_lengths;
    std::vector<std::size_t> col_arr;
};

// Writes every entry of the sorted table; the table is not empty.
void print_current_files(Listing &l);
// One entry and a newline, as the one-per-line format writes it.
void print_entry_line(const Column_widths &w, const fileinfo *f);

// Writes blanks (tabs where they fit) from column FROM to column TO.
void indent(std::size_t from, std::size_t to);

}  // namespace vek
