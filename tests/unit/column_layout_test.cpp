#include "column_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vek {
namespace {

struct Layout {
    std::size_t cols;
    bool fits;
    std::vector<std::size_t> widths;
};

// The straightforward search the fast one must agree with: one record per
// candidate number of columns, all widened in a single pass over the
// entries, a candidate dropped once it no longer fits, and the most columns
// that still fit chosen. A candidate whose minimum widths alone reach the
// line does not fit from the start.
Layout reference_layout(const std::vector<std::size_t> &lengths, std::size_t max_cols,
                        std::size_t line_length, bool by_columns) {
    const std::size_t n = lengths.size();
    struct Candidate {
        bool valid_len;
        std::size_t line_len;
        std::vector<std::size_t> col_arr;
    };
    std::vector<Candidate> column_info(max_cols);
    for (std::size_t i = 0; i < max_cols; i++)
        column_info[i] = {(i + 1) * 3 < line_length, (i + 1) * 3,
                          std::vector<std::size_t>(i + 1, 3)};
    for (std::size_t filesno = 0; filesno < n; filesno++) {
        for (std::size_t i = 0; i < max_cols; i++) {
            Candidate &c = column_info[i];
            if (!c.valid_len) continue;
            const std::size_t idx = by_columns ? filesno / ((n + i) / (i + 1)) : filesno % (i + 1);
            const std::size_t real_length = lengths[filesno] + (idx == i ? 0 : 2);
            if (c.col_arr[idx] < real_length) {
                c.line_len += real_length - c.col_arr[idx];
                c.col_arr[idx] = real_length;
                c.valid_len = c.line_len < line_length;
            }
        }
    }
    std::size_t cols = max_cols;
    while (cols > 1 && !column_info[cols - 1].valid_len)
        cols--;
    const Candidate &chosen = column_info[cols - 1];
    return {cols, chosen.valid_len, chosen.col_arr};
}

// The layouts' definition taken literally: the widths of each candidate
// computed on their own, from the most columns down, until one fits. It
// agrees with the one-pass search and costs less on many entries.
Layout direct_layout(const std::vector<std::size_t> &lengths, std::size_t max_cols,
                     std::size_t line_length, bool by_columns) {
    const std::size_t n = lengths.size();
    for (std::size_t cols = max_cols; cols >= 1; cols--) {
        const std::size_t rows = (n + cols - 1) / cols;
        std::vector<std::size_t> widths(cols, 3);
        for (std::size_t k = 0; k < n; k++) {
            const std::size_t col = by_columns ? k / rows : k % cols;
            widths[col] = std::max(widths[col], lengths[k] + (col == cols - 1 ? 0 : 2));
        }
        std::size_t total = 0;
        for (const std::size_t w : widths)
            total += w;
        if (total < line_length || cols == 1) return {cols, total < line_length, widths};
    }
    return {1, false, {}};
}

// Checks the fast search against the reference on one case, the way the
// program calls it: at most a third of the line's columns, and at most one
// column per entry.
void expect_same(const std::vector<std::size_t> &lengths, std::size_t line_length, bool by_columns,
                 const std::string &label) {
    std::size_t max_idx = line_length / 3;
    if (max_idx == 0) max_idx = 1;
    const std::size_t max_cols = std::min(max_idx, lengths.size());
    const Layout want = lengths.size() <= 2000
                            ? reference_layout(lengths, max_cols, line_length, by_columns)
                            : direct_layout(lengths, max_cols, line_length, by_columns);
    if (lengths.size() <= 200) {
        const Layout direct = direct_layout(lengths, max_cols, line_length, by_columns);
        ASSERT_EQ(want.cols, direct.cols) << "the two references differ: " << label;
    }
    std::vector<std::size_t> col_arr = {12345};  // stale content must not matter
    const std::size_t cols = fit_columns(lengths, max_cols, line_length, by_columns, col_arr);
    ASSERT_EQ(want.cols, cols) << label;
    ASSERT_EQ(cols, col_arr.size()) << label;
    // A single column that does not fit is printed without padding.
    if (want.fits) {
        ASSERT_EQ(want.widths, col_arr) << label;
    }
}

std::string describe(const std::vector<std::size_t> &lengths, std::size_t line_length,
                     bool by_columns) {
    std::string s = by_columns ? "down" : "across";
    s += " line_length=";
    s += std::to_string(line_length);
    s += " lengths:";
    for (const std::size_t len : lengths) {
        s += ' ';
        s += std::to_string(len);
    }
    return s;
}

TEST(ColumnLayout, CasesFromTheFormats) {
    struct Case {
        std::vector<std::size_t> lengths;
        std::size_t line_length;
        bool by_columns;
        std::size_t cols;
        std::vector<std::size_t> widths;
    } const cases[] = {
        {{5}, 80, true, 1, {5}},
        {{5}, 80, false, 1, {5}},
        // Four entries of width 1 on 10 columns: three columns of two rows,
        // the third empty but counted at its minimum width.
        {{1, 1, 1, 1}, 10, true, 3, {3, 3, 3}},
        {{1, 1, 1, 1}, 10, false, 3, {3, 3, 3}},
        // Exactly as wide as the line is too wide: 38 + 40 = 78, 39 + 41 = 80.
        {{36, 40}, 79, true, 2, {38, 40}},
        {{37, 41}, 80, true, 1, {3}},
        {{37, 41}, 81, false, 2, {39, 41}},
        // The minimum widths alone already reach the line: 6 x 3 = 18.
        {{1, 1, 1, 1, 1, 1}, 18, true, 5, {3, 3, 3, 3, 3}},
        {{1, 1, 1, 1, 1, 1}, 18, false, 5, {3, 3, 3, 3, 3}},
        // A name wider than the line: one column.
        {{100, 1, 1}, 80, true, 1, {3}},
        {{100, 1, 1}, 80, false, 1, {3}},
        // Down: 5 entries in 4 columns need 2 rows, filling 3 columns.
        {{2, 2, 2, 2, 2}, 17, true, 4, {4, 4, 4, 3}},
        {{2, 2, 2, 2, 2}, 15, true, 3, {4, 4, 2 + 1}},
    };
    for (const auto &c : cases) {
        std::vector<std::size_t> col_arr;
        const std::string label = describe(c.lengths, c.line_length, c.by_columns);
        std::size_t max_idx = std::max<std::size_t>(1, c.line_length / 3);
        EXPECT_EQ(c.cols, fit_columns(c.lengths, std::min(max_idx, c.lengths.size()), c.line_length,
                                      c.by_columns, col_arr))
            << label;
        if (c.cols > 1 || c.widths[0] != 3) {
            EXPECT_EQ(c.widths, col_arr) << label;
        }
        expect_same(c.lengths, c.line_length, c.by_columns, label);
    }
}

// Random name sets of several shapes against the reference, on line widths
// around the interesting totals, both directions.
TEST(ColumnLayout, SameChoiceAsTheReferenceOnRandomNames) {
    std::mt19937_64 rng(20260101);
    auto pick = [&rng](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 4000; round++) {
        const std::size_t n = round % 10 == 0 ? pick(1, 2000) : pick(1, 120);
        std::vector<std::size_t> lengths(n);
        const int shape = round % 5;
        for (std::size_t &len : lengths) {
            switch (shape) {
                case 0:  // short names: the minimum width and the separator matter
                    len = pick(0, 3);
                    break;
                case 1:  // ordinary names
                    len = pick(1, 30);
                    break;
                case 2:  // all equal
                    len = n % 7 + 1;
                    break;
                case 3:  // mostly short, a few very long
                    len = pick(0, 9) == 0 ? pick(50, 400) : pick(1, 8);
                    break;
                default:  // wide characters and long widths past 255 and 65535
                    len = pick(0, 20) == 0 ? pick(200, 70000) : pick(1, 300);
                    break;
            }
        }
        std::size_t sum = 0;
        for (const std::size_t len : lengths)
            sum += len + 2;
        // Line widths from tiny to past the width of a single row.
        const std::size_t line_length = round % 4 == 0   ? pick(1, 12)
                                        : round % 4 == 1 ? pick(1, sum + 10)
                                        : round % 4 == 2 ? pick(sum / 4 + 1, sum / 2 + 2)
                                                         : pick(1, 200);
        for (const bool by_columns : {true, false})
            expect_same(lengths, line_length, by_columns,
                        describe(lengths, line_length, by_columns));
    }
}

// Every line width from 1 to past the single-row total, on a few sets: the
// choice changes often, and each change must match.
TEST(ColumnLayout, SameChoiceAsTheReferenceAtEveryLineWidth) {
    std::mt19937_64 rng(7);
    for (const std::size_t n : {1u, 2u, 3u, 7u, 31u, 64u, 150u}) {
        std::vector<std::size_t> lengths(n);
        for (std::size_t &len : lengths)
            len = std::uniform_int_distribution<std::size_t>(0, 25)(rng);
        std::size_t sum = 0;
        for (const std::size_t len : lengths)
            sum += len + 3;
        for (std::size_t line_length = 1; line_length <= sum + 5; line_length++)
            for (const bool by_columns : {true, false})
                expect_same(lengths, line_length, by_columns,
                            describe(lengths, line_length, by_columns));
    }
}

// Layouts of thousands of columns, which the search measures a block of
// columns at a time.
TEST(ColumnLayout, SameChoiceAsTheReferenceWithThousandsOfColumns) {
    std::mt19937_64 rng(11);
    std::vector<std::size_t> lengths(9000);
    for (std::size_t &len : lengths)
        len = std::uniform_int_distribution<std::size_t>(1, 6)(rng);
    for (const std::size_t line_length : {36000u, 45000u})
        for (const bool by_columns : {true, false}) {
            std::vector<std::size_t> col_arr;
            const std::size_t cols =
                fit_columns(lengths, std::min<std::size_t>(line_length / 3, 9000), line_length,
                            by_columns, col_arr);
            EXPECT_GT(cols, 4096u) << line_length;  // more than one block
            expect_same(lengths, line_length, by_columns,
                        (by_columns ? "down, line_length " : "across, line_length ") +
                            std::to_string(line_length));
        }
}

// The program's width limits: a line as wide as size_t allows.
TEST(ColumnLayout, HugeLineWidths) {
    const std::vector<std::size_t> lengths = {4, 70000, 1, 300, 9};
    for (const std::size_t line_length : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - 2, SIZE_MAX / 2})
        for (const bool by_columns : {true, false})
            expect_same(lengths, line_length, by_columns,
                        describe(lengths, line_length, by_columns));
}

}  // namespace
}  // namespace vek
