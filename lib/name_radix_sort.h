// A stable sort of names into byte order (strcmp's), by their bytes from
// the first on: in place, with no scratch space beyond a few counts, and
// on the threads of a pool when there are many names.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vek {

class Worker_pool;

// The rank of a name among equal names: distinct for the names of one sort.
using name_rank = std::uint32_t (*)(const char *);

// Sorts the N names at NAMES into byte order, or its reverse for REVERSE;
// names that are equal come in the order of their RANK, lowest first, in
// both.  With POOL (null for none), the buckets are shared out.  The
// result is a stable merge sort's of the names given in the order of their
// rank.
void radix_sort_names(const char **names, std::size_t n, name_rank rank, bool reverse,
                      Worker_pool *pool);

}  // namespace vek
