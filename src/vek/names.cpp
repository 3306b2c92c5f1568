#include "names.h"

#include <wchar.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "colour.h"
#include "hyperlink.h"
#include "icons.h"
#include "mbswidth.h"
#include "output.h"
#include "settings.h"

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

// The quoted text of the last name that needed the quoting engine; on the
// heap, so that listings run with a small stack, and kept for the next one
// (one for each thread that formats names).
std::string &quote_buffer() {
    // Made on first use and kept: the C library registers the destructor of
    // a thread_local object, and aborts when that registration runs out of
    // memory.
    thread_local std::string *buffer = nullptr;
    if (!buffer) buffer = new std::string(8192, '\0');
    return *buffer;
}

// The bytes the listing's quoting copies unchanged, for one set of options.
struct Plain_bytes {
    const quoting_options *options = nullptr;
    bool plain[256] = {};
};

// The length of NAME when quoting with OPTIONS copies it unchanged, one
// column a byte; 0 when the quoting engine must handle it.
std::size_t plain_length(const char *name, const quoting_options *options) {
    // The listing uses two sets of options: for names and for headings.
    thread_local Plain_bytes cache[2];
    Plain_bytes *p = cache[0].options == options || !cache[0].options ? &cache[0] : &cache[1];
    if (p->options != options) {
        p->options = options;
        quotearg_plain_bytes(options, p->plain);
    }
    const unsigned char *s = reinterpret_cast<const unsigned char *>(name);
    std::size_t i = 0;
    while (p->plain[s[i]])
        i++;
    return s[i] == '\0' ? i : 0;
}

}  // namespace

// Writes or measures TEXT (LEN bytes), a name as the quoting options gave
// it, with what cannot be shown replaced when the settings ask for that.
std::size_t show_quoted(Text_sink *out, const char *text, std::size_t len, std::size_t *width) {
    std::size_t displayed = 0;
    if (settings.qmark_funny_chars) {
        std::string &buf = quote_buffer();
        if (text != buf.data()) {
            if (buf.size() <= len) buf.resize(len + 1);
            memcpy(buf.data(), text, len);
            text = buf.data();
        }
        len = sanitise(buf.data(), len, &displayed);
    } else if (width) {
        displayed = printable_width(text, len);
    }
    if (out) out->put(text, len);
    if (width) *width = displayed;
    return len;
}

std::size_t quote_name(Text_sink *out, const char *name, const quoting_options *options,
                       std::size_t *width) {
    // Copied whole, without a look at its bytes, when there is no width to
    // measure and nothing to replace.
    if (!width && !settings.qmark_funny_chars && quotearg_is_identity(options))
        return show_quoted(out, name, strlen(name), nullptr);
    if (const std::size_t len = plain_length(name, options)) {
        if (out) out->put(name, len);
        if (width) *width = len;
        return len;
    }
    if (quotearg_is_identity(options)) return show_quoted(out, name, strlen(name), width);
    return quote_name_simply(out, name, options, width);
}

std::size_t quote_name_simply(Text_sink *out, const char *name, const quoting_options *options,
                              std::size_t *width) {
    std::string &buf = quote_buffer();
    std::size_t len = quotearg_buffer(buf.data(), buf.size(), name, SIZE_MAX, options);
    if (len >= buf.size()) {
        // Long names are quoted whole, never cut.
        buf.resize(len + 1);
        quotearg_buffer(buf.data(), buf.size(), name, SIZE_MAX, options);
    }
    return show_quoted(out, buf.data(), len, width);
}

std::size_t print_name_with_quoting(const Link_directory &links, const fileinfo *f,
                                    bool symlink_target, nimbe_stack *stack,
                                    std::size_t start_col) {
    Text_sink &out = Text_sink::standard_output();
    const char *name = symlink_target ? f->stat->linkname() : f->name;
    // The icon comes before the link and the colour, which cover the name.
    const std::size_t icon = symlink_target ? 0 : put_icon(out, f);
    start_col += icon;
    // Colour goes inside the link.
    const bool link =
        settings.print_hyperlink && !symlink_target && start_entry_link(out, links, name);
    const bool color = settings.print_with_color &&
                       (print_color_indicator(f, symlink_target) || is_colored(C_NORM));

    if (stack) nimbe_push(*stack);
    const std::size_t len = quote_name(&out, name, &settings.filename_quoting_options, nullptr);
    if (stack) nimbe_push(*stack);

    process_signals();
    if (color) {
        prep_non_filename_text();
        const std::size_t line_length = settings.line_length;
        if (len != 0 && start_col / line_length != (start_col + len - 1) / line_length)
            put_indicator(&color_indicator[C_CLR_TO_EOL]);
    }
    if (link) end_link(out);
    return icon + len;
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

bool print_type_indicator(Text_sink &out, bool stat_ok, mode_t mode, Filetype type) {
    char c = get_type_indicator(stat_ok, mode, type);
    if (c) out.put(c);
    return c != 0;
}

}  // namespace vek
