#include "sorting.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entries.h"
#include "filevercmp.h"
#include "hard_locale.h"
#include "mpsort.h"
#include "settings.h"
#include "tuning.h"
#include "workers.h"
#include "xalloc_die.h"

namespace vek {

namespace {

// Set by xstrcoll when the collation reports an error; the sort in progress
// then finishes with meaningless results and is redone in byte order.  The
// comparison may run on several threads at once.
std::atomic<bool> failed_strcoll;

int xstrcoll(const char *a, const char *b) {
    errno = 0;
    int diff = strcoll(a, b);
    if (errno != 0) failed_strcoll.store(true, std::memory_order_relaxed);
    return diff;
}

using name_cmp = int (*)(const char *, const char *);
using entry_cmp = int (*)(const fileinfo *, const fileinfo *);

template <name_cmp cmp>
int cmp_name(const fileinfo *a, const fileinfo *b) {
    return cmp(a->name, b->name);
}

template <name_cmp cmp>
int cmp_extension(const fileinfo *a, const fileinfo *b) {
    const char *base1 = strrchr(a->name, '.');
    const char *base2 = strrchr(b->name, '.');
    int diff = cmp(base1 ? base1 : "", base2 ? base2 : "");
    return diff ? diff : cmp(a->name, b->name);
}

template <name_cmp cmp>
int cmp_size(const fileinfo *a, const fileinfo *b) {
    if (b->stat->st_size < a->stat->st_size) return -1;
    if (b->stat->st_size > a->stat->st_size) return 1;
    return cmp(a->name, b->name);
}

// By the time stamp the settings chose, newest first.
template <name_cmp cmp>
int cmp_time(const fileinfo *a, const fileinfo *b) {
    const struct timespec ta = a->stat->stamp();
    const struct timespec tb = b->stat->stamp();
    if (tb.tv_sec < ta.tv_sec) return -1;
    if (tb.tv_sec > ta.tv_sec) return 1;
    int diff = static_cast<int>(tb.tv_nsec - ta.tv_nsec);
    return diff ? diff : cmp(a->name, b->name);
}

// The version keys of the entries being sorted, by their index in the
// table; set only while a version sort runs.
const filevercmp_key *version_keys;

int cmp_version_names(const char *a, const char *b) {
    return filevercmp_prepared(a, version_keys[entry_index_of_name(a)], b,
                               version_keys[entry_index_of_name(b)]);
}

int cmp_version(const fileinfo *a, const fileinfo *b) {
    return cmp_version_names(a->name, b->name);
}

// The four orders made from one key: plain, reversed, directories first,
// and reversed with directories still first.
template <entry_cmp key>
int forward(const void *a, const void *b) {
    return key(static_cast<const fileinfo *>(a), static_cast<const fileinfo *>(b));
}
template <entry_cmp key>
int reversed(const void *a, const void *b) {
    return key(static_cast<const fileinfo *>(b), static_cast<const fileinfo *>(a));
}
template <entry_cmp key, bool reverse>
int dirs_first(const void *a, const void *b) {
    const bool a_is_dir = is_directory(static_cast<const fileinfo *>(a));
    const bool b_is_dir = is_directory(static_cast<const fileinfo *>(b));
    if (a_is_dir && !b_is_dir) return -1;
    if (b_is_dir && !a_is_dir) return 1;
    return reverse ? reversed<key>(a, b) : forward<key>(a, b);
}

// One row of the table: [reverse][directories_first].
struct order_row {
    comparison_function cell[2][2];
};
template <entry_cmp key>
constexpr order_row orders() {
    return {{{forward<key>, dirs_first<key, false>}, {reversed<key>, dirs_first<key, true>}}};
}
constexpr order_row no_orders = {{{nullptr, nullptr}, {nullptr, nullptr}}};

constexpr int n_keys = static_cast<int>(Sort_type::sort_numtypes);

// Indexed [sort type][use_strcmp][reverse][directories_first]. Row 2, for
// instance, holds xstrcoll_size, xstrcoll_df_size, rev_xstrcoll_size,
// rev_xstrcoll_df_size and their strcmp_ counterparts.
constexpr order_row sort_functions[n_keys][2] = {
    {orders<cmp_name<xstrcoll>>(), orders<cmp_name<strcmp>>()},
    {orders<cmp_extension<xstrcoll>>(), orders<cmp_extension<strcmp>>()},
    {orders<cmp_size<xstrcoll>>(), orders<cmp_size<strcmp>>()},
    {orders<cmp_version>(), no_orders},  // version order never collates
    {orders<cmp_time<xstrcoll>>(), orders<cmp_time<strcmp>>()},
};

// The orders by name alone compare the names themselves, which the sort
// then reads from one place instead of through each entry: forward and
// reversed, indexed [sort type][use_strcmp][reverse].
template <name_cmp cmp>
int names_forward(const void *a, const void *b) {
    return cmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
template <name_cmp cmp>
int names_reversed(const void *a, const void *b) {
    return cmp(static_cast<const char *>(b), static_cast<const char *>(a));
}
struct name_order_row {
    comparison_function cell[2];
};
constexpr name_order_row no_name_orders = {{nullptr, nullptr}};
constexpr name_order_row name_sort_functions[n_keys][2] = {
    {{{names_forward<xstrcoll>, names_reversed<xstrcoll>}},
     {{names_forward<strcmp>, names_reversed<strcmp>}}},
    {no_name_orders, no_name_orders},
    {no_name_orders, no_name_orders},
    {{{names_forward<cmp_version_names>, names_reversed<cmp_version_names>}}, no_name_orders},
    {no_name_orders, no_name_orders},
};

// The merge sort over the pointers at V, taken as untyped slots.
const void **slots_of(fileinfo **v) {
    return const_cast<const void **>(reinterpret_cast<void **>(v));
}

// The sort of big tables runs on the worker threads.
void sort_any(const void **slots, std::size_t n, comparison_function cmp) {
    if (n >= tuning::parallel_sort_threshold && workers().size() > 1)
        mpsort_parallel(slots, n, cmp, workers());
    else
        mpsort(slots, n, cmp);
}

void sort_pointers(fileinfo **v, std::size_t n, comparison_function cmp) {
    sort_any(slots_of(v), n, cmp);
}

// Derives the version key of each of the N entries at BASE into KEYS; for a
// table big enough to be sorted on the worker threads, on those threads too,
// each task taking one stretch of the table.
void prepare_version_keys(const fileinfo *base, std::size_t n, filevercmp_key *keys) {
    const auto prepare = [base, keys](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; i++)
            keys[i] = filevercmp_prepare(base[i].name);
    };
    if (n < tuning::parallel_sort_threshold || workers().size() < 2) {
        prepare(0, n);
        return;
    }
    // A few stretches a thread, so that a slow one holds up little.
    const std::size_t stretches = std::min<std::size_t>(4 * workers().size(), n);
    const Worker_pool::Outcome outcome = workers().run(
        stretches, [&](std::size_t i) { prepare(n * i / stretches, n * (i + 1) / stretches); });
    if (!outcome.ok()) xalloc_die();
}

// Sorts the names of the N entries at BASE into the slots of V, then turns
// each name back into its entry.
void sort_by_names(fileinfo **v, fileinfo *base, std::size_t n, comparison_function cmp) {
    const void **slots = slots_of(v);
    for (std::size_t i = 0; i < n; i++)
        slots[i] = base[i].name;
    sort_any(slots, n, cmp);
    for (std::size_t i = 0; i < n; i++)
        slots[i] = &base[entry_index_of_name(static_cast<const char *>(slots[i]))];
}

}  // namespace

void sort_entries(fileinfo **v, std::size_t n) {
    const Settings &s = settings;
    if (s.sort_type == Sort_type::sort_none || n < 2) return;

    const auto &row = sort_functions[static_cast<int>(s.sort_type)];
    // Where collation is byte order, strcmp gives strcoll's order without
    // its cost (version order has no such column and never collates).
    static const bool bytewise = collation_is_bytewise();
    const bool use_strcmp = bytewise && row[1].cell[0][0];

    fileinfo *const base = v[0];
    // The version comparison's keys, derived once for each entry.
    std::vector<filevercmp_key> keys;
    if (s.sort_type == Sort_type::sort_version) {
        keys.resize(n);
        prepare_version_keys(base, n, keys.data());
        version_keys = keys.data();
    }
    // The keys go with this sort.
    struct Forget_keys {
        ~Forget_keys() { version_keys = nullptr; }
    } forget_keys;

    const auto &by_name = name_sort_functions[static_cast<int>(s.sort_type)];
    const bool names_alone = !s.directories_first && by_name[use_strcmp].cell[0];
    failed_strcoll.store(false, std::memory_order_relaxed);
    if (names_alone)
        sort_by_names(v, base, n, by_name[use_strcmp].cell[s.sort_reverse]);
    else
        sort_pointers(v, n, row[use_strcmp].cell[s.sort_reverse][s.directories_first]);
    if (failed_strcoll.load(std::memory_order_relaxed)) {
        if (s.sort_type == Sort_type::sort_version) abort();
        // Again from the table's order, in byte order.
        for (std::size_t i = 0; i < n; i++)
            v[i] = &base[i];
        if (names_alone)
            sort_by_names(v, base, n, by_name[1].cell[s.sort_reverse]);
        else
            sort_pointers(v, n, row[1].cell[s.sort_reverse][s.directories_first]);
    }
}

}  // namespace vek
