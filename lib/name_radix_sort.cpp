#include "name_radix_sort.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "worker_pool.h"
#include "xalloc_die.h"

namespace vek {

namespace {

// So few names are sorted by comparison alone, with nothing to set up
// (most directories hold so few).
constexpr std::size_t few_names = 64;
// Buckets of fewer names are sorted by comparison.
constexpr std::size_t small_bucket = 12;

using Rank = name_rank;

unsigned char byte_at(const char *name, std::size_t depth) {
    return static_cast<unsigned char>(name[depth]);
}

// A before B: their bytes from DEPTH on (the ones before are equal), then
// their ranks.  UP chooses which rank goes first.
bool before(const char *a, const char *b, std::size_t depth, Rank rank, bool up) {
    const int diff = strcmp(a + depth, b + depth);
    if (diff != 0) return diff < 0;
    return up ? rank(a) < rank(b) : rank(a) > rank(b);
}

void insertion_sort(const char **v, std::size_t n, std::size_t depth, Rank rank, bool up) {
    for (std::size_t i = 1; i < n; i++) {
        const char *x = v[i];
        std::size_t j = i;
        for (; j > 0 && before(x, v[j - 1], depth, rank, up); j--)
            v[j] = v[j - 1];
        v[j] = x;
    }
}

// Equal names, in the order of their ranks.
void sort_equal(const char **v, std::size_t n, Rank rank, bool up) {
    std::sort(v, v + n, [rank, up](const char *a, const char *b) {
        return up ? rank(a) < rank(b) : rank(a) > rank(b);
    });
}

struct Bucket {
    const char **v;
    std::size_t n;
    std::size_t depth;
};

// The counts of one distribution, on the heap: the sort runs on threads
// with small stacks.
struct Counts {
    std::size_t size[256];
    std::size_t next[256];
    std::size_t end[256];
    // The least and greatest byte met: the buckets outside are empty.
    std::size_t low, high;
    // Each name's byte at the depth, moved with it: the names lie scattered
    // in memory, and are read once, in order.
    std::vector<unsigned char> keys;
};

// How many names ahead the counting reads are fetched.
constexpr std::size_t prefetch_distance = 16;

// Distributes the N names at V, equal in their first DEPTH bytes, by their
// byte at DEPTH, in place; C.size receives the size of each bucket.
void distribute(const char **v, std::size_t n, std::size_t depth, Counts &c) {
    std::fill(std::begin(c.size), std::end(c.size), std::size_t{0});
    unsigned char low = 255;
    unsigned char high = 0;
    if (c.keys.size() < n) c.keys.resize(n);
    unsigned char *const keys = c.keys.data();
    for (std::size_t i = 0; i < n; i++) {
        if (i + prefetch_distance < n) __builtin_prefetch(v[i + prefetch_distance] + depth);
        const unsigned char k = byte_at(v[i], depth);
        keys[i] = k;
        c.size[k]++;
        low = std::min(low, k);
        high = std::max(high, k);
    }
    c.low = low;
    c.high = high;
    std::size_t at = 0;
    for (std::size_t b = low; b <= high; b++) {
        c.next[b] = at;
        at += c.size[b];
        c.end[b] = at;
    }
    // Each name is swapped straight into its bucket.
    for (std::size_t b = low; b <= high; b++) {
        while (c.next[b] < c.end[b]) {
            const char *x = v[c.next[b]];
            unsigned char k = keys[c.next[b]];
            while (k != b) {
                const std::size_t to = c.next[k]++;
                std::swap(x, v[to]);
                std::swap(k, keys[to]);
            }
            keys[c.next[b]] = k;
            v[c.next[b]++] = x;
        }
    }
}

// Sorts BUCKET, keeping the buckets still to do on a stack of its own: the
// depth follows the length of the names, which nothing bounds.
void sort_bucket(Bucket bucket, Rank rank, bool up) {
    std::vector<Bucket> todo{bucket};
    const auto counts = std::make_unique<Counts>();
    while (!todo.empty()) {
        const Bucket b = todo.back();
        todo.pop_back();
        if (b.n <= small_bucket) {
            insertion_sort(b.v, b.n, b.depth, rank, up);
            continue;
        }
        distribute(b.v, b.n, b.depth, *counts);
        const std::size_t *size = counts->size;
        // The names that end here are equal.
        if (size[0] > 1) sort_equal(b.v, size[0], rank, up);
        std::size_t at = size[0];
        for (std::size_t c = std::max<std::size_t>(counts->low, 1); c <= counts->high; c++) {
            if (size[c] > 1) todo.push_back({b.v + at, size[c], b.depth + 1});
            at += size[c];
        }
    }
}

}  // namespace

void radix_sort_names(const char **names, std::size_t n, name_rank rank, bool reverse,
                      Worker_pool *pool) {
    // Reversed: sorted up with the ranks of equal names down, then turned
    // round, which brings those ranks up again.
    const bool up = !reverse;
    if (n < 2) return;
    if (n <= few_names) {
        // The ranks make the order total, so that any sort gives it.
        std::sort(names, names + n,
                  [rank, up](const char *a, const char *b) { return before(a, b, 0, rank, up); });
    } else if (!pool || pool->size() < 2) {
        sort_bucket({names, n, 0}, rank, up);
    } else {
        const auto counts = std::make_unique<Counts>();
        distribute(names, n, 0, *counts);
        const std::size_t *size = counts->size;
        const std::size_t *end = counts->end;
        // The empty name only comes from the command line; its bucket is
        // sorted with the rest.
        const Worker_pool::Outcome outcome = pool->run(256, [&](std::size_t c) {
            if (size[c] > 1)
                sort_bucket({names + end[c] - size[c], size[c], c == 0 ? 0 : std::size_t{1}}, rank,
                            up);
        });
        if (!outcome.ok()) xalloc_die();
    }
    if (reverse) std::reverse(names, names + n);
}

}  // namespace vek
