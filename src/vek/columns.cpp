#include "columns.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "colour.h"
#include "column_layout.h"
#include "entry_table.h"
#include "icons.h"
#include "line_end.h"
#include "listing.h"
#include "long_format.h"
#include "mbswidth.h"
#include "names.h"
#include "output.h"
#include "positions.h"
#include "printer.h"
#include "settings.h"
#include "tuning.h"

namespace vek {

namespace {

// The entries in display order lie scattered over the table and the names
// over their arena: a loop over them, at entry I, asks for the entry 2 * STEP
// entries on, and for the name of the one STEP entries on, whose entry it
// asked for before, so that the memory waits overlap.
void prefetch_entry(const Entry_table &t, std::size_t i, std::size_t step) {
    if (i + 2 * step < t.cwd_n_used) __builtin_prefetch(t.sorted_file[i + 2 * step]);
    if (i + step < t.cwd_n_used) __builtin_prefetch(t.sorted_file[i + step]->name);
}
using tuning::prefetch_step;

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

// F's leading columns, lined up by W, then DRAWING (a tree's branches,
// DRAWING_WIDTH columns wide) and the name in the directory LINKS names.
std::size_t print_file_name_and_frills(const Column_widths &w, const Link_directory &links,
                                       const fileinfo *f, std::size_t start_col,
                                       std::string_view drawing = {},
                                       std::size_t drawing_width = 0) {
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
    if (!drawing.empty()) put_counted(drawing);

    std::size_t width =
        print_name_with_quoting(links, f, false, nullptr, start_col + drawing_width);
    if (s.indicator_style != Indicator_style::none)
        width += print_type_indicator(Text_sink::standard_output(), f->stat_ok, f->stat->st_mode,
                                      f->filetype);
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
    quote_name(nullptr, f->name, &s.filename_quoting_options, &name_width);
    len += icon_columns(f) + name_width;

    if (s.indicator_style != Indicator_style::none &&
        get_type_indicator(f->stat_ok, f->stat->st_mode, f->filetype))
        len++;
    return len;
}

// The number of columns to use; col_arr receives their widths.
std::size_t calculate_columns(const Entry_table &t, Column_scratch &c, bool by_columns) {
    std::vector<std::size_t> &entry_lengths = c.entry_lengths;
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t max_idx = settings.max_idx;
    const std::size_t max_cols = max_idx < cwd_n_used ? max_idx : cwd_n_used;
    entry_lengths.resize(cwd_n_used);
    for (std::size_t filesno = 0; filesno < cwd_n_used; ++filesno) {
        prefetch_entry(t, filesno, prefetch_step);
        entry_lengths[filesno] = length_of_file_name_and_frills(t.widths, t.sorted_file[filesno]);
    }
    return fit_columns(entry_lengths, max_cols, settings.line_length, by_columns, c.col_arr);
}

}  // namespace

void print_many_per_line(Listing &l) {
    const Entry_table &t = l.table;
    Column_scratch &c = l.columns;
    const std::vector<std::size_t> &entry_lengths = c.entry_lengths;
    const std::vector<std::size_t> &col_arr = c.col_arr;
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t cols = calculate_columns(t, c, true);
    const std::size_t rows = cwd_n_used / cols + (cwd_n_used % cols != 0);

    for (std::size_t row = 0; row < rows; row++) {
        std::size_t col = 0;
        std::size_t filesno = row;
        std::size_t pos = 0;
        while (true) {
            const std::size_t name_length = entry_lengths[filesno];
            const std::size_t max_name_length = col_arr[col++];
            // The same column of the next rows, a line's worth of entries on.
            prefetch_entry(t, filesno, 1);
            print_file_name_and_frills(l.table.widths, l.links, t.sorted_file[filesno], pos);
            filesno += rows;
            if (filesno >= cwd_n_used) break;
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        put_counted('\n');
    }
}

void print_horizontal(Listing &l) {
    const Entry_table &t = l.table;
    Column_scratch &c = l.columns;
    const std::vector<std::size_t> &entry_lengths = c.entry_lengths;
    const std::vector<std::size_t> &col_arr = c.col_arr;
    const std::size_t cwd_n_used = t.cwd_n_used;
    const std::size_t cols = calculate_columns(t, c, false);
    std::size_t pos = 0;

    std::size_t name_length = entry_lengths[0];
    std::size_t max_name_length = col_arr[0];
    print_file_name_and_frills(l.table.widths, l.links, t.sorted_file[0], 0);

    for (std::size_t filesno = 1; filesno < cwd_n_used; ++filesno) {
        const std::size_t col = filesno % cols;
        if (col == 0) {
            put_counted('\n');
            pos = 0;
        } else {
            indent(pos + name_length, pos + max_name_length);
            pos += max_name_length;
        }
        prefetch_entry(t, filesno, prefetch_step);
        print_file_name_and_frills(l.table.widths, l.links, t.sorted_file[filesno], pos);
        name_length = entry_lengths[filesno];
        max_name_length = col_arr[col];
    }
    put_counted('\n');
}

// The comma ends the earlier line; a line takes the next entry only while
// the entry and its ", " stay strictly below the line width.
void print_with_commas(const Listing &l) {
    const Entry_table &t = l.table;
    std::size_t pos = 0;
    for (std::size_t filesno = 0; filesno < t.cwd_n_used; filesno++) {
        prefetch_entry(t, filesno, prefetch_step);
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
        print_file_name_and_frills(l.table.widths, l.links, f, pos);
        pos += len;
    }
    put_counted('\n');
}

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

void print_entry_line(const Listing &l, const fileinfo *f) {
    print_file_name_and_frills(l.table.widths, l.links, f, 0);
    put_counted(line_end());
}

void print_tree_entry_line(const Tree_line &line, const Column_widths &widths) {
    const Settings &s = settings;
    // Most trees: the branches, the plain name and its indicator, without
    // the calls that colour, links, icons and the leading columns need.
    if (!s.print_with_color && !s.print_hyperlink && !s.print_icons && !s.print_inode &&
        !s.print_block_size && !s.print_scontext) {
        const fileinfo *f = line.f;
        if (!line.drawing.empty()) put_counted(line.drawing);
        quote_name(&Text_sink::standard_output(), f->name, &s.filename_quoting_options, nullptr);
        process_signals();
        if (s.indicator_style != Indicator_style::none)
            print_type_indicator(Text_sink::standard_output(), f->stat_ok, f->stat->st_mode,
                                 f->filetype);
        put_counted(line_end());
        return;
    }
    print_file_name_and_frills(widths, line.links, line.f, 0, line.drawing, line.drawing_width);
    put_counted(line_end());
}

void print_one_per_line(const Listing &l) {
    const Entry_table &t = l.table;
    for (std::size_t i = 0; i < t.cwd_n_used; i++) {
        prefetch_entry(t, i, prefetch_step);
        print_entry_line(l, t.sorted_file[i]);
    }
}

}  // namespace vek
