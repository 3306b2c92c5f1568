// The display order of the entry table: a vector of pointers into it.
#pragma once
#include <cstddef>

namespace vek {

struct fileinfo;

// The first cwd_n_used slots are the entries in display order; the slots
// after them are scratch space for the merge sort.
extern fileinfo **sorted_file;

// Orders the table into sorted_file; also needed when no order is asked for,
// because it builds the vector.
void sort_files();

}  // namespace vek
