#include "mpsort.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "worker_pool.h"
#include "xalloc_die.h"

namespace vek {

namespace {

void mpsort_with_tmp(const void **base, std::size_t n, const void **tmp, comparison_function cmp);

// Sorts the N >= 2 pointers at BASE into TMP[0..N-1], leaving BASE in an
// unspecified order; TMP also serves as scratch before the final merge.
void mpsort_into_tmp(const void **base, std::size_t n, const void **tmp, comparison_function cmp) {
    const std::size_t n1 = n / 2;
    const std::size_t n2 = n - n1;
    const void **b1 = base;
    const void **b2 = base + n1;
    mpsort_with_tmp(b2, n2, tmp, cmp);
    mpsort_with_tmp(b1, n1, tmp, cmp);

    std::size_t i1 = 0;
    std::size_t i2 = 0;
    std::size_t out = 0;
    while (i1 < n1 && i2 < n2) {
        // Ties take the first half's element, which keeps the sort stable.
        if (cmp(b1[i1], b2[i2]) > 0)
            tmp[out++] = b2[i2++];
        else
            tmp[out++] = b1[i1++];
    }
    if (i1 < n1)
        memcpy(tmp + out, b1 + i1, (n1 - i1) * sizeof *tmp);
    else
        memcpy(tmp + out, b2 + i2, (n2 - i2) * sizeof *tmp);
}

// Sorts the N pointers at BASE in place with the N/2 slots at TMP as scratch.
void mpsort_with_tmp(const void **base, std::size_t n, const void **tmp, comparison_function cmp) {
    if (n <= 1) return;
    if (n == 2) {
        if (cmp(base[0], base[1]) > 0) {
            const void *t = base[0];
            base[0] = base[1];
            base[1] = t;
        }
        return;
    }

    const std::size_t n1 = n / 2;
    const std::size_t n2 = n - n1;
    mpsort_with_tmp(base + n1, n2, tmp, cmp);
    if (n1 < 2)
        tmp[0] = base[0];
    else
        mpsort_into_tmp(base, n1, tmp, cmp);

    // Merge from the front.  OUT never passes I2: it equals I1 + (I2 - N1)
    // with I1 <= N1, so no unread element of the second half is overwritten.
    std::size_t i1 = 0;
    std::size_t i2 = n1;
    std::size_t out = 0;
    while (i1 < n1 && i2 < n) {
        if (cmp(tmp[i1], base[i2]) > 0)
            base[out++] = base[i2++];
        else
            base[out++] = tmp[i1++];
    }
    // A leftover of the second half is already where it belongs.
    if (i1 < n1) memcpy(base + out, tmp + i1, (n1 - i1) * sizeof *base);
}

}  // namespace

void mpsort(const void **base, std::size_t n, comparison_function cmp) {
    mpsort_with_tmp(base, n, base + n, cmp);
}

namespace {

// How many of the first D elements of the stable merge of A (NA elements)
// and B (NB) come from A: ties take A's element first.
std::size_t co_rank(const void *const *a, std::size_t na, const void *const *b, std::size_t nb,
                    std::size_t d, comparison_function cmp) {
    std::size_t lo = d > nb ? d - nb : 0;
    std::size_t hi = d < na ? d : na;
    while (lo < hi) {
        const std::size_t i = lo + (hi - lo) / 2;
        // A[i] goes before B[d - i - 1]: more of A is taken.
        if (cmp(a[i], b[d - i - 1]) <= 0)
            lo = i + 1;
        else
            hi = i;
    }
    return lo;
}

// Merges the outputs D_LO to D_HI of the stable merge of A and B into OUT.
void merge_part(const void *const *a, std::size_t na, const void *const *b, std::size_t nb,
                std::size_t d_lo, std::size_t d_hi, const void **out, comparison_function cmp) {
    std::size_t i = co_rank(a, na, b, nb, d_lo, cmp);
    std::size_t j = d_lo - i;
    const std::size_t i_end = co_rank(a, na, b, nb, d_hi, cmp);
    const std::size_t j_end = d_hi - i_end;
    std::size_t o = d_lo;
    while (i < i_end && j < j_end) {
        if (cmp(a[i], b[j]) > 0)
            out[o++] = b[j++];
        else
            out[o++] = a[i++];
    }
    while (i < i_end)
        out[o++] = a[i++];
    while (j < j_end)
        out[o++] = b[j++];
}

// A job of the pool; running out of memory in it ends the process here.
void run_or_die(Worker_pool &pool, std::size_t n, const Worker_pool::Task &task) {
    if (!pool.run(n, task).ok()) xalloc_die();
}

}  // namespace

void mpsort_parallel(const void **base, std::size_t n, comparison_function cmp, Worker_pool &pool) {
    // A power of two of runs, no more than there are threads, each run
    // long enough to be worth a thread.
    constexpr std::size_t min_run = 256;
    std::size_t runs = 1;
    while (runs * 2 <= pool.size() && runs * 2 * min_run <= n)
        runs *= 2;
    if (runs == 1) {
        std::vector<const void *> scratch(n / 2);
        mpsort_with_tmp(base, n, scratch.data(), cmp);
        return;
    }
    std::vector<const void *> scratch(n);
    const auto bound = [n, runs](std::size_t i) { return n / runs * i + n % runs * i / runs; };
    run_or_die(pool, runs, [&](std::size_t i) {
        const std::size_t lo = bound(i);
        mpsort_with_tmp(base + lo, bound(i + 1) - lo, scratch.data() + lo, cmp);
    });
    // Each round merges pairs of runs from one buffer into the other, every
    // merge cut into parts that the threads make at once.
    const void **from = base;
    const void **to = scratch.data();
    for (std::size_t width = 1; width < runs; width *= 2) {
        const std::size_t merges = runs / (2 * width);
        const std::size_t parts = 2 * width;  // all threads busy in every round
        run_or_die(pool, merges * parts, [&](std::size_t task) {
            const std::size_t j = task / parts;
            const std::size_t part = task % parts;
            const std::size_t lo = bound(2 * width * j);
            const std::size_t mid = bound(2 * width * j + width);
            const std::size_t hi = bound(2 * width * (j + 1));
            const std::size_t total = hi - lo;
            merge_part(from + lo, mid - lo, from + mid, hi - mid, total * part / parts,
                       total * (part + 1) / parts, to + lo, cmp);
        });
        std::swap(from, to);
    }
    if (from != base) {
        const std::size_t chunk = (n + runs - 1) / runs;
        run_or_die(pool, runs, [&](std::size_t i) {
            const std::size_t lo = i * chunk;
            if (lo < n) memcpy(base + lo, from + lo, (std::min(n, lo + chunk) - lo) * sizeof *base);
        });
    }
}

}  // namespace vek
