// The layout of the column formats: how many columns of entries, kept in
// order, fit on a line when they run down the columns or across the rows,
// and how wide each of those columns is.
#pragma once
#include <cstddef>
#include <vector>

namespace vek {

// LENGTHS holds the entries' widths in display order (at least one entry);
// MAX_COLS, from 1 to the number of entries, bounds the columns considered.
// A layout of c columns puts entry k into column k / ceil(n / c) when
// BY_COLUMNS, else into column k mod c. Each column is as wide as its widest
// entry plus a two-column separator, except that the last of the c columns
// has no separator, and at least 3 wide; columns that receive no entry count
// with that minimum. The result is the largest c whose columns sum to less
// than LINE_LENGTH, or 1 when there is none; COL_ARR receives that layout's
// column widths (c of them; unspecified for a single column that does not
// fit, which is printed without padding).
std::size_t fit_columns(const std::vector<std::size_t> &lengths, std::size_t max_cols,
                        std::size_t line_length, bool by_columns,
                        std::vector<std::size_t> &col_arr);

}  // namespace vek
