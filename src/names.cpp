#include "names.h"

#include <wchar.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "colour.h"
#include "mbswidth.h"
#include "output.h"
#include "settings.h"
#include "xmalloc.h"

namespace vek {

namespace {

// Replaces what cannot be shown by '?' in place; returns the new length and
// stores the display width.
std::size_t sanitise(char *buf, std::size_t len, std::size_t *width) {
    std::size_t displayed = 0;
    if (MB_CUR_MAX > 1) {
        const char *p = buf;
        const char *plimit = buf + len;
        char *q = buf;
        while (p < plimit) {
            if (is_basic_printable(static_cast<unsigned char>(*p))) {
                *q++ = *p++;
                displayed++;
                continue;
            }
            mbstate_t mbstate{};
            do {
                wchar_t wc;
                std::size_t bytes = mbrtowc(&wc, p, static_cast<std::size_t>(plimit - p), &mbstate);
                if (bytes == static_cast<std::size_t>(-1)) {
                    p++;
                    *q++ = '?';
                    displayed++;
                    break;
                }
                if (bytes == static_cast<std::size_t>(-2)) {
                    p = plimit;
                    *q++ = '?';
                    displayed++;
                    break;
                }
                if (bytes == 0) bytes = 1;
                int w = wcwidth(wc);
                if (w >= 0) {
                    for (; bytes > 0; --bytes)
                        *q++ = *p++;
                    displayed += static_cast<std::size_t>(w);
                } else {
                    p += bytes;
                    *q++ = '?';
                    displayed++;
                }
            } while (!mbsinit(&mbstate));
        }
        len = static_cast<std::size_t>(q - buf);
    } else {
        for (std::size_t i = 0; i < len; i++)
            if (!isprint(static_cast<unsigned char>(buf[i]))) buf[i] = '?';
        displayed = len;
    }
    *width = displayed;
    return len;
}

std::size_t printable_width(const char *buf, std::size_t len) {
    if (MB_CUR_MAX > 1) {
        int w = mbsnwidth(buf, len, 0);
        return w < 0 ? 0 : static_cast<std::size_t>(w);
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < len; i++)
        w += isprint(static_cast<unsigned char>(buf[i])) != 0;
    return w;
}

}  // namespace

std::size_t quote_name(FILE *out, const char *name, const quoting_options *options,
                       std::size_t *width) {
    char smallbuf[8192];
    char *buf = smallbuf;
    std::size_t len = quotearg_buffer(smallbuf, sizeof smallbuf, name, SIZE_MAX, options);
    if (len >= sizeof smallbuf) {
        // Long names are quoted whole, never cut.
        buf = xcharalloc(len + 1);
        quotearg_buffer(buf, len + 1, name, SIZE_MAX, options);
    }

    std::size_t displayed = 0;
    if (settings.qmark_funny_chars)
        len = sanitise(buf, len, &displayed);
    else if (width)
        displayed = printable_width(buf, len);

    if (out) fwrite_unlocked(buf, 1, len, out);
    if (width) *width = displayed;
    if (buf != smallbuf) free(buf);
    return len;
}

std::size_t print_name_with_quoting(const fileinfo *f, bool symlink_target, nimbe_stack *stack,
                                    std::size_t start_col) {
    const char *name = symlink_target ? f->linkname : f->name;
    const bool color = settings.print_with_color &&
                       (print_color_indicator(f, symlink_target) || is_colored(C_NORM));

    if (stack) nimbe_push(*stack);
    std::size_t len = quote_name(stdout, name, settings.filename_quoting_options, nullptr);
    nimbe_pos += len;
    if (stack) nimbe_push(*stack);

    process_signals();
    if (color) {
        prep_non_filename_text();
        const std::size_t line_length = settings.line_length;
        if (len != 0 && start_col / line_length != (start_col + len - 1) / line_length)
            put_indicator(&color_indicator[C_CLR_TO_EOL]);
    }
    return len;
}

char get_type_indicator(bool stat_ok, mode_t mode, Filetype type) {
    using enum Filetype;
    const Indicator_style style = settings.indicator_style;
    if (stat_ok ? S_ISREG(mode) : type == normal)
        return stat_ok && style == Indicator_style::classify &&
                       (mode & (S_IXUSR | S_IXGRP | S_IXOTH))
                   ? '*'
                   : 0;
    if (stat_ok ? S_ISDIR(mode) : (type == directory || type == arg_directory)) return '/';
    if (style == Indicator_style::slash) return 0;
    if (stat_ok ? S_ISLNK(mode) : type == symbolic_link) return '@';
    if (stat_ok ? S_ISFIFO(mode) : type == fifo) return '|';
    if (stat_ok ? S_ISSOCK(mode) : type == sock) return '=';
    return 0;
}

bool print_type_indicator(bool stat_ok, mode_t mode, Filetype type) {
    char c = get_type_indicator(stat_ok, mode, type);
    if (c) put_counted(c);
    return c != 0;
}

}  // namespace vek
