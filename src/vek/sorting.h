// The display orders: the comparison functions chosen by the sort settings,
// and the stable sort of a vector of entry pointers with them.
#pragma once
#include <cstddef>

namespace vek {

struct Entry_table;
struct fileinfo;

// Orders the entries of TABLE into its sorted_file, as the settings say;
// also needed when no order is asked for, because it builds the vector.
void sort_files(Entry_table &table);

// Whether the settings' order is byte order of the names alone (the
// first call, which tests the collation, on the main thread).
bool sorts_by_name_bytes();

// The slots of scratch space sort_entries needs behind N pointers: N / 2
// at most.
std::size_t sort_scratch_slots(std::size_t n);

// Sorts the N pointers at V, which point to the N entries of one array in
// its order (V[i] to the i-th), by the settings' order; the
// sort_scratch_slots(N) slots after them are scratch space.  Equal entries
// keep their order.
void sort_entries(fileinfo **v, std::size_t n);

}  // namespace vek
