#include "sorting.h"

#include <errno.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry_table.h"
#include "filevercmp.h"
#include "hard_locale.h"
#include "mpsort.h"
#include "name_radix_sort.h"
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

// What the version order compares of an entry, derived once for each:
// the sort moves pointers to these, and the comparison reads nothing else.
struct Version_entry {
    const char *name;
    filevercmp_key key;
    bool is_dir;
};

template <bool reverse, bool dirs_first>
int cmp_version(const void *a, const void *b) {
    const auto *x = static_cast<const Version_entry *>(reverse ? b : a);
    const auto *y = static_cast<const Version_entry *>(reverse ? a : b);
    if (dirs_first && x->is_dir != y->is_dir) return (reverse ? x->is_dir : y->is_dir) ? 1 : -1;
    return filevercmp_prepared(x->name, x->key, y->name, y->key);
}

// Indexed [reverse][directories_first].
constexpr comparison_function version_orders[2][2] = {
    {cmp_version<false, false>, cmp_version<false, true>},
    {cmp_version<true, false>, cmp_version<true, true>}};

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
    {no_orders, no_orders},  // sorted by version_orders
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
    {no_name_orders, no_name_orders},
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

// Derives the version entry of each of the N entries at BASE into ITEMS;
// for a table big enough to be sorted on the worker threads, on those
// threads too, each task taking one stretch of the table.
void prepare_version_entries(const fileinfo *base, std::size_t n, Version_entry *items) {
    const auto prepare = [base, items](std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; i++)
            items[i] = {base[i].name, filevercmp_prepare(base[i].name), is_directory(&base[i])};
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

// Sorts the N entries at BASE into V in version order, REVERSE and with
// directories first as asked.
void sort_by_version(fileinfo **v, fileinfo *base, std::size_t n, bool reverse, bool dirs_first) {
    std::vector<Version_entry> items(n);
    prepare_version_entries(base, n, items.data());
    const void **slots = slots_of(v);
    for (std::size_t i = 0; i < n; i++)
        slots[i] = &items[i];
    sort_any(slots, n, version_orders[reverse][dirs_first]);
    for (std::size_t i = 0; i < n; i++)
        slots[i] = &base[entry_index_of_name(static_cast<const Version_entry *>(slots[i])->name)];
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

// Names sorted into byte order by their bytes: as the merge sort with strcmp
// orders them, equal names (of the command line) in the table's order.
std::uint32_t rank_of_name(const char *name) {
    return entry_index_of_name(name);
}

void sort_by_name_bytes(fileinfo **v, fileinfo *base, std::size_t n, bool reverse) {
    // Names strictly in order already, as the jobs that read directories in
    // advance put them, stay as they are: no two are equal.
    std::size_t ordered = 1;
    for (int c; ordered < n && (c = strcmp(base[ordered - 1].name, base[ordered].name)) != 0 &&
                (c < 0) != reverse;)
        ordered++;
    if (ordered >= n) return;
    // The names take the entries' slots for the sort, as in sort_by_names.
    const char **names = reinterpret_cast<const char **>(slots_of(v));
    for (std::size_t i = 0; i < n; i++)
        names[i] = base[i].name;
    const bool shared = n >= tuning::parallel_sort_threshold && workers().size() > 1;
    radix_sort_names(names, n, rank_of_name, reverse, shared ? &workers() : nullptr);
    for (std::size_t i = 0; i < n; i++)
        v[i] = &base[entry_index_of_name(names[i])];
}

}  // namespace

bool sorts_by_name_bytes() {
    const Settings &s = settings;
    static const bool bytewise = collation_is_bytewise();
    return bytewise && s.sort_type == Sort_type::sort_name && !s.directories_first;
}

std::size_t sort_scratch_slots(std::size_t n) {
    const bool shared = n >= tuning::parallel_sort_threshold && workers().size() > 1;
    return settings.sort_type == Sort_type::sort_none || sorts_by_name_bytes() || shared ? 0
                                                                                         : n / 2;
}

void sort_entries(fileinfo **v, std::size_t n) {
    const Settings &s = settings;
    if (s.sort_type == Sort_type::sort_none || n < 2) return;

    const auto &row = sort_functions[static_cast<int>(s.sort_type)];
    // Where collation is byte order, strcmp gives strcoll's order without
    // its cost (version order has no such column and never collates).
    static const bool bytewise = collation_is_bytewise();
    const bool use_strcmp = bytewise && row[1].cell[0][0];

    fileinfo *const base = v[0];
    if (sorts_by_name_bytes()) {
        sort_by_name_bytes(v, base, n, s.sort_reverse);
        return;
    }
    // Version order never collates.
    if (s.sort_type == Sort_type::sort_version) {
        sort_by_version(v, base, n, s.sort_reverse, s.directories_first);
        return;
    }

    const auto &by_name = name_sort_functions[static_cast<int>(s.sort_type)];
    const bool names_alone = !s.directories_first && by_name[use_strcmp].cell[0];
    failed_strcoll.store(false, std::memory_order_relaxed);
    if (names_alone)
        sort_by_names(v, base, n, by_name[use_strcmp].cell[s.sort_reverse]);
    else
        sort_pointers(v, n, row[use_strcmp].cell[s.sort_reverse][s.directories_first]);
    if (failed_strcoll.load(std::memory_order_relaxed)) {
        // Again from the table's order, in byte order.
        for (std::size_t i = 0; i < n; i++)
            v[i] = &base[i];
        if (names_alone)
            sort_by_names(v, base, n, by_name[1].cell[s.sort_reverse]);
        else
            sort_pointers(v, n, row[1].cell[s.sort_reverse][s.directories_first]);
    }
}

void sort_files(Entry_table &table) {
    const std::size_t n = table.cwd_file.size();
    // The sort may need scratch space behind the n entries.
    const std::size_t slots = n + sort_scratch_slots(n);
    if (table.sorted_file.size() < slots) table.sorted_file.resize(slots);
    for (std::size_t i = 0; i < n; i++)
        table.sorted_file[i] = &table.cwd_file[i];
    table.cwd_n_used = n;
    sort_entries(table.sorted_file.data(), n);
    // The examination of a big table leaves its batches freed but still
    // in memory: give them back before the entries are written, which
    // takes buffers of its own.
    if (n >= tuning::trimmed_table) malloc_trim(0);
}

}  // namespace vek
