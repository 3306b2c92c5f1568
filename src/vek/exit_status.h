// The run's exit status: the worst problem seen so far.
#pragma once

namespace vek {

enum { VEK_MINOR_PROBLEM = 1, VEK_FAILURE = 2 };

extern int exit_status;

// A serious problem makes the status VEK_FAILURE; a minor one raises a
// status of 0 to VEK_MINOR_PROBLEM and never lowers it.
void set_exit_status(bool serious);

}  // namespace vek
