#include "column_layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vek {

namespace {

// A column's width with the separator after it, for its widest entry LEN.
std::size_t with_separator(std::size_t len) {
    return std::max<std::size_t>(3, len + 2);
}

// The same column as the last of its layout, from its width with separator.
std::size_t without_separator(std::size_t width) {
    return std::max<std::size_t>(3, width - 2);
}

// The search judges layouts on the entries' widths with separator, held in
// the narrowest unsigned type that takes them so that the passes over them
// vectorise well. A width of LIMIT or more is stored as LIMIT: one such entry
// makes every layout too wide, and so does LIMIT itself, whose column is at
// least LIMIT - 2 wide even as the last one, with 3 more for each other.
template <typename T>
struct Widths {
    std::vector<T> width;   // per entry
    std::vector<T> widest;  // per column of the layout being judged
};

template <typename T>
Widths<T> &widths_of() {
    static Widths<T> w;  // reused for every listing
    return w;
}

// The layout's column widths from the widest entry of each column: the
// FILLED columns that receive entries, then empty ones up to COLS; the last
// of the COLS has no separator.
template <typename T>
void put_widths(const std::vector<T> &widest, std::size_t filled, std::size_t cols,
                std::vector<std::size_t> &col_arr) {
    col_arr.assign(cols, 3);
    std::copy(widest.begin(), widest.begin() + static_cast<std::ptrdiff_t>(filled),
              col_arr.begin());
    if (filled == cols) col_arr[cols - 1] = without_separator(col_arr[cols - 1]);
}

// Down the columns, a layout of c columns has r = ceil(n / c) rows and fills
// only the first ceil(n / r) of its columns, so all the c with the same row
// count share their filled columns: each row count is judged once, from the
// fewest rows (the most columns) on. The layout whose columns are all filled
// has no separator after its last one; each further column of the same row
// count adds an empty one of width 3.
template <typename T>
std::size_t fit_down(Widths<T> &w, std::size_t max_cols, std::size_t line_length, std::size_t limit,
                     std::vector<std::size_t> &col_arr) {
    const std::size_t n = w.width.size();
    const T *width = w.width.data();
    for (std::size_t top = max_cols; top >= 1;) {
        const std::size_t rows = (n + top - 1) / top;
        const std::size_t filled = (n + rows - 1) / rows;  // the fewest columns with these rows
        std::size_t total = 0;
        for (std::size_t j = 0; j < filled && total < limit; j++) {
            const T *first = width + j * rows;
            const std::size_t count = std::min(rows, n - j * rows);
            T widest = 0;
            for (std::size_t k = 0; k < count; k++)
                widest = std::max(widest, first[k]);
            w.widest[j] = widest;
            total += widest;
        }
        if (total < limit) {
            if (top > filled && total + 3 < line_length) {
                const std::size_t cols = std::min(top, filled + (line_length - 1 - total) / 3);
                put_widths(w.widest, filled, cols, col_arr);
                return cols;
            }
            if (total - w.widest[filled - 1] + without_separator(w.widest[filled - 1]) <
                line_length) {
                put_widths(w.widest, filled, filled, col_arr);
                return filled;
            }
        }
        top = filled - 1;
    }
    col_arr.assign(1, 3);
    return 1;
}

// The sum of N widths, in blocks that a 32-bit sum holds, which vectorises
// better than a sum in size_t.
template <typename T>
std::size_t sum(const T *width, std::size_t n) {
    constexpr std::size_t block = sizeof(T) > 2 ? 1 : std::size_t{1} << (32 - 8 * sizeof(T));
    std::size_t total = 0;
    if constexpr (sizeof(T) > 2) {
        for (std::size_t j = 0; j < n; j++)
            total += width[j];
    } else {
        for (std::size_t start = 0; start < n; start += block) {
            std::uint32_t part = 0;
            for (std::size_t j = start; j < std::min(n, start + block); j++)
                part += width[j];
            total += part;
        }
    }
    return total;
}

// The total of the widest entry of each of COLS columns when the N widths
// run across the rows, at least LIMIT when it is LIMIT or more; WIDEST
// receives the columns' widths when the total is below LIMIT. The columns
// are measured a block at a time, each block row by row in vector
// operations; after each block the widest row's part beyond it (PREFIX holds
// the sums of the widths) bounds the rest, and the layout is given up as soon
// as the total must reach LIMIT.
template <typename T>
std::size_t column_total(const T *width, std::size_t n, std::size_t cols,
                         const std::vector<std::size_t> &prefix, std::size_t limit, T *widest) {
    constexpr std::size_t block = 4096;
    std::size_t total = 0;
    for (std::size_t lo = 0; lo < cols; lo += block) {
        const std::size_t hi = std::min(cols, lo + block);
        std::copy(width + lo, width + hi, widest + lo);
        for (std::size_t start = cols; start + lo < n; start += cols) {
            const T *row = width + start;
            const std::size_t end = std::min(hi, n - start);
            for (std::size_t j = lo; j < end; j++)
                widest[j] = std::max(widest[j], row[j]);
        }
        total += sum(widest + lo, hi - lo);
        std::size_t rest = 0;
        for (std::size_t start = 0; hi < cols && start + cols <= n; start += cols)
            rest = std::max(rest, prefix[start + cols] - prefix[start + hi]);
        if (total + rest >= limit) return limit;
    }
    return total;
}

// Across the rows, entry k lies in column k mod c. Every row, one entry to a
// column, bounds a layout's total from below: the prefix sums of the widths
// rule out at once the layouts whose first row is already too wide and give
// each remaining one its widest row. The others are measured whole, row by
// row, which the compiler turns into vector operations.
template <typename T>
std::size_t fit_across(Widths<T> &w, std::size_t max_cols, std::size_t line_length,
                       std::size_t limit, std::vector<std::size_t> &col_arr) {
    const std::size_t n = w.width.size();
    const T *width = w.width.data();
    static std::vector<std::size_t> prefix;  // prefix[k]: entries 0 to k - 1
    prefix.resize(n + 1);
    prefix[0] = 0;
    for (std::size_t k = 0; k < n; k++)
        prefix[k + 1] = prefix[k] + width[k];

    // The first row of c columns costs prefix[c] less the last separator.
    std::size_t reach = 0;
    while (reach < max_cols && prefix[reach] + without_separator(width[reach]) < line_length)
        reach++;

    for (std::size_t cols = reach; cols >= 1; cols--) {
        bool too_wide = false;
        for (std::size_t start = cols; start + cols <= n && !too_wide; start += cols)
            too_wide = prefix[start + cols] - prefix[start] >= limit;
        if (too_wide) continue;

        T *widest = w.widest.data();
        const std::size_t total = column_total(width, n, cols, prefix, limit, widest);
        if (total < limit &&
            total - widest[cols - 1] + without_separator(widest[cols - 1]) < line_length) {
            put_widths(w.widest, cols, cols, col_arr);
            return cols;
        }
    }
    col_arr.assign(1, 3);
    return 1;
}

template <typename T>
std::size_t fit(const std::vector<std::size_t> &lengths, std::size_t max_cols,
                std::size_t line_length, std::size_t limit, bool by_columns,
                std::vector<std::size_t> &col_arr) {
    Widths<T> &w = widths_of<T>();
    w.width.resize(lengths.size());
    w.widest.resize(max_cols);
    for (std::size_t k = 0; k < lengths.size(); k++)
        w.width[k] = static_cast<T>(std::min(with_separator(lengths[k]), limit));
    return by_columns ? fit_down(w, max_cols, line_length, limit, col_arr)
                      : fit_across(w, max_cols, line_length, limit, col_arr);
}

}  // namespace

std::size_t fit_columns(const std::vector<std::size_t> &lengths, std::size_t max_cols,
                        std::size_t line_length, bool by_columns,
                        std::vector<std::size_t> &col_arr) {
    // From a total of LIMIT on, with separators everywhere, no layout fits:
    // the last column's separator is worth at most 2.
    const std::size_t limit = line_length > SIZE_MAX - 2 ? SIZE_MAX : line_length + 2;
    std::size_t widest = 0;
    for (const std::size_t len : lengths)
        widest = std::max(widest, std::min(with_separator(len), limit));
    if (widest <= std::numeric_limits<std::uint8_t>::max())
        return fit<std::uint8_t>(lengths, max_cols, line_length, limit, by_columns, col_arr);
    if (widest <= std::numeric_limits<std::uint16_t>::max())
        return fit<std::uint16_t>(lengths, max_cols, line_length, limit, by_columns, col_arr);
    if (widest <= std::numeric_limits<std::uint32_t>::max())
        return fit<std::uint32_t>(lengths, max_cols, line_length, limit, by_columns, col_arr);
    return fit<std::size_t>(lengths, max_cols, line_length, limit, by_columns, col_arr);
}

}  // namespace vek
