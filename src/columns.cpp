#include "columns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour.h"
#include "column_layout.h"
#include "entries.h"
#include "long_format.h"
#include "mbswidth.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "settings.h"
#include "sorting.h"

namespace vek {

namespace {

// The width of each entry with its frills, measured once per listing for the
// layout and for the printing that follows, and the widths of the chosen
// layout's columns; both are reused for every listing.
std::vector<std::size_t> entry_lengths;
std::vector<std::size_t> col_arr;

bool commas() {
    return settings.format == Format::with_commas;
}

// An entry whose status could not be fetched has no context looked up.
const char *scontext_text(const fileinfo *f) {
    return f->scontext ? f->scontext : UNKNOWN_SECURITY_CONTEXT;
}

int text_width(const char *text) {
    const int width = ostra_mbswidth(text, 0);
    return width < 0 ? 0 : width;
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

    // Outside the comma format each leading column is as wide as its counter,
    // which covers every entry of the table.
    if (s.print_inode)
        len += 1 + (commas() ? strlen(format_inode(buf, sizeof buf, f))
                             : static_cast<std::size_t>(inode_number_width));
    if (s.print_block_size)
        len += 1 + static_cast<std::size_t>(commas() ? text_width(block_size_text(f, buf))
                                                     : block_size_width);
    if (s.print_scontext)
        len += 1 + (commas() ? strlen(scontext_text(f)) : static_cast<std::size_t>(scontext_width));

    std::size_t name_width;
    quote_name(nullptr, f->name, s.filename_quoting_options, &name_width);
    len += name_width;

    if (s.indicator_style != Indicator_style::none &&
        get_type_indicator(f->stat_ok, f->stat.st_mode, f->filetype))
        len++;
    return len;
}

// The number of columns to use; col_arr receives their widths.
std::size_t calculate_columns(bool by_columns) {
    const std::size_t max_idx = settings.max_idx;
    const std::size_t max_cols = max_idx < cwd_n_used ? max_idx : cwd_n_used;
    entry_lengths.resize(cwd_n_used);
    for (std::size_t filesno = 0; filesno < cwd_n_used; ++filesno)
        entry_lengths[filesno] = length_of_file_name_and_frills(sorted_file[filesno]);
    return fit_columns(entry_lengths, max_cols, settings.line_length, by_columns, col_arr);
}

void print_many_per_line() {
    const std::size_t cols = calculate_columns(true);
    const std::size_t rows = cwd_n_used / cols + (cwd_n_used % cols != 0);

    for (std::size_t row = 0; row < rows; row++) {
        std::size_t col = 0;
        std::size_t filesno = row;
        std::size_t pos = 0;
        while (true) {
            const std::size_t name_length = entry_lengths[filesno];
            const std::size_t max_name_length = col_arr[col++];
            print_file_name_and_frills(sorted_file[filesno], pos);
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
    std::size_t pos = 0;

    std::size_t name_length = entry_lengths[0];
    std::size_t max_name_length = col_arr[0];
    print_file_name_and_frills(sorted_file[0], 0);

    for (std::size_t filesno = 1; filesno < cwd_n_used; ++filesno) {
        const std::size_t col = filesno % cols;
        if (col == 0) {
            put_char('\n');
            pos = 0;
        } else {
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        print_file_name_and_frills(sorted_file[filesno], pos);
        name_length = entry_lengths[filesno];
        max_name_length = col_arr[col];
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
                put_counted('\n');
            }
            break;
    }
}

}  // namespace vek
