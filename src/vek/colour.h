// Colour slots, the suffix rules read from VEK_COLORS, the colour writers
// used around entry names, and the signal handling that keeps the terminal
// in its default rendition when a coloured listing is interrupted or stopped.
#pragma once
#include <signal.h>

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour_value.h"

namespace vek {

struct fileinfo;
struct Settings;
enum class Filetype : unsigned char;

// The slot of a file with status, by its MODE, among those CONFIGURED says
// are set; the entry's own link count counts even when the mode is its
// target's. Icons are chosen by the same rules.
indicator_no slot_for_mode(const fileinfo *f, mode_t mode, bool (*configured)(indicator_no));
// The slot of an entry whose status is unknown, by its type from the directory.
indicator_no slot_for_type(Filetype type);

// Suffix rules indexed by the last byte of their suffix, so that a name is
// compared only with the rules that can match it. Positions count from the
// newest rule, which wins among several that match.
struct Suffix_index {
    std::vector<const color_ext_type *> rules;  // newest first
    std::vector<std::size_t> by_last_byte[256];
    std::size_t first_empty = SIZE_MAX;  // an empty suffix matches every name

    // In place: a fresh index is too big for a small stack.
    void clear() {
        rules.clear();
        for (std::vector<std::size_t> &list : by_last_byte)
            list.clear();
        first_empty = SIZE_MAX;
    }
};
void build_suffix_index(Suffix_index &x, const color_ext_type *list);
// The value of the newest rule of X matching NAME, or null.
const bin_str *suffix_rule(const Suffix_index &x, const char *name);
// The position of that rule in X.rules, or SIZE_MAX.
std::size_t suffix_rule_index(const Suffix_index &x, const char *name);

// The table in force, read-only once start-up is over.
extern const std::array<bin_str, n_indicators> &color_indicator;

// At start-up, before the derived settings, when colour is on in S: reads
// VEK_COLORS (a bad value is reported and turns colour off in S) and, when
// standard output is a terminal in the foreground, catches the signals that
// would leave it coloured.
void start_color(Settings &s);
// Puts back the built-in table and drops the suffix rules (for tests).
void forget_color_configuration();
// After the last listing output, when colour is on: restores the default
// rendition if needed, flushes, resets the caught signals and delivers the
// stops and the interruption that were recorded.
void end_color();

// False for an empty slot and for the sequences "0" and "00".
bool is_colored(indicator_no slot);

// Writes IND; the first control string of the run is preceded by a reset.
void put_indicator(const bin_str *ind);
// Writes the colour start for F's name (or its link target); true if written.
bool print_color_indicator(const fileinfo *f, bool symlink_target);
// Ends a coloured stretch.
void prep_non_filename_text();
// Starts the normal colour, when one is configured.
void set_normal_color();
// Acts on signals recorded while colour output was active: restores the
// default rendition, flushes, then stops or ends the process.
void process_signals_recorded();
extern volatile sig_atomic_t interrupt_signal;
extern volatile sig_atomic_t stop_signal_count;
inline void process_signals() {
    if (interrupt_signal || stop_signal_count) process_signals_recorded();
}

}  // namespace vek
