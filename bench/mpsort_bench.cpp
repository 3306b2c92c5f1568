// Sorting 100,000 pointers to file names with mpsort, by byte order, by the
// current locale's collation (set from the environment) and by version order.
#include <benchmark/benchmark.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

void sort_names(benchmark::State &state, vek::comparison_function cmp) {
    const std::vector<std::string> &all = names();
    std::vector<const void *> input;
    for (const std::string &s : all)
        input.push_back(s.c_str());
    std::vector<const void *> vec(n_names + n_names / 2);
    for (auto _ : state) {
        // Restoring the input order costs little beside the sort itself.
        std::copy(input.begin(), input.end(), vec.begin());
        vek::mpsort(vec.data(), n_names, cmp);
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(state.iterations() * n_names);
    state.SetLabel(setlocale(LC_COLLATE, nullptr));
}

void BM_strcmp(benchmark::State &state) {
    sort_names(state, by_strcmp);
}
void BM_strcoll(benchmark::State &state) {
    sort_names(state, by_strcoll);
}
void BM_filevercmp(benchmark::State &state) {
    sort_names(state, by_version);
}

BENCHMARK(BM_strcmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_strcoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filevercmp)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    setlocale(LC_ALL, "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
