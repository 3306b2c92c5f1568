// The text formats but the long one: one per line, columns down or across,
// and comma-separated, each writing every entry of the sorted table, which
// is not empty.
#pragma once
#include <cstddef>
#include <vector>

namespace vek {

struct Column_widths;
struct Listing;
struct Tree_line;
struct fileinfo;

// The width of each entry with its frills, measured once per listing for
// the layout and for the printing that follows, and the widths of the
// chosen layout's columns; both are reused for every listing.
struct Column_scratch {
    std::vector<std::size_t> entry_lengths;
    std::vector<std::size_t> col_arr;
};

void print_one_per_line(const Listing &l);
void print_many_per_line(Listing &l);
void print_horizontal(Listing &l);
void print_with_commas(const Listing &l);
// One entry and its line end, as the one-per-line format writes it.
void print_entry_line(const Listing &l, const fileinfo *f);

// One line of a tree: the entry's leading columns, lined up by WIDTHS,
// its branches, its name and indicator, and the line end.
void print_tree_entry_line(const Tree_line &line, const Column_widths &widths);

// Writes blanks (tabs where they fit) from column FROM to column TO.
void indent(std::size_t from, std::size_t to);

}  // namespace vek
