// The column formats' layout search alone, on 100,000 entries whose widths
// are spread evenly from 5 to 30 columns (like a large directory of ordinary
// names), down the columns (-C) and across the rows (-x), at line widths from
// a terminal's to wider than all the names side by side. The cost should
// stay near that of the narrow line at every width.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "column_layout.h"

namespace {

const std::vector<std::size_t> &lengths() {
    static const std::vector<std::size_t> all = [] {
        std::vector<std::size_t> v;
        std::uint64_t state = 88172645463325252ull;
        for (int i = 0; i < 100000; i++) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            v.push_back(5 + state % 26);
        }
        return v;
    }();
    return all;
}

void fit(benchmark::State &state, bool by_columns) {
    const std::size_t line_length = static_cast<std::size_t>(state.range(0));
    const std::vector<std::size_t> &len = lengths();
    const std::size_t max_cols = std::min(line_length / 3, len.size());
    std::vector<std::size_t> col_arr;
    std::size_t cols = 0;
    for (auto _ : state) {
        cols = vek::fit_columns(len, max_cols, line_length, by_columns, col_arr);
        benchmark::DoNotOptimize(col_arr.data());
    }
    state.counters["cols"] = static_cast<double>(cols);
}

void down(benchmark::State &state) {
    fit(state, true);
}
void across(benchmark::State &state) {
    fit(state, false);
}

#define LINE_WIDTHS    \
    Arg(80)            \
        ->Arg(1000)    \
        ->Arg(10000)   \
        ->Arg(100000)  \
        ->Arg(300000)  \
        ->Arg(1000000) \
        ->Arg(1300000) \
        ->Arg(2000000) \
        ->Arg(3000000) \
        ->Unit(benchmark::kMillisecond)
BENCHMARK(down)->LINE_WIDTHS;
BENCHMARK(across)->LINE_WIDTHS;

}  // namespace

BENCHMARK_MAIN();
