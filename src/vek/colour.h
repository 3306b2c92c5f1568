// Colour slots, the suffix rules read from VEK_COLORS, the colour writers
// used around entry names, and the signal handling that keeps the terminal
// in its default rendition when a coloured listing is interrupted or stopped.
#pragma once
#include <signal.h>

#include <array>
#include <cstddef>

#include "colour_value.h"

namespace vek {

struct fileinfo;
struct Settings;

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
