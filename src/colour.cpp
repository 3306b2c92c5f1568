#include "colour.h"

#include "output.h"
#include "settings.h"

namespace vek {

namespace {

constexpr bin_str lit(const char (&)[1]) {
    return {0, nullptr};
}
template <std::size_t N>
constexpr bin_str lit(const char (&s)[N]) {
    return {N - 1, s};
}

}  // namespace

// The built-in table; the colour configuration may replace entries.
bin_str color_indicator[] = {
    lit("\033["),   // C_LEFT
    lit("m"),       // C_RIGHT
    lit(""),        // C_END
    lit("0"),       // C_RESET
    lit(""),        // C_NORM
    lit(""),        // C_FILE
    lit("01;34"),   // C_DIR
    lit("01;36"),   // C_LINK
    lit("33"),      // C_FIFO
    lit("01;35"),   // C_SOCK
    lit("01;33"),   // C_BLK
    lit("01;33"),   // C_CHR
    lit(""),        // C_MISSING
    lit(""),        // C_ORPHAN
    lit("01;32"),   // C_EXEC
    lit("01;35"),   // C_DOOR
    lit("37;41"),   // C_SETUID
    lit("30;43"),   // C_SETGID
    lit("37;44"),   // C_STICKY
    lit("34;42"),   // C_OTHER_WRITABLE
    lit("30;42"),   // C_STICKY_OTHER_WRITABLE
    lit("30;41"),   // C_CAP
    lit(""),        // C_MULTIHARDLINK
    lit("\033[K"),  // C_CLR_TO_EOL
};

bool is_colored(indicator_no slot) {
    const bin_str &s = color_indicator[slot];
    const std::size_t len = s.len;
    const char *p = s.string;
    return !(len == 0 || (len == 1 && p[0] == '0') || (len == 2 && p[0] == '0' && p[1] == '0'));
}

void put_indicator(const bin_str *ind) {
    put_bytes(ind->string, ind->len);
}

// Colour output proper arrives with the colour configuration; until then
// names are written without control sequences.
bool print_color_indicator(const fileinfo *, bool) {
    return false;
}
void prep_non_filename_text() {}
void set_normal_color() {}
void process_signals() {}

}  // namespace vek
