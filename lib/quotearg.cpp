#include "quotearg.h"

#include <ctype.h>
#include <errno.h>
#include <libintl.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "localcharset.h"
#include "xmalloc.h"

namespace vek {

const char *const quoting_style_args[] = {
    "literal", "shell", "shell-always", "c", "c-maybe", "escape", "locale", "clocale", nullptr,
};

const quoting_style quoting_style_vals[] = {
    literal_quoting_style, shell_quoting_style,  shell_always_quoting_style, c_quoting_style,
    c_maybe_quoting_style, escape_quoting_style, locale_quoting_style,       clocale_quoting_style,
};

namespace {

quoting_options default_quoting_options;

// Arguments inside diagnostics.
const quoting_options quote_quoting_options = {locale_quoting_style, 0, {}, nullptr, nullptr};

struct Slotvec {
    std::size_t size;
    char *val;
};

// Slot 0 starts in static storage so that the usual short diagnostic
// allocates nothing.
char slot0[256];
Slotvec slotvec0 = {sizeof slot0, slot0};
Slotvec *slotvec = &slotvec0;
std::size_t nslots = 1;

quoting_options *options_or_default(quoting_options *o) {
    return o ? o : &default_quoting_options;
}

const quoting_options *options_or_default(const quoting_options *o) {
    return o ? o : &default_quoting_options;
}

quoting_options quoting_options_from_style(quoting_style style) {
    if (style == custom_quoting_style) abort();
    quoting_options o{};
    o.style = style;
    return o;
}

bool ascii_equal_ignoring_case(const char *a, const char *b) {
    for (;; a++, b++) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if ('a' <= ca && ca <= 'z') ca -= 'a' - 'A';
        if ('a' <= cb && cb <= 'z') cb -= 'a' - 'A';
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

// The quote mark for MSGID ("`" opens, "'" closes): a translation if the
// catalogue has one, else typographic marks when the character set has them.
const char *gettext_quote(const char *msgid, quoting_style s) {
    const char *translation = dcgettext(nullptr, msgid, LC_MESSAGES);
    if (translation != msgid) return translation;
    const char *charset = locale_charset();
    bool opening = msgid[0] == '`';
    if (ascii_equal_ignoring_case(charset, "UTF-8"))
        return opening ? "\xe2\x80\x98" : "\xe2\x80\x99";
    if (ascii_equal_ignoring_case(charset, "GB18030")) return opening ? "\xa1\xae" : "\xa1\xaf";
    return s == clocale_quoting_style ? "\"" : "'";
}

// Counts every byte but stores only those that fit, so that a caller with a
// short buffer learns the full length.
struct Sink {
    char *buffer;
    std::size_t size;
    std::size_t len;

    void put(char c) {
        if (len < size) buffer[len] = c;
        len++;
    }
    void put(const char *s) {
        while (*s)
            put(*s++);
    }
    void put_octal(unsigned char b) {
        put('\\');
        put(static_cast<char>('0' + (b >> 6)));
        put(static_cast<char>('0' + ((b >> 3) & 7)));
        put(static_cast<char>('0' + (b & 7)));
    }
};

bool in_set(unsigned char c, const char *set) {
    return c != '\0' && strchr(set, c) != nullptr;
}

// Bytes that are safe in every style and in every locale's character set.
bool is_plain_byte(unsigned char c) {
    return ('0' <= c && c <= '9') || ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z') ||
           in_set(c, "%+,-./:]_");
}

// Bytes a shell acts on wherever they stand in a word.
bool is_shell_special(unsigned char c) {
    return in_set(c, " !\"$&()*;<=>[^`|");
}

// Third characters that make a trigraph after two question marks.
bool is_trigraph_char(unsigned char c) {
    return in_set(c, "!'()-/<=>");
}

// Trailing bytes of a multibyte character that a shell would still act on.
bool is_shell_special_trail(unsigned char c) {
    return in_set(c, "[\\^`|");
}

char control_letter(unsigned char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return '\0';
    }
}

// The byte at ARG[I], as the classification tables see it.
unsigned char byte_at(const char *arg, std::size_t i) {
    return static_cast<unsigned char>(arg[i]);
}

// What one pass quotes with.  The second pass of a name gets the first one's
// effective style, no QA_ELIDE_OUTER_QUOTES and no extra characters.
struct Pass_options {
    quoting_style style;
    int flags;
    const std::uint32_t *quote_these_too;  // bit c%32 of word c/32; null for none
    const char *left_quote;                // the custom style's quotes
    const char *right_quote;
};

// What the style means for a pass, settled before its first byte.
struct Setup {
    quoting_style style;  // effective: shell-always for shell, c for c-maybe
    bool elide_outer_quotes;
    bool backslash_escapes;
    const char *opening_quote;  // written first unless eliding; null for none
    const char *quote_string;   // the closing quote; null for none
    std::size_t quote_string_len;
    bool shell_eliding;       // shell-always without its outer quotes
    bool escape_unprintable;  // QA_ESCAPE_UNPRINTABLE in a style without escapes
    bool unibyte_locale;
};

Setup set_up(const Pass_options &o) {
    Setup s{};
    s.style = o.style;
    s.elide_outer_quotes = (o.flags & QA_ELIDE_OUTER_QUOTES) != 0;
    s.unibyte_locale = MB_CUR_MAX == 1;

    switch (o.style) {
        case c_maybe_quoting_style:
            s.style = c_quoting_style;
            s.elide_outer_quotes = true;
            [[fallthrough]];
        case c_quoting_style:
            s.opening_quote = "\"";
            s.backslash_escapes = true;
            s.quote_string = "\"";
            break;
        case escape_quoting_style:
            s.backslash_escapes = true;
            s.elide_outer_quotes = false;
            break;
        case locale_quoting_style:
        case clocale_quoting_style:
        case custom_quoting_style: {
            const char *left_quote = o.left_quote;
            const char *right_quote = o.right_quote;
            if (o.style != custom_quoting_style && !(left_quote && right_quote)) {
                // TRANSLATORS: the opening quote mark around names and
                // arguments in messages and in the locale quoting style.
                left_quote = gettext_quote("`", o.style);
                // TRANSLATORS: the closing quote mark, to match the opening one.
                right_quote = gettext_quote("'", o.style);
            }
            // A custom style chosen without its quote strings.
            if (!left_quote || !right_quote) abort();
            s.opening_quote = left_quote;
            s.backslash_escapes = true;
            s.quote_string = right_quote;
            break;
        }
        case shell_quoting_style:
            s.style = shell_always_quoting_style;
            s.elide_outer_quotes = true;
            [[fallthrough]];
        case shell_always_quoting_style:
            s.opening_quote = "'";
            s.quote_string = "'";
            break;
        case literal_quoting_style:
            s.elide_outer_quotes = false;
            break;
        default:
            abort();
    }

    if (s.quote_string) s.quote_string_len = strlen(s.quote_string);
    s.shell_eliding = s.style == shell_always_quoting_style && s.elide_outer_quotes;
    // Only styles without escapes of their own copy bytes raw.
    s.escape_unprintable = (o.flags & QA_ESCAPE_UNPRINTABLE) && !s.backslash_escapes;
    return s;
}

// The character, or invalid or incomplete sequence, that starts at a byte of
// the character path.
struct Char_scan {
    std::size_t m;  // its bytes; 0 for an invalid sequence, taken as one byte
    bool printable;
    // A trailing byte a shell would act on, found while eliding shell quotes:
    // the pass must start again with the quotes.
    bool shell_special_trail;
};

Char_scan scan_character(const char *arg, std::size_t argsize, std::size_t i, const Setup &s) {
    if (s.unibyte_locale) return {1, isprint(byte_at(arg, i)) != 0, false};

    Char_scan scan{0, true, false};
    mbstate_t state{};
    for (;;) {
        wchar_t w;
        const std::size_t k = mbrtowc(&w, arg + i + scan.m, argsize - (i + scan.m), &state);
        if (k == 0) break;
        if (k == static_cast<std::size_t>(-1)) {
            scan.printable = false;
            break;
        }
        if (k == static_cast<std::size_t>(-2)) {
            scan.printable = false;
            // A shell reads the bytes of a sequence cut short one by one (in
            // GB18030 they may be a backslash, an apostrophe or a space), so
            // the shell styles quote them one by one.
            if (s.style == shell_always_quoting_style) break;
            while (i + scan.m < argsize && arg[i + scan.m])
                scan.m++;
            break;
        }
        if (s.shell_eliding) {
            for (std::size_t j = 1; j < k; j++) {
                if (is_shell_special_trail(byte_at(arg, i + scan.m + j))) {
                    scan.shell_special_trail = true;
                    return scan;
                }
            }
        }
        // mbrtowc stores only characters of the locale, and wint_t holds
        // every wchar_t value.
        if (!iswprint(static_cast<wint_t>(w))) scan.printable = false;
        scan.m += k;
        if (mbsinit(&state)) break;
    }
    return scan;
}

enum class Emit { plain, backslashed, done };

// One pass over ARG.  Returns false when the outer quotes turn out to be
// needed although this pass elides them.
bool quote_pass(Sink &out, const char *arg, std::size_t argsize, const Pass_options &o,
                const Setup &s) {
    if (s.opening_quote && !s.elide_outer_quotes) out.put(s.opening_quote);

    for (std::size_t i = 0; i < argsize; i++) {
        unsigned char c = byte_at(arg, i);
        bool is_right_quote = false;
        Emit how = Emit::plain;

        if (s.backslash_escapes && s.quote_string_len && i + s.quote_string_len <= argsize &&
            memcmp(arg + i, s.quote_string, s.quote_string_len) == 0) {
            if (s.elide_outer_quotes) return false;
            is_right_quote = true;
        }

        switch (c) {
            case '\0':
                if (s.backslash_escapes) {
                    if (s.elide_outer_quotes) return false;
                    out.put('\\');
                    // Keep a following digit from joining the octal escape.
                    if (i + 1 < argsize && '0' <= arg[i + 1] && arg[i + 1] <= '9') {
                        out.put('0');
                        out.put('0');
                    }
                    c = '0';
                } else if (o.flags & QA_ELIDE_NULL_BYTES) {
                    how = Emit::done;
                } else if (s.escape_unprintable) {
                    if (s.elide_outer_quotes) return false;
                    out.put_octal(0);
                    how = Emit::done;
                }
                break;

            case '\t':
            case '\n':
            case '\r':
                if (s.shell_eliding) return false;
                [[fallthrough]];
            case '\a':
            case '\b':
            case '\v':
            case '\f':
                if (s.backslash_escapes || s.escape_unprintable) {
                    c = static_cast<unsigned char>(control_letter(c));
                    how = Emit::backslashed;
                }
                break;

            case '\\':
                if (s.backslash_escapes && s.elide_outer_quotes && s.quote_string_len) {
                    // Bare in c-maybe: a lone backslash is unambiguous there.
                    out.put('\\');
                    how = Emit::done;
                } else if (s.shell_eliding) {
                    return false;
                } else if (s.backslash_escapes) {
                    how = Emit::backslashed;
                }
                break;

            case '\'':
                if (s.style == shell_always_quoting_style) {
                    if (s.elide_outer_quotes) return false;
                    // Close the quote, escape the apostrophe, and reopen with
                    // the apostrophe emitted below.
                    out.put("'\\'");
                }
                break;

            case '?':
                if (s.style == shell_always_quoting_style) {
                    if (s.elide_outer_quotes) return false;
                } else if (s.style == c_quoting_style && (o.flags & QA_SPLIT_TRIGRAPHS) &&
                           i + 2 < argsize && arg[i + 1] == '?' &&
                           is_trigraph_char(byte_at(arg, i + 2))) {
                    if (s.elide_outer_quotes) return false;
                    out.put("?\"\"?");
                    i += 2;
                    c = byte_at(arg, i);
                }
                break;

            case '{':
            case '}':
                if (argsize != 1) break;
                [[fallthrough]];
            case '#':
            case '~':
                if (i == 0 && s.shell_eliding) return false;
                break;

            default: {
                if (is_shell_special(c)) {
                    if (s.shell_eliding) return false;
                    break;
                }
                if (is_plain_byte(c)) break;

                // A byte that may start a multibyte character or be unprintable.
                const Char_scan scan = scan_character(arg, argsize, i, s);
                if (scan.shell_special_trail) return false;
                const bool escape =
                    (s.backslash_escapes || s.escape_unprintable) && !scan.printable;
                if (scan.m > 1 || escape) {
                    const std::size_t n = scan.m > 1 ? scan.m : 1;
                    for (std::size_t j = 0; j < n; j++) {
                        const unsigned char b = byte_at(arg, i + j);
                        if (escape) {
                            if (s.elide_outer_quotes) return false;
                            out.put_octal(b);
                        } else {
                            if (j == 0 && is_right_quote) out.put('\\');
                            out.put(static_cast<char>(b));
                        }
                    }
                    i += n - 1;
                    how = Emit::done;
                }
                break;
            }
        }

        if (how == Emit::done) continue;
        if (how == Emit::plain) {
            const bool extra = (s.backslash_escapes || s.elide_outer_quotes) && o.quote_these_too &&
                               ((o.quote_these_too[c / 32] >> (c % 32)) & 1);
            if (extra || is_right_quote) how = Emit::backslashed;
        }
        if (how == Emit::backslashed) {
            if (s.elide_outer_quotes) return false;
            out.put('\\');
        }
        out.put(static_cast<char>(c));
    }

    // An empty name must still show as a word to the shell.
    if (out.len == 0 && s.shell_eliding) return false;
    if (s.quote_string && !s.elide_outer_quotes) out.put(s.quote_string);
    if (out.len < out.size) out.buffer[out.len] = '\0';
    return true;
}

std::size_t quotearg_buffer_restyled(char *buffer, std::size_t buffersize, const char *arg,
                                     std::size_t argsize, const Pass_options &o) {
    if (argsize == SIZE_MAX) argsize = strlen(arg);
    const Setup setup = set_up(o);
    Sink out{buffer, buffersize, 0};
    if (quote_pass(out, arg, argsize, o, setup)) return out.len;
    // With the outer quotes in place the extra characters need no escaping,
    // and this second pass never elides, so it cannot come back here.
    const Pass_options again{setup.style, o.flags & ~QA_ELIDE_OUTER_QUOTES, nullptr, o.left_quote,
                             o.right_quote};
    Sink redo{buffer, buffersize, 0};
    quote_pass(redo, arg, argsize, again, set_up(again));
    return redo.len;
}

std::size_t quote_with(char *buffer, std::size_t buffersize, const char *arg, std::size_t argsize,
                       const quoting_options *o, int flags) {
    return quotearg_buffer_restyled(
        buffer, buffersize, arg, argsize,
        {o->style, flags, o->quote_these_too, o->left_quote, o->right_quote});
}

char *quotearg_n_options(int n, const char *arg, std::size_t argsize,
                         const quoting_options *options) {
    int saved_errno = errno;
    if (n < 0) abort();
    std::size_t slot = static_cast<std::size_t>(n);

    if (nslots <= slot) {
        bool preallocated = slotvec == &slotvec0;
        std::size_t new_nslots = slot + 1;
        Slotvec *grown = xnrealloc_of(preallocated ? nullptr : slotvec, new_nslots);
        if (preallocated) grown[0] = slotvec0;
        memset(grown + nslots, 0, (new_nslots - nslots) * sizeof(Slotvec));
        slotvec = grown;
        nslots = new_nslots;
    }

    // The caller gets no length back, so embedded NULs would be invisible.
    int flags = options->flags | QA_ELIDE_NULL_BYTES | QA_ESCAPE_UNPRINTABLE;
    std::size_t size = slotvec[slot].size;
    char *val = slotvec[slot].val;
    std::size_t qsize = quote_with(val, size, arg, argsize, options, flags);
    if (size <= qsize) {
        slotvec[slot].size = size = qsize + 1;
        if (val != slot0) free(val);
        slotvec[slot].val = val = xcharalloc(size);
        quote_with(val, size, arg, argsize, options, flags);
    }

    errno = saved_errno;
    return val;
}

}  // namespace

quoting_options *clone_quoting_options(quoting_options *o) {
    int saved_errno = errno;
    auto *p = static_cast<quoting_options *>(xmemdup(options_or_default(o), sizeof *o));
    errno = saved_errno;
    return p;
}

quoting_style get_quoting_style(const quoting_options *o) {
    return options_or_default(o)->style;
}

void set_quoting_style(quoting_options *o, quoting_style s) {
    options_or_default(o)->style = s;
}

int set_char_quoting(quoting_options *o, char c, int i) {
    unsigned char uc = static_cast<unsigned char>(c);
    std::uint32_t *word = options_or_default(o)->quote_these_too + uc / 32;
    int shift = uc % 32;
    int previous = (*word >> shift) & 1;
    *word ^= static_cast<std::uint32_t>((i & 1) ^ previous) << shift;
    return previous;
}

int set_quoting_flags(quoting_options *o, int i) {
    quoting_options *p = options_or_default(o);
    int previous = p->flags;
    p->flags = i;
    return previous;
}

void set_custom_quoting(quoting_options *o, const char *left_quote, const char *right_quote) {
    if (!left_quote || !right_quote) abort();
    quoting_options *p = options_or_default(o);
    p->style = custom_quoting_style;
    p->left_quote = left_quote;
    p->right_quote = right_quote;
}

std::size_t quotearg_buffer(char *buffer, std::size_t buffersize, const char *arg,
                            std::size_t argsize, const quoting_options *o) {
    const quoting_options *p = options_or_default(o);
    int saved_errno = errno;
    std::size_t r = quote_with(buffer, buffersize, arg, argsize, p, p->flags);
    errno = saved_errno;
    return r;
}

char *quotearg_alloc(const char *arg, std::size_t argsize, const quoting_options *o) {
    return quotearg_alloc_mem(arg, argsize, nullptr, o);
}

char *quotearg_alloc_mem(const char *arg, std::size_t argsize, std::size_t *size,
                         const quoting_options *o) {
    const quoting_options *p = options_or_default(o);
    int saved_errno = errno;
    // Without a size to report, embedded NULs would be invisible.
    int flags = p->flags | (size ? 0 : QA_ELIDE_NULL_BYTES);
    std::size_t bufsize = quote_with(nullptr, 0, arg, argsize, p, flags) + 1;
    char *buf = xcharalloc(bufsize);
    quote_with(buf, bufsize, arg, argsize, p, flags);
    errno = saved_errno;
    if (size) *size = bufsize - 1;
    return buf;
}

void quotearg_free() {
    for (std::size_t i = 1; i < nslots; i++)
        free(slotvec[i].val);
    if (slotvec[0].val != slot0) free(slotvec[0].val);
    if (slotvec != &slotvec0) free(slotvec);
    slotvec0 = {sizeof slot0, slot0};
    slotvec = &slotvec0;
    nslots = 1;
}

char *quotearg_n(int n, const char *arg) {
    return quotearg_n_options(n, arg, SIZE_MAX, &default_quoting_options);
}

char *quotearg_n_mem(int n, const char *arg, std::size_t argsize) {
    return quotearg_n_options(n, arg, argsize, &default_quoting_options);
}

char *quotearg(const char *arg) {
    return quotearg_n(0, arg);
}

char *quotearg_mem(const char *arg, std::size_t argsize) {
    return quotearg_n_mem(0, arg, argsize);
}

char *quotearg_n_style(int n, quoting_style s, const char *arg) {
    const quoting_options o = quoting_options_from_style(s);
    return quotearg_n_options(n, arg, SIZE_MAX, &o);
}

char *quotearg_n_style_mem(int n, quoting_style s, const char *arg, std::size_t argsize) {
    const quoting_options o = quoting_options_from_style(s);
    return quotearg_n_options(n, arg, argsize, &o);
}

char *quotearg_style(quoting_style s, const char *arg) {
    return quotearg_n_style(0, s, arg);
}

char *quotearg_style_mem(quoting_style s, const char *arg, std::size_t argsize) {
    return quotearg_n_style_mem(0, s, arg, argsize);
}

char *quotearg_char_mem(const char *arg, std::size_t argsize, char ch) {
    quoting_options options = default_quoting_options;
    set_char_quoting(&options, ch, 1);
    return quotearg_n_options(0, arg, argsize, &options);
}

char *quotearg_char(const char *arg, char ch) {
    return quotearg_char_mem(arg, SIZE_MAX, ch);
}

char *quotearg_colon(const char *arg) {
    return quotearg_char(arg, ':');
}

char *quotearg_colon_mem(const char *arg, std::size_t argsize) {
    return quotearg_char_mem(arg, argsize, ':');
}

char *quotearg_n_custom_mem(int n, const char *left_quote, const char *right_quote, const char *arg,
                            std::size_t argsize) {
    quoting_options o = default_quoting_options;
    set_custom_quoting(&o, left_quote, right_quote);
    return quotearg_n_options(n, arg, argsize, &o);
}

char *quotearg_n_custom(int n, const char *left_quote, const char *right_quote, const char *arg) {
    return quotearg_n_custom_mem(n, left_quote, right_quote, arg, SIZE_MAX);
}

char *quotearg_custom(const char *left_quote, const char *right_quote, const char *arg) {
    return quotearg_n_custom(0, left_quote, right_quote, arg);
}

char *quotearg_custom_mem(const char *left_quote, const char *right_quote, const char *arg,
                          std::size_t argsize) {
    return quotearg_n_custom_mem(0, left_quote, right_quote, arg, argsize);
}

char *quote_n_mem(int n, const char *arg, std::size_t argsize) {
    return quotearg_n_options(n, arg, argsize, &quote_quoting_options);
}

char *quote_mem(const char *arg, std::size_t argsize) {
    return quote_n_mem(0, arg, argsize);
}

char *quote_n(int n, const char *arg) {
    return quote_n_mem(n, arg, SIZE_MAX);
}

char *quote(const char *arg) {
    return quote_n(0, arg);
}

}  // namespace vek

namespace vek {

void quotearg_plain_bytes(const quoting_options *o, bool plain[256]) {
    const quoting_options *p = options_or_default(o);
    for (int c = 0; c < 256; c++)
        plain[c] = false;
    // Only the styles that can leave an argument bare.
    const quoting_style style = p->style;
    const bool literal = style == literal_quoting_style;
    const bool shell = style == shell_quoting_style;
    const bool escape = style == escape_quoting_style;
    const bool c_maybe = style == c_maybe_quoting_style;
    if (!(literal || shell || escape || c_maybe)) return;

    const bool unibyte_locale = MB_CUR_MAX == 1;
    for (int c = 0x20; c < 0x7f; c++) {
        const unsigned char b = static_cast<unsigned char>(c);
        // The locale must call the character printable, or the engine's
        // escaping styles would escape it.
        bool printable;
        if (unibyte_locale) {
            printable = isprint(b) != 0;
        } else {
            mbstate_t state{};
            wchar_t w;
            const char text = static_cast<char>(b);
            printable = mbrtowc(&w, &text, 1, &state) == 1 && iswprint(static_cast<wint_t>(w));
        }
        if (!printable) continue;
        // Extra characters are escaped in the escaping and eliding styles.
        if (!literal && ((p->quote_these_too[b / 32] >> (b % 32)) & 1)) continue;
        if (shell && (is_shell_special(b) || in_set(b, "\\'?#~{}"))) continue;
        if (escape && b == '\\') continue;
        if (c_maybe && (b == '"' || (b == '?' && (p->flags & QA_SPLIT_TRIGRAPHS)))) continue;
        plain[c] = true;
    }
}

bool quotearg_is_identity(const quoting_options *o) {
    const quoting_options *p = options_or_default(o);
    return p->style == literal_quoting_style && !(p->flags & QA_ESCAPE_UNPRINTABLE);
}

void resolve_quote_marks(quoting_options *o) {
    if (o->style != locale_quoting_style && o->style != clocale_quoting_style) return;
    o->left_quote = gettext_quote("`", o->style);
    o->right_quote = gettext_quote("'", o->style);
}

}  // namespace vek
