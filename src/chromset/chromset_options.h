// chromset's options, one row each, and the decoding of its command line.
#pragma once
#include <span>

#include "option_rows.h"

namespace vek::chromset {

// Bad input: a bad database, an unreadable file, no shell to write for.
inline constexpr int chromset_failure = 1;
// A command line that makes no sense.
inline constexpr int chromset_usage_failure = 2;

enum class Action { unset, bourne_shell, c_shell, print_database, preview };

// What the options decide.
struct Decoding {
    Action action = Action::unset;
};

using Option = Option_row<Decoding>;

// The rows, in the order of the help text and of getopt's table.
extern const std::span<const Option> option_rows;

// Status 0: the help text on standard output; otherwise the hint on
// standard error.  Then exits with STATUS.
[[noreturn]] void usage(int status);

// Decodes the options of ARGV into D; returns the index of the first
// operand.  May end the process (help, version, usage errors).
int decode_options(int argc, char **argv, Decoding &d);

}  // namespace vek::chromset
