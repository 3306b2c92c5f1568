#include "sorting.h"

#include <errno.h>

#include <cstdlib>
#include <cstring>

#include "entries.h"
#include "filevercmp.h"
#include "mpsort.h"
#include "settings.h"
#include "xmalloc.h"

namespace vek {

fileinfo **sorted_file;

namespace {

// The slots sorted_file has room for.
std::size_t sorted_file_alloc;

// Set by xstrcoll when the collation reports an error; the sort in progress
// then finishes with meaningless results and is redone in byte order.
bool failed_strcoll;

int xstrcoll(const char *a, const char *b) {
    errno = 0;
    int diff = strcoll(a, b);
    if (errno != 0) failed_strcoll = true;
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
    if (b->stat.st_size < a->stat.st_size) return -1;
    if (b->stat.st_size > a->stat.st_size) return 1;
    return cmp(a->name, b->name);
}

template <struct timespec stat::*stamp, name_cmp cmp>
int cmp_time(const fileinfo *a, const fileinfo *b) {
    const struct timespec &ta = a->stat.*stamp;
    const struct timespec &tb = b->stat.*stamp;
    if (tb.tv_sec < ta.tv_sec) return -1;
    if (tb.tv_sec > ta.tv_sec) return 1;
    int diff = static_cast<int>(tb.tv_nsec - ta.tv_nsec);
    return diff ? diff : cmp(a->name, b->name);
}

int cmp_version(const fileinfo *a, const fileinfo *b) {
    return filevercmp(a->name, b->name);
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

constexpr int n_keys = 7;

// Indexed [key][use_strcmp][reverse][directories_first]; the key is the sort
// type, plus the time type for time order. Row 2, for instance, holds
// xstrcoll_size, xstrcoll_df_size, rev_xstrcoll_size, rev_xstrcoll_df_size
// and their strcmp_ counterparts: 52 functions in all.
constexpr order_row sort_functions[n_keys][2] = {
    {orders<cmp_name<xstrcoll>>(), orders<cmp_name<strcmp>>()},
    {orders<cmp_extension<xstrcoll>>(), orders<cmp_extension<strcmp>>()},
    {orders<cmp_size<xstrcoll>>(), orders<cmp_size<strcmp>>()},
    {orders<cmp_version>(), no_orders},  // version order never collates
    {orders<cmp_time<&stat::st_mtim, xstrcoll>>(), orders<cmp_time<&stat::st_mtim, strcmp>>()},
    {orders<cmp_time<&stat::st_ctim, xstrcoll>>(), orders<cmp_time<&stat::st_ctim, strcmp>>()},
    {orders<cmp_time<&stat::st_atim, xstrcoll>>(), orders<cmp_time<&stat::st_atim, strcmp>>()},
};

void initialize_ordering_vector() {
    for (std::size_t i = 0; i < cwd_n_used; i++)
        sorted_file[i] = &cwd_file[i];
}

}  // namespace

void sort_files() {
    const std::size_t n = cwd_n_used;
    if (sorted_file_alloc < n + n / 2) {
        free(sorted_file);
        sorted_file = static_cast<fileinfo **>(xnmalloc(n, 3 * sizeof *sorted_file));
        sorted_file_alloc = 3 * n;
    }
    initialize_ordering_vector();

    const Settings &s = settings;
    if (s.sort_type == Sort_type::sort_none) return;

    int key = static_cast<int>(s.sort_type);
    if (s.sort_type == Sort_type::sort_time) key += static_cast<int>(s.time_type);
    const auto &row = sort_functions[key];
    auto **base = const_cast<const void **>(reinterpret_cast<void **>(sorted_file));

    failed_strcoll = false;
    mpsort(base, n, row[0].cell[s.sort_reverse][s.directories_first]);
    if (failed_strcoll) {
        if (s.sort_type == Sort_type::sort_version) abort();
        initialize_ordering_vector();
        mpsort(base, n, row[1].cell[s.sort_reverse][s.directories_first]);
    }
}

}  // namespace vek
