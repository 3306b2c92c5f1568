// The program name used in messages, taken from argv[0] at start-up.
#pragma once

namespace vek {

extern const char *program_name;

// Stores ARGV0 as program_name and as the system library's invocation name,
// dropping a "/.libs/" directory and an "lt-" prefix left by build wrappers.
// A null ARGV0 aborts.
void set_program_name(const char *argv0);

}  // namespace vek
