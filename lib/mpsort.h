// Stable merge sort of an array of untyped pointers.  It allocates nothing:
// the n/2 pointer slots directly behind the n being sorted serve as scratch.
// Only pointers move, every comparison consumes one element, and no index
// depends on what the comparison returns, so the sort ends and stays within
// those n + n/2 slots even when the comparison function is inconsistent.
#pragma once
#include <cstddef>

namespace vek {

// Negative when the first argument goes before the second, positive when
// after, 0 when they are equal.
using comparison_function = int (*)(const void *, const void *);

// Sorts BASE[0..N-1]; BASE[N..N+N/2-1] must be writable and are clobbered.
// Equal elements keep their input order.
void mpsort(const void **base, std::size_t n, comparison_function cmp);

class Worker_pool;

// mpsort's result, sorted on the threads of POOL: runs sorted at once, then
// merged in pairs.  For a comparison that is a strict weak order (which a
// stable sort's result depends on alone) the order is exactly mpsort's;
// CMP is called from several threads at once.  BASE needs no scratch slots:
// N more pointers are allocated for the merges.
void mpsort_parallel(const void **base, std::size_t n, comparison_function cmp, Worker_pool &pool);

// The same for an array of pointers to T, which CMP receives as untyped
// pointers.
template <typename T>
void mpsort(T **base, std::size_t n, comparison_function cmp) {
    mpsort(const_cast<const void **>(reinterpret_cast<void **>(base)), n, cmp);
}
template <typename T>
void mpsort_parallel(T **base, std::size_t n, comparison_function cmp, Worker_pool &pool) {
    mpsort_parallel(const_cast<const void **>(reinterpret_cast<void **>(base)), n, cmp, pool);
}

}  // namespace vek
