// Option decoding: personality defaults, the environment, the options in
// command-line order, and the settings derived from them.
#pragma once

namespace vek {

// Fills the settings; returns the index in ARGV of the first operand.  May
// end the process (help, version, usage errors).
int decode_switches(int argc, char **argv);

// The settings that depend on the colour configuration: the link-colour
// check, the dereference default and what each file needs fetched.
void complete_settings();

}  // namespace vek
