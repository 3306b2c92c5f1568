// Conversion of a count of units of one size into text in units of another
// size: exact when integer arithmetic allows, optionally scaled to a power of
// 1000 or 1024 with a unit letter, rounded as asked, and with the locale's
// digit grouping.  Also the parsing of block-size texts.  human_readable may
// run on several threads at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "xstrtol.h"

namespace vek {

// Option bits of human_readable; the low two bits are the rounding style.
enum {
    human_ceiling = 0,
    human_round_to_nearest = 1,  // halves go to even
    human_floor = 2,
    human_group_digits = 4,  // the locale's thousands separator between groups
    human_suppress_point_zero = 8,
    human_autoscale = 16,  // largest power of the base that keeps the number >= 1
    human_base_1024 = 32,
    human_space_before_unit = 64,
    human_SI = 128,  // append the unit letter
    human_B = 256,   // append 'B', after 'i' for a power of 1024
};

// Room human_readable needs: a number part of at most 648 bytes (39 digits
// with a separator of up to 16 bytes between groups), a suffix of at most 4
// (space, letter, 'i', 'B') and the terminating NUL.
constexpr std::size_t LONGEST_HUMAN_READABLE = 653;

// Formats N * FROM_BLOCK_SIZE / TO_BLOCK_SIZE (TO_BLOCK_SIZE not 0) under
// OPTS into BUF, which holds LONGEST_HUMAN_READABLE bytes, and returns where
// the text starts inside BUF.
char *human_readable(std::uintmax_t n, char *buf, int opts, std::uintmax_t from_block_size,
                     std::uintmax_t to_block_size);

// Parses a block-size SPEC ("human-readable", "si", a size such as "1K" or a
// bare unit such as "MiB", optionally after a "'" for digit grouping) into the
// options and output block size for human_readable.  A null SPEC falls back
// to BLOCK_SIZE, then BLOCKSIZE, then default_block_size().  A failed parse
// stores 0 options and leaves *BLOCK_SIZE as the parse left it, but never 0:
// a zero becomes the default and the result LONGINT_INVALID.
strtol_error human_options(const char *spec, int *opts, std::uintmax_t *block_size);

// 512 when POSIXLY_CORRECT is set, else 1024.
std::uintmax_t default_block_size();

}  // namespace vek
