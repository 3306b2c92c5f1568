// The language of VEK_COLORS: the 24 colour slots with their two-letter keys
// and built-in values, the decoder of one field and the parser of a whole
// value. vek reads the variable with it and chromset checks what it writes
// with it, so that every value chromset prints is one that vek accepts.
#pragma once
#include <array>
#include <cstddef>

namespace vek {

// A counted byte string; a null string means the slot is not configured.
struct bin_str {
    std::size_t len;
    const char *string;
};

enum indicator_no {
    C_LEFT,
    C_RIGHT,
    C_END,
    C_RESET,
    C_NORM,
    C_FILE,
    C_DIR,
    C_LINK,
    C_FIFO,
    C_SOCK,
    C_BLK,
    C_CHR,
    C_MISSING,
    C_ORPHAN,
    C_EXEC,
    C_DOOR,
    C_SETUID,
    C_SETGID,
    C_STICKY,
    C_OTHER_WRITABLE,
    C_STICKY_OTHER_WRITABLE,
    C_CAP,
    C_MULTIHARDLINK,
    C_CLR_TO_EOL
};

inline constexpr int n_indicators = C_CLR_TO_EOL + 1;
using Indicator_table = std::array<bin_str, n_indicators>;

// The keys of VEK_COLORS, in slot order, then a null pointer.
extern const char *const indicator_name[n_indicators + 1];

namespace color_detail {
constexpr bin_str lit(const char (&)[1]) {
    return {0, nullptr};
}
template <std::size_t N>
constexpr bin_str lit(const char (&s)[N]) {
    return {N - 1, s};
}
}  // namespace color_detail

// The built-in table; the colour configuration may replace entries.
inline constexpr Indicator_table builtin_indicators = {{
    color_detail::lit("\033["),   // C_LEFT
    color_detail::lit("m"),       // C_RIGHT
    color_detail::lit(""),        // C_END
    color_detail::lit("0"),       // C_RESET
    color_detail::lit(""),        // C_NORM
    color_detail::lit(""),        // C_FILE
    color_detail::lit("01;34"),   // C_DIR
    color_detail::lit("01;36"),   // C_LINK
    color_detail::lit("33"),      // C_FIFO
    color_detail::lit("01;35"),   // C_SOCK
    color_detail::lit("01;33"),   // C_BLK
    color_detail::lit("01;33"),   // C_CHR
    color_detail::lit(""),        // C_MISSING
    color_detail::lit(""),        // C_ORPHAN
    color_detail::lit("01;32"),   // C_EXEC
    color_detail::lit("01;35"),   // C_DOOR
    color_detail::lit("37;41"),   // C_SETUID
    color_detail::lit("30;43"),   // C_SETGID
    color_detail::lit("37;44"),   // C_STICKY
    color_detail::lit("34;42"),   // C_OTHER_WRITABLE
    color_detail::lit("30;42"),   // C_STICKY_OTHER_WRITABLE
    color_detail::lit("30;41"),   // C_CAP
    color_detail::lit(""),        // C_MULTIHARDLINK
    color_detail::lit("\033[K"),  // C_CLR_TO_EOL
}};

// One suffix rule; the newest rule is the head of its list.
struct color_ext_type {
    bin_str ext;
    bin_str seq;
    color_ext_type *next;
};

// Decodes one field at *SRC into *DEST, up to ':', the end, or (when
// EQUALS_END) an unescaped '='. Both cursors are advanced and the bytes
// decoded are counted in *OUTPUT_COUNT; false on a syntax error. Decoding
// never produces more bytes than it reads.
bool get_funky_string(char **dest, const char **src, bool equals_end, std::size_t *output_count);

// Parses the whole VALUE into TABLE and pushes its suffix rules onto *LIST;
// every decoded string is written into BUF, which has room for strlen(VALUE)
// bytes. A key that is not in the table is reported ("unrecognized
// prefix"). False on a malformed value: then entries of TABLE may point
// into BUF, and the rules pushed so far are still on *LIST.
bool parse_color_value(const char *value, char *buf, Indicator_table &table, color_ext_type **list);

// Frees every rule of *LIST and empties it.
void free_color_ext_list(color_ext_type **list);

}  // namespace vek
