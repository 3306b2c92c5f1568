// Sorting 100,000 pointers with mpsort, by byte order, by the current
// locale's collation (set from the environment) and by version order (also
// with each name's version key derived beforehand, as the listing does): first
// pointers to the names themselves, then pointers to entry records that own
// separately allocated names, as the listing sorts them, where the extra
// indirection through records too large to stay in cache shows.
#include <benchmark/benchmark.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry_table.h"
#include "filevercmp.h"
#include "mpsort.h"

namespace {

constexpr std::size_t n_names = 100000;

// Names of the kinds a large directory holds: camera images, dated reports,
// versioned libraries and archives, sources, hidden files, mixed case and
// non-ASCII, in a scrambled order.
std::vector<std::string> make_names() {
    static const char *const words[] = {"report",  "Notes", "photo",  "draft", "Backup",
                                        "invoice", "café",  "résumé", "data",  "README"};
    static const char *const exts[] = {".txt", ".pdf", ".c", ".h", ".tar.gz", ".JPG", "", ".md"};
    std::vector<std::string> names;
    names.reserve(n_names);
    unsigned state = 12345;
    char buf[128];
    for (std::size_t i = 0; i < n_names; i++) {
        state = state * 1103515245u + 12345u;
        unsigned r = state >> 8;
        const char *word = words[r % 10];
        const char *ext = exts[(r / 10) % 8];
        switch ((r / 80) % 6) {
            case 0:
                snprintf(buf, sizeof buf, "IMG_%04u%s", r % 10000, ext);
                break;
            case 1:
                snprintf(buf, sizeof buf, "%s-2023-%02u-%02u%s", word, r % 12 + 1, r % 28 + 1, ext);
                break;
            case 2:
                snprintf(buf, sizeof buf, "lib%s.so.%u.%u", word, r % 7, r % 23);
                break;
            case 3:
                snprintf(buf, sizeof buf, "%s-%u.%u.%u%s", word, r % 3, r % 17, r % 101, ext);
                break;
            case 4:
                snprintf(buf, sizeof buf, ".%s_%u", word, r % 1000);
                break;
            default:
                snprintf(buf, sizeof buf, "%s %s (%u)%s", word, words[(r / 7) % 10], r % 50, ext);
                break;
        }
        names.emplace_back(buf);
    }
    return names;
}

const std::vector<std::string> &names() {
    static const std::vector<std::string> all = make_names();
    return all;
}

int by_strcmp(const void *a, const void *b) {
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}
int by_strcoll(const void *a, const void *b) {
    return strcoll(static_cast<const char *>(a), static_cast<const char *>(b));
}
int by_version(const void *a, const void *b) {
    return vek::filevercmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// A name with its version key, derived once.
struct Prepared_name {
    const char *name;
    vek::filevercmp_key key;
};
int by_prepared_version(const void *a, const void *b) {
    const auto *pa = static_cast<const Prepared_name *>(a);
    const auto *pb = static_cast<const Prepared_name *>(b);
    return vek::filevercmp_prepared(pa->name, pa->key, pb->name, pb->key);
}

const char *name_of(const void *entry) {
    return static_cast<const vek::fileinfo *>(entry)->name;
}
int entry_by_strcmp(const void *a, const void *b) {
    return strcmp(name_of(a), name_of(b));
}
int entry_by_strcoll(const void *a, const void *b) {
    return strcoll(name_of(a), name_of(b));
}
int entry_by_version(const void *a, const void *b) {
    return vek::filevercmp(name_of(a), name_of(b));
}

// The names themselves, in generation order.
const std::vector<const void *> &name_pointers() {
    static const std::vector<const void *> all = [] {
        std::vector<const void *> v;
        for (const std::string &s : names())
            v.push_back(s.c_str());
        return v;
    }();
    return all;
}

// Pointers to the names with their keys, in generation order.
const std::vector<const void *> &prepared_name_pointers() {
    static const std::vector<Prepared_name> table = [] {
        std::vector<Prepared_name> t;
        for (const std::string &s : names())
            t.push_back({s.c_str(), vek::filevercmp_prepare(s.c_str())});
        return t;
    }();
    static const std::vector<const void *> all = [] {
        std::vector<const void *> v;
        for (const Prepared_name &p : table)
            v.push_back(&p);
        return v;
    }();
    return all;
}

// One contiguous table of entries, each owning a copy of its name, in
// generation order; the records live until the process ends.
const std::vector<const void *> &entry_pointers() {
    static const std::vector<const void *> all = [] {
        auto *table = static_cast<vek::fileinfo *>(calloc(n_names, sizeof(vek::fileinfo)));
        std::vector<const void *> v;
        for (std::size_t i = 0; i < n_names; i++) {
            table[i].name = strdup(names()[i].c_str());
            v.push_back(&table[i]);
        }
        return v;
    }();
    return all;
}

void sort_pointers(benchmark::State &state, const std::vector<const void *> &input,
                   vek::comparison_function cmp) {
    std::vector<const void *> vec(n_names + n_names / 2);
    for (auto _ : state) {
        // Restoring the input order costs little beside the sort itself.
        std::copy(input.begin(), input.end(), vec.begin());
        vek::mpsort(vec.data(), n_names, cmp);
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(n_names));
    state.SetLabel(setlocale(LC_COLLATE, nullptr));
}

void BM_strcmp(benchmark::State &state) {
    sort_pointers(state, name_pointers(), by_strcmp);
}
void BM_strcoll(benchmark::State &state) {
    sort_pointers(state, name_pointers(), by_strcoll);
}
void BM_filevercmp(benchmark::State &state) {
    sort_pointers(state, name_pointers(), by_version);
}
void BM_filevercmp_prepared(benchmark::State &state) {
    sort_pointers(state, prepared_name_pointers(), by_prepared_version);
}
void BM_entries_strcmp(benchmark::State &state) {
    sort_pointers(state, entry_pointers(), entry_by_strcmp);
}
void BM_entries_strcoll(benchmark::State &state) {
    sort_pointers(state, entry_pointers(), entry_by_strcoll);
}
void BM_entries_filevercmp(benchmark::State &state) {
    sort_pointers(state, entry_pointers(), entry_by_version);
}

BENCHMARK(BM_strcmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strcoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filevercmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filevercmp_prepared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_entries_strcmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_entries_strcoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_entries_filevercmp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setlocale(LC_ALL, "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
