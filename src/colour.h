// Colour slots and the colour writers used around entry names.
#pragma once
#include <cstddef>

namespace vek {

struct fileinfo;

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

extern bin_str color_indicator[];

// False for an empty slot and for the sequences "0" and "00".
bool is_colored(indicator_no slot);

void put_indicator(const bin_str *ind);
// Writes the colour start for F's name (or its link target); true if written.
bool print_color_indicator(const fileinfo *f, bool symlink_target);
void prep_non_filename_text();
void set_normal_color();
// Acts on signals recorded while colour output was active.
void process_signals();

}  // namespace vek
