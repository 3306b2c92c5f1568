// The usage hint, the help text and the version text.
#pragma once

namespace vek {

extern const char package_name[];

// Status 0: the help text on standard output; otherwise the hint on
// standard error.  Then exits with STATUS.
[[noreturn]] void usage(int status);

// The command name of this personality.
const char *personality_name();
void print_version();

}  // namespace vek
