#include "columns.h"

#include <cstdio>
#include <cstring>

#include "colour.h"
#include "entries.h"
#include "human.h"
#include "long_format.h"
#include "mbswidth.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "sorting.h"
#include "umaxtostr.h"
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

// Record i describes the layout with i + 1 columns. Records and their width
// storage only grow and are reused for every listing.
column_info *column_info_table;
std::size_t column_info_alloc;

// Indexes of the candidates that still fit, so that one pass over the
// entries costs only as much as the layouts still in the running.
std::size_t *live_candidates;

// Room for the text of any leading column.
constexpr std::size_t frill_bufsize =
    LONGEST_HUMAN_READABLE + 1 > INT_BUFSIZE_BOUND ? LONGEST_HUMAN_READABLE + 1 : INT_BUFSIZE_BOUND;

bool commas() {
    return settings.format == Format::with_commas;
}

const char *block_size_text(const fileinfo *f, char *buf) {
    if (!f->stat_ok) return "?";
    return human_readable(static_cast<std::uintmax_t>(f->stat.st_blocks), buf,
                          settings.human_output_opts, 512, settings.output_block_size);
}

// An entry whose status could not be fetched has no context looked up.
const char *scontext_text(const fileinfo *f) {
    return f->scontext ? f->scontext : UNKNOWN_SECURITY_CONTEXT;
}

int text_width(const char *text) {
    const int width = ostra_mbswidth(text, 0);
    return width < 0 ? 0 : width;
}

// The width of a padded leading column. The counters cover only entries
// with status; the "?" of an entry without one is a column wide.
std::size_t padded_width(int counter, const fileinfo *f) {
    const int width = !f->stat_ok && counter < 1 ? 1 : counter;
    return static_cast<std::size_t>(width);
}

std::size_t print_file_name_and_frills(const fileinfo *f, std::size_t start_col) {
    const Settings &s = settings;
    char buf[frill_bufsize];
    set_normal_color();

    if (s.print_inode)
        printf("%*s ", commas() ? 0 : inode_number_width, format_inode(buf, sizeof buf, f));

    if (s.print_block_size) {
        // Aligned by display width: digit grouping may use multibyte separators.
        const char *blocks = block_size_text(f, buf);
        if (!commas())
            for (int pad = block_size_width - text_width(blocks); 0 < pad; pad--)
                put_char(' ');
        put_str(blocks);
        put_char(' ');
    }

    if (s.print_scontext) printf("%*s ", commas() ? 0 : scontext_width, scontext_text(f));

    std::size_t width = print_name_with_quoting(f, false, nullptr, start_col);
    if (s.indicator_style != Indicator_style::none)
        width += print_type_indicator(f->stat_ok, f->stat.st_mode, f->filetype);
    return width;
}

std::size_t length_of_file_name_and_frills(const fileinfo *f) {
    const Settings &s = settings;
    std::size_t len = 0;
    char buf[frill_bufsize];

    if (s.print_inode)
        len += 1 + (commas() ? strlen(format_inode(buf, sizeof buf, f))
                             : padded_width(inode_number_width, f));
    if (s.print_block_size)
        len += 1 + (commas() ? static_cast<std::size_t>(text_width(block_size_text(f, buf)))
                             : padded_width(block_size_width, f));
    if (s.print_scontext)
        len += 1 + (commas() ? strlen(scontext_text(f)) : padded_width(scontext_width, f));

    std::size_t name_width;
    quote_name(nullptr, f->name, s.filename_quoting_options, &name_width);
    len += name_width;

    if (s.indicator_style != Indicator_style::none &&
        get_type_indicator(f->stat_ok, f->stat.st_mode, f->filetype))
        len++;
    return len;
}

void init_column_info() {
    const std::size_t max_idx = settings.max_idx;
    const std::size_t line_length = settings.line_length;
    const std::size_t max_cols = max_idx < cwd_n_used ? max_idx : cwd_n_used;

    if (column_info_alloc < max_cols) {
        std::size_t new_column_info_alloc;
        if (max_cols < max_idx / 2) {
            // Room for twice as many as now, so that later, larger
            // directories seldom have to grow the records again.
            column_info_table = xnrealloc_of(column_info_table, 2 * max_cols);
            new_column_info_alloc = 2 * max_cols;
        } else {
            column_info_table = xnrealloc_of(column_info_table, max_idx);
            new_column_info_alloc = max_idx;
        }
        live_candidates = xnrealloc_of(live_candidates, new_column_info_alloc);

        // The widths of the new records, (old + 1) + ... + new elements, in
        // one block that is never moved, so earlier records keep their storage.
        const std::size_t column_info_growth = new_column_info_alloc - column_info_alloc;
        const std::size_t s = column_info_alloc + 1 + new_column_info_alloc;
        const std::size_t t = s * column_info_growth;
        if (s < new_column_info_alloc || t / column_info_growth != s) xalloc_die();
        std::size_t *p = xnmalloc_of<std::size_t>(t / 2);

        for (std::size_t i = column_info_alloc; i < new_column_info_alloc; i++) {
            column_info_table[i].col_arr = p;
            p += i + 1;
        }
        column_info_alloc = new_column_info_alloc;
    }

    for (std::size_t i = 0; i < max_cols; ++i) {
        column_info &info = column_info_table[i];
        info.line_len = (i + 1) * 3;
        // Even the narrowest layout of this many columns must stay below the
        // line: with a width divisible by 3 the widest candidate starts at it.
        info.valid_len = info.line_len < line_length;
        for (std::size_t j = 0; j <= i; ++j)
            info.col_arr[j] = 3;
    }
}

std::size_t calculate_columns(bool by_columns) {
    const std::size_t max_idx = settings.max_idx;
    const std::size_t line_length = settings.line_length;
    const std::size_t max_cols = max_idx < cwd_n_used ? max_idx : cwd_n_used;

    init_column_info();

    std::size_t n_live = 0;
    for (std::size_t i = 0; i < max_cols; ++i)
        if (column_info_table[i].valid_len) live_candidates[n_live++] = i;

    for (std::size_t filesno = 0; filesno < cwd_n_used && n_live != 0; ++filesno) {
        const std::size_t name_length = length_of_file_name_and_frills(sorted_file[filesno]);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n_live; ++k) {
            const std::size_t i = live_candidates[k];
            column_info &info = column_info_table[i];
            const std::size_t idx =
                by_columns ? filesno / ((cwd_n_used + i) / (i + 1)) : filesno % (i + 1);
            const std::size_t real_length = name_length + (idx == i ? 0 : 2);
            if (info.col_arr[idx] < real_length) {
                info.line_len += real_length - info.col_arr[idx];
                info.col_arr[idx] = real_length;
                info.valid_len = info.line_len < line_length;
            }
            if (info.valid_len) live_candidates[kept++] = i;
        }
        n_live = kept;
    }

    // One column is used even when it does not fit.
    std::size_t cols;
    for (cols = max_cols; 1 < cols; --cols)
        if (column_info_table[cols - 1].valid_len) break;
    return cols;
}

void print_many_per_line() {
    const std::size_t cols = calculate_columns(true);
    const column_info &line_fmt = column_info_table[cols - 1];
    const std::size_t rows = cwd_n_used / cols + (cwd_n_used % cols != 0);

    for (std::size_t row = 0; row < rows; row++) {
        std::size_t col = 0;
        std::size_t filesno = row;
        std::size_t pos = 0;
        while (true) {
            const fileinfo *f = sorted_file[filesno];
            const std::size_t name_length = length_of_file_name_and_frills(f);
            const std::size_t max_name_length = line_fmt.col_arr[col++];
            print_file_name_and_frills(f, pos);
            filesno += rows;
            if (filesno >= cwd_n_used) break;
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        put_char('\n');
    }
}

void print_horizontal() {
    const std::size_t cols = calculate_columns(false);
    const column_info &line_fmt = column_info_table[cols - 1];
    std::size_t pos = 0;

    const fileinfo *f = sorted_file[0];
    std::size_t name_length = length_of_file_name_and_frills(f);
    std::size_t max_name_length = line_fmt.col_arr[0];
    print_file_name_and_frills(f, 0);

    for (std::size_t filesno = 1; filesno < cwd_n_used; ++filesno) {
        const std::size_t col = filesno % cols;
        if (col == 0) {
            put_char('\n');
            pos = 0;
        } else {
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        f = sorted_file[filesno];
        print_file_name_and_frills(f, pos);
        name_length = length_of_file_name_and_frills(f);
        max_name_length = line_fmt.col_arr[col];
    }
    put_char('\n');
}

// The comma ends the earlier line; a line takes the next entry only while
// the entry and its ", " stay strictly below the line width.
void print_with_commas() {
    std::size_t pos = 0;
    for (std::size_t filesno = 0; filesno < cwd_n_used; filesno++) {
        const fileinfo *f = sorted_file[filesno];
        const std::size_t len = length_of_file_name_and_frills(f);
        if (filesno != 0) {
            char separator;
            if (pos + len + 2 < settings.line_length) {
                pos += 2;
                separator = ' ';
            } else {
                pos = 0;
                separator = '\n';
            }
            put_char(',');
            put_char(separator);
        }
        print_file_name_and_frills(f, pos);
        pos += len;
    }
    put_char('\n');
}

}  // namespace

// A tab that would advance a single column is written only when the tab
// stop after it does not pass TO either; otherwise a space fills it.
void indent(std::size_t from, std::size_t to) {
    const std::size_t tabsize = settings.tabsize;
    while (from < to) {
        if (tabsize != 0 && to / tabsize > (from + 1) / tabsize) {
            put_char('\t');
            from += tabsize - from % tabsize;
        } else {
            put_char(' ');
            from++;
        }
    }
}

void print_current_files() {
    switch (settings.format) {
        case Format::one_per_line:
            for (std::size_t i = 0; i < cwd_n_used; i++) {
                print_file_name_and_frills(sorted_file[i], 0);
                put_char('\n');
            }
            break;
        case Format::many_per_line:
            print_many_per_line();
            break;
        case Format::horizontal:
            print_horizontal();
            break;
        case Format::with_commas:
            print_with_commas();
            break;
        case Format::long_format:
            for (std::size_t i = 0; i < cwd_n_used; i++) {
                set_normal_color();
                print_long_format(sorted_file[i]);
                put_char('\n');
                nimbe_pos++;
            }
            break;
    }
}

}  // namespace vek
