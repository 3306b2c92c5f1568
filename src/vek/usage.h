// The usage hint, the help text and the version text.
#pragma once

namespace vek {

// Status 0: the help text on standard output; otherwise the hint on
// standard error.  Then exits with STATUS.
[[noreturn]] void usage(int status);

// The version text of this personality on standard output.
void print_version();

}  // namespace vek
