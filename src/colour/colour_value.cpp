/*
 * Decodes the escape language of VEK_COLORS and parses a whole value into a slot table and a list
 * of suffix rules. parse_color_value steps from entry to entry and calls get_funky_string for each
 * field; the two pass cursors on, so that one resumes just where the other stopped. Decoded bytes
 * are packed into the caller's buffer and the table and rules point into it, so it must outlive
 * them. The rules are allocated here, and the caller releases them with free_color_ext_list, also
 * after a failed parse.
 */
#include "colour_value.h"

#include <error.h>

#include <cstdlib>
#include <cstring>

#include "quotearg.h"
#include "translate.h"
#include "xmalloc.h"

namespace vek {

// The keys of VEK_COLORS, in slot order.
const char *const indicator_name[n_indicators + 1] = {
    "lc", "rc", "ec", "rs", "no", "fi", "di", "ln", "pi", "so", "bd", "cd",   "mi",
    "or", "ex", "do", "su", "sg", "st", "ow", "tw", "ca", "mh", "cl", nullptr};
static_assert(sizeof indicator_name / sizeof indicator_name[0] == n_indicators + 1);

namespace {

// The value of the hexadecimal digit C, or -1.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes named by a backslash and a letter.
struct backslash_letter {
    char letter;
    char byte;
};
constexpr backslash_letter backslash_letters[] = {
    {'a', '\a'}, {'b', '\b'}, {'e', 27},   {'f', '\f'}, {'n', '\n'},
    {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'?', 127},  {'_', ' '},
};

// The byte a backslash followed by C stands for (C itself unless it is one
// of the letters).
char backslash_escape(char c) {
    for (const backslash_letter &l : backslash_letters)
        if (l.letter == c) return l.byte;
    // This is what lets \: and \= stand for the delimiters themselves.
    return c;
}

}  // namespace

// *SRC must be null-terminated, and *DEST needs room for as many bytes as are left in it. No
// terminator is written, and both cursors move on failure too.
bool get_funky_string(char **dest, const char **src, bool equals_end, std::size_t *output_count) {
    enum { ST_GND, ST_BACKSLASH, ST_OCTAL, ST_HEX, ST_CARET, ST_END, ST_ERROR } state = ST_GND;
    unsigned char num = 0;  // wraps modulo 256
    const char *p = *src;
    char *q = *dest;

    // Relies on ST_END and ST_ERROR being the last two states.
    while (state < ST_END) {
        const char c = *p;
        switch (state) {
            case ST_GND:
                // The delimiter stays unread, because parse_color_value looks at it to decide what
                // follows.
                if (c == ':' || c == '\0' || (c == '=' && equals_end)) {
                    state = ST_END;
                } else if (c == '\\') {
                    state = ST_BACKSLASH;
                    ++p;
                } else if (c == '^') {
                    state = ST_CARET;
                    ++p;
                } else {
                    *q++ = c;
                    ++p;
                }
                break;

            case ST_BACKSLASH:
                if (c >= '0' && c <= '7') {
                    state = ST_OCTAL;
                    // For \033 the value goes 0, then 0 * 8 + 3 = 3, then 3 * 8 + 3 = 27.
                    num = static_cast<unsigned char>(c - '0');
                } else if (c == 'x' || c == 'X') {
                    state = ST_HEX;
                    num = 0;
                } else if (c == '\0') {
                    state = ST_ERROR;
                    // Keeps p on the terminator by skipping the ++p below.
                    break;
                } else {
                    *q++ = backslash_escape(c);
                    state = ST_GND;
                }
                ++p;
                break;

            case ST_OCTAL:
                if (c >= '0' && c <= '7') {
                    // Takes digits for as long as they come and wraps: \777 is 511 modulo 256 =
                    // 255.
                    num = static_cast<unsigned char>((num << 3) + (c - '0'));
                    ++p;
                } else {
                    *q++ = static_cast<char>(num);
                    // The character after the number is left for ST_GND, which may find the end of
                    // the field in it.
                    state = ST_GND;
                }
                break;

            case ST_HEX:
                if (const int digit = hex_digit_value(c); digit >= 0) {
                    num = static_cast<unsigned char>((num << 4) + digit);
                    ++p;
                } else {
                    *q++ = static_cast<char>(num);
                    // An x without digits ends here at once and yields a zero byte.
                    state = ST_GND;
                }
                break;

            case ST_CARET:
                // Either case gives the same byte: ^G is 0x47 & 0x1f = 7, and ^g is 0x67 & 0x1f =
                // 7.
                if (c >= '@' && c <= '~') {
                    *q++ = static_cast<char>(c & 0x1f);
                    ++p;
                    state = ST_GND;
                } else if (c == '?') {
                    *q++ = 127;
                    ++p;
                    state = ST_GND;
                } else {
                    state = ST_ERROR;
                }
                break;

            case ST_END:
            case ST_ERROR:
                break;
        }
    }

    *output_count = static_cast<std::size_t>(q - *dest);
    *dest = q;
    *src = p;
    return state != ST_ERROR;
}

namespace {

// The index of the slot whose key is LABEL, or -1.
int slot_of_key(const char *label) {
    // The null after the last key ends the search.
    for (int slot = 0; indicator_name[slot]; ++slot)
        if (strcmp(label, indicator_name[slot]) == 0) return slot;
    return -1;
}

// Where the parser of VEK_COLORS stands: before an entry, after the first
// character of a two-character key, after the whole key (an '=' and the
// slot's value follow), after a suffix (an '=' and its sequence follow).
enum class Parse_state { at_entry, in_key, after_key, after_suffix, done, failed };

}  // namespace

bool parse_color_value(const char *value, char *buf, Indicator_table &table,
                       color_ext_type **list) {
    using enum Parse_state;
    const char *p = value;
    char label[] = "??";
    color_ext_type *ext = nullptr;
    Parse_state state = at_entry;

    while (state != done && state != failed) {
        switch (state) {
            case at_entry:
                if (*p == ':') {
                    ++p;
                } else if (*p == '*') {
                    ext = static_cast<color_ext_type *>(xmalloc(sizeof *ext));
                    ext->seq = {0, nullptr};
                    // Linked in before its fields are parsed, so that the caller's list also holds
                    // the node if parsing fails.
                    ext->next = *list;
                    *list = ext;
                    ++p;
                    // Stored before the call, which moves buf past the decoded bytes.
                    ext->ext.string = buf;
                    state = get_funky_string(&buf, &p, true, &ext->ext.len) ? after_suffix : failed;
                } else if (*p == '\0') {
                    state = done;
                } else {
                    label[0] = *p++;
                    state = in_key;
                }
                break;

            case in_key:
                if (*p) {
                    label[1] = *p++;
                    state = after_key;
                } else {
                    state = failed;
                }
                break;

            case after_key: {
                // Stays failed unless each check below passes. p may step past the terminator
                // here, but it is not read again in that state.
                state = failed;
                if (*p++ != '=') break;
                const int slot = slot_of_key(label);
                if (slot < 0) {
                    error(0, 0, translate("unrecognized prefix: %s"), quotearg(label));
                    break;
                }
                bin_str &entry = table[static_cast<std::size_t>(slot)];
                // Written straight into the caller's table, so a parse that fails later leaves the
                // earlier entries changed.
                entry.string = buf;
                if (get_funky_string(&buf, &p, false, &entry.len)) state = at_entry;
                break;
            }

            case after_suffix:
                state = failed;
                // Rejects a suffix without a sequence, such as *.gz: with its ':' where the '='
                // belongs.
                if (*p++ != '=') break;
                ext->seq.string = buf;
                if (get_funky_string(&buf, &p, false, &ext->seq.len)) state = at_entry;
                break;

            case done:
            case failed:
                break;
        }
    }
    return state == done;
}

void free_color_ext_list(color_ext_type **list) {
    while (*list) {
        // The next pointer is read before the node is released. The caller's list ends up null, so
        // a second call does nothing.
        color_ext_type *e = *list;
        *list = e->next;
        free(e);
    }
}

}  // namespace vek
