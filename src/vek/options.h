// Start-up: the settings from the personality defaults, the environment and
// the options in command-line order, then the colour configuration and the
// settings derived from all of them, published once.
#pragma once

namespace vek {

// Builds and installs the settings; returns the index in ARGV of the first
// operand.  May end the process (help, version, usage errors).
int set_up_settings(int argc, char **argv);

}  // namespace vek
