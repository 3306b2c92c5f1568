#include "columns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "colour.h"
#include "entries.h"
#include "long_format.h"
#include "mbswidth.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "xalloc_die.h"
#include "xmalloc.h"

namespace vek {

namespace {

// One candidate layout: the widths of its columns, each but the last
// including the two-column separator after it.
struct column_info {
    bool valid_len;
    std::size_t line_len;
    std::size_t *col_arr;
};

// Candidate layouts are judged in bands, those with the most columns first,
// so that the width storage stays bounded however wide the line is: a band
// holds at most this many widths, and always at least one layout. Lines of
// a usual width need a single band.
constexpr std::size_t column_width_budget = std::size_t{1} << 22;

// The records of one band, record j describing the band's (j + 1)-th
// narrowest layout, and the storage of their widths. Both only grow and are
// reused for every listing.
column_info *column_info_table;
std::size_t column_info_alloc;
std::size_t *column_widths;
std::size_t column_widths_alloc;

// Indexes of the band's candidates that still fit, so that one pass over the
// entries costs only as much as the layouts still in the running.
std::size_t *live_candidates;

// The width of each entry with its frills, measured once per listing for all
// bands and for the printing that follows.
std::size_t *entry_lengths;
std::size_t entry_lengths_alloc;

bool commas() {
    return settings.format == Format::with_commas;
}

int text_width(const char *text) {
    const int width = ostra_mbswidth(text, 0);
    return width < 0 ? 0 : width;
}

// TEXT and a space, right-aligned in WIDTH columns outside the comma format.
void put_frill(const char *text, int text_width, int width) {
    put_right_aligned(text, text_width, commas() ? 0 : width);
    put_counted(' ');
}

std::size_t print_file_name_and_frills(const Column_widths &w, const fileinfo *f,
                                       std::size_t start_col) {
    const Settings &s = settings;
    char buf[frill_bufsize];
    set_normal_color();

    if (s.print_inode) {
        const char *inode = format_inode(buf, sizeof buf, f);
        put_frill(inode, static_cast<int>(strlen(inode)), w.inode_number_width);
    }
    // Aligned by display width: digit grouping may use multibyte separators.
    if (s.print_block_size) {
        const char *blocks = block_size_text(f, buf);
        put_frill(blocks, text_width(blocks), w.block_size_width);
    }
    if (s.print_scontext) put_frill(f->scontext, 1, w.scontext_width);

    std::size_t width = print_name_with_quoting(f, false, nullptr, start_col);
    if (s.indicator_style != Indicator_style::none)
        width += print_type_indicator(f->stat_ok, f->stat->st_mode, f->filetype);
    return width;
}

std::size_t length_of_file_name_and_frills(const Column_widths &w, const fileinfo *f) {
    const Settings &s = settings;
    std::size_t len = 0;
    char buf[frill_bufsize];

    // Outside the comma format each leading column is as wide as its counter,
    // which covers every entry of the table.
    if (s.print_inode)
        len += 1 + (commas() ? strlen(format_inode(buf, sizeof buf, f))
                             : static_cast<std::size_t>(w.inode_number_width));
    if (s.print_block_size)
        len += 1 + static_cast<std::size_t>(commas() ? text_width(block_size_text(f, buf))
                                                     : w.block_size_width);
    if (s.print_scontext)
        len += 1 + (commas() ? strlen(f->scontext) : static_cast<std::size_t>(w.scontext_width));

    std::size_t name_width;
    quote_name(false, f->name, &s.filename_quoting_options, &name_width);
    len += name_width;

    if (s.indicator_style != Indicator_style::none &&
        get_type_indicator(f->stat_ok, f->stat->st_mode, f->filetype))
        len++;
    return len;
}

// Sets up the band of layouts with LO + 1 to HI columns.
void init_column_info(std::size_t lo, std::size_t hi) {
    const std::size_t line_length = settings.line_length;
    const std::size_t n = hi - lo;
    // (lo + 1) + ... + hi widths; the band was chosen so this cannot overflow.
    const std::size_t widths = n * (lo + 1) + n * (n - 1) / 2;

    if (column_info_alloc < n) {
        column_info_table = xnrealloc_of(column_info_table, n);
        live_candidates = xnrealloc_of(live_candidates, n);
        column_info_alloc = n;
    }
    if (column_widths_alloc < widths) {
        free(column_widths);
        column_widths = xnmalloc_of<std::size_t>(widths);
        column_widths_alloc = widths;
    }

    std::size_t *p = column_widths;
    for (std::size_t j = 0; j < n; ++j) {
        column_info &info = column_info_table[j];
        const std::size_t cols = lo + 1 + j;
        info.col_arr = p;
        p += cols;
        info.line_len = cols * 3;
        // Even the narrowest layout of this many columns must stay below the
        // line: with a width divisible by 3 the widest candidate starts at it.
        info.valid_len = info.line_len < line_length;
        for (std::size_t k = 0; k < cols; ++k)
            info.col_arr[k] = 3;
    }
}

// The number of columns of the layout to use; *WIDTHS receives its widths.
std::size_t calculate_columns(const Entry_table &t, bool by_columns, const std::size_t **widths) {
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t max_idx = settings.max_idx;
    const std::size_t line_length = settings.line_length;
    const std::size_t max_cols = max_idx < cwd_n_used ? max_idx : cwd_n_used;

    if (entry_lengths_alloc < cwd_n_used) {
        free(entry_lengths);
        entry_lengths = xnmalloc_of<std::size_t>(cwd_n_used);
        entry_lengths_alloc = cwd_n_used;
    }
    for (std::size_t filesno = 0; filesno < cwd_n_used; ++filesno)
        entry_lengths[filesno] = length_of_file_name_and_frills(t.widths, t.sorted_file[filesno]);

    // Each candidate is judged on its own, so the widest layout that fits in
    // the first band that has one is the widest that fits at all.
    for (std::size_t hi = max_cols;;) {
        std::size_t lo = hi - 1;
        for (std::size_t room = hi;
             0 < lo && room <= column_width_budget && lo <= column_width_budget - room; --lo)
            room += lo;
        init_column_info(lo, hi);

        std::size_t n_live = 0;
        for (std::size_t j = 0; j < hi - lo; ++j)
            if (column_info_table[j].valid_len) live_candidates[n_live++] = j;

        for (std::size_t filesno = 0; filesno < cwd_n_used && n_live != 0; ++filesno) {
            const std::size_t name_length = entry_lengths[filesno];
            std::size_t kept = 0;
            for (std::size_t k = 0; k < n_live; ++k) {
                const std::size_t j = live_candidates[k];
                const std::size_t i = lo + j;
                column_info &info = column_info_table[j];
                const std::size_t idx =
                    by_columns ? filesno / ((cwd_n_used + i) / (i + 1)) : filesno % (i + 1);
                const std::size_t real_length = name_length + (idx == i ? 0 : 2);
                if (info.col_arr[idx] < real_length) {
                    info.line_len += real_length - info.col_arr[idx];
                    info.col_arr[idx] = real_length;
                    info.valid_len = info.line_len < line_length;
                }
                if (info.valid_len) live_candidates[kept++] = j;
            }
            n_live = kept;
        }

        for (std::size_t j = hi - lo; 0 < j; --j)
            if (column_info_table[j - 1].valid_len) {
                *widths = column_info_table[j - 1].col_arr;
                return lo + j;
            }
        // One column is used even when it does not fit.
        if (lo == 0) {
            *widths = column_info_table[0].col_arr;
            return 1;
        }
        hi = lo;
    }
}

void print_many_per_line(const Entry_table &t) {
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t *col_arr;
    const std::size_t cols = calculate_columns(t, true, &col_arr);
    const std::size_t rows = cwd_n_used / cols + (cwd_n_used % cols != 0);

    for (std::size_t row = 0; row < rows; row++) {
        std::size_t col = 0;
        std::size_t filesno = row;
        std::size_t pos = 0;
        while (true) {
            const std::size_t name_length = entry_lengths[filesno];
            const std::size_t max_name_length = col_arr[col++];
            print_file_name_and_frills(t.widths, t.sorted_file[filesno], pos);
            filesno += rows;
            if (filesno >= cwd_n_used) break;
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        put_counted('\n');
    }
}

void print_horizontal(const Entry_table &t) {
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t *col_arr;
    const std::size_t cols = calculate_columns(t, false, &col_arr);
    std::size_t pos = 0;

    std::size_t name_length = entry_lengths[0];
    std::size_t max_name_length = col_arr[0];
    print_file_name_and_frills(t.widths, t.sorted_file[0], 0);

    for (std::size_t filesno = 1; filesno < cwd_n_used; ++filesno) {
        const std::size_t col = filesno % cols;
        if (col == 0) {
            put_counted('\n');
            pos = 0;
        } else {
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        print_file_name_and_frills(t.widths, t.sorted_file[filesno], pos);
        name_length = entry_lengths[filesno];
        max_name_length = col_arr[col];
    }
    put_counted('\n');
}

// The comma ends the earlier line; a line takes the next entry only while
// the entry and its ", " stay strictly below the line width.
void print_with_commas(const Entry_table &t) {
    std::size_t pos = 0;
    for (std::size_t filesno = 0; filesno < t.cwd_n_used; filesno++) {
        const fileinfo *f = t.sorted_file[filesno];
        const std::size_t len = length_of_file_name_and_frills(t.widths, f);
        if (filesno != 0) {
            char separator;
            if (pos + len + 2 < settings.line_length) {
                pos += 2;
                separator = ' ';
            } else {
                pos = 0;
                separator = '\n';
            }
            put_counted(',');
            put_counted(separator);
        }
        print_file_name_and_frills(t.widths, f, pos);
        pos += len;
    }
    put_counted('\n');
}

}  // namespace

// A tab that would advance a single column is written only when the tab
// stop after it does not pass TO either; otherwise a space fills it.
void indent(std::size_t from, std::size_t to) {
    const std::size_t tabsize = settings.tabsize;
    while (from < to) {
        if (tabsize != 0 && to / tabsize > (from + 1) / tabsize) {
            put_counted('\t');
            from += tabsize - from % tabsize;
        } else {
            put_counted(' ');
            from++;
        }
    }
}

void print_entry_line(const Column_widths &w, const fileinfo *f) {
    print_file_name_and_frills(w, f, 0);
    put_counted('\n');
}

void print_current_files(const Entry_table &t) {
    switch (settings.format) {
        case Format::one_per_line:
            for (std::size_t i = 0; i < t.cwd_n_used; i++)
                print_entry_line(t.widths, t.sorted_file[i]);
            break;
        case Format::many_per_line:
            print_many_per_line(t);
            break;
        case Format::horizontal:
            print_horizontal(t);
            break;
        case Format::with_commas:
            print_with_commas(t);
            break;
        case Format::long_format:
            print_long_lines(t);
            break;
    }
}

}  // namespace vek
