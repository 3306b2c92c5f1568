// Quoting of arbitrary byte strings for display: file names in listings and
// names or arguments inside diagnostics, in one of several quoting styles.
// Results of the slot wrappers live in buffers owned by this module and stay
// valid until the next call on the same slot number.  Every entry point
// preserves errno.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vek {

enum quoting_style {
    literal_quoting_style = 0,
    shell_quoting_style = 1,
    shell_always_quoting_style = 2,
    c_quoting_style = 3,
    c_maybe_quoting_style = 4,
    escape_quoting_style = 5,
    locale_quoting_style = 6,
    clocale_quoting_style = 7,
    custom_quoting_style = 8,
};

enum quoting_flags {
    QA_ELIDE_NULL_BYTES = 0x01,
    QA_ELIDE_OUTER_QUOTES = 0x02,
    QA_SPLIT_TRIGRAPHS = 0x04,
    // Set by the slot wrappers, whose results go into diagnostics on a
    // terminal: in the styles without backslash escapes, unprintable bytes
    // and characters come out escaped (\n, \033, ...) instead of raw.
    QA_ESCAPE_UNPRINTABLE = 0x08,
};

// The eight style keywords in style order, then a null pointer, and the
// parallel style values.
extern const char *const quoting_style_args[9];
extern const quoting_style quoting_style_vals[8];

struct quoting_options {
    quoting_style style;
    int flags;
    std::uint32_t quote_these_too[8];  // bit c%32 of word c/32: escape byte c
    const char *left_quote;
    const char *right_quote;
};

// A null options pointer stands for the module's default options.
quoting_options *clone_quoting_options(quoting_options *o);
quoting_style get_quoting_style(const quoting_options *o);
void set_quoting_style(quoting_options *o, quoting_style s);
int set_char_quoting(quoting_options *o, char c, int i);
int set_quoting_flags(quoting_options *o, int i);
void set_custom_quoting(quoting_options *o, const char *left_quote, const char *right_quote);
// For the locale styles: looks the quote marks up now (in the message
// catalogue and by the character set) and keeps them in O, so that quoting
// with O makes no look-up of its own, on any thread.
void resolve_quote_marks(quoting_options *o);

// Quotes ARG (ARGSIZE bytes, or NUL-terminated when SIZE_MAX) into BUFFER;
// returns the full length the quoted text needs, without the NUL.
std::size_t quotearg_buffer(char *buffer, std::size_t buffersize, const char *arg,
                            std::size_t argsize, const quoting_options *o);
// Marks in PLAIN the bytes that quoting with O copies unchanged wherever
// they stand: an argument made of these bytes alone quotes to itself, with
// one display column a byte, in the current locale.  Only printable ASCII
// can be marked, and nothing is for the styles that always add quotes.
void quotearg_plain_bytes(const quoting_options *o, bool plain[256]);
// True when quoting with O copies every argument without NUL bytes
// unchanged, whatever bytes it holds.
bool quotearg_is_identity(const quoting_options *o);
char *quotearg_alloc(const char *arg, std::size_t argsize, const quoting_options *o);
char *quotearg_alloc_mem(const char *arg, std::size_t argsize, std::size_t *size,
                         const quoting_options *o);
void quotearg_free();

// The slot wrappers: the result lives in slot N (0 when not given) and stays
// valid until the next call on that slot.  They quote with the options' flags
// plus QA_ELIDE_NULL_BYTES and QA_ESCAPE_UNPRINTABLE.  A negative N aborts.
char *quotearg_n(int n, const char *arg);
char *quotearg_n_mem(int n, const char *arg, std::size_t argsize);
char *quotearg(const char *arg);
char *quotearg_mem(const char *arg, std::size_t argsize);
char *quotearg_n_style(int n, quoting_style s, const char *arg);
char *quotearg_n_style_mem(int n, quoting_style s, const char *arg, std::size_t argsize);
char *quotearg_style(quoting_style s, const char *arg);
char *quotearg_style_mem(quoting_style s, const char *arg, std::size_t argsize);
char *quotearg_char(const char *arg, char ch);
char *quotearg_char_mem(const char *arg, std::size_t argsize, char ch);
char *quotearg_colon(const char *arg);
char *quotearg_colon_mem(const char *arg, std::size_t argsize);
char *quotearg_n_custom(int n, const char *left_quote, const char *right_quote, const char *arg);
char *quotearg_n_custom_mem(int n, const char *left_quote, const char *right_quote, const char *arg,
                            std::size_t argsize);
char *quotearg_custom(const char *left_quote, const char *right_quote, const char *arg);
char *quotearg_custom_mem(const char *left_quote, const char *right_quote, const char *arg,
                          std::size_t argsize);
char *quote_n_mem(int n, const char *arg, std::size_t argsize);
char *quote_mem(const char *arg, std::size_t argsize);
char *quote_n(int n, const char *arg);
char *quote(const char *arg);

}  // namespace vek
