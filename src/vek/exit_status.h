// The run's exit status: the worst problem seen so far, and the report of
// a file that could not be listed.
#pragma once

namespace vek {

enum { VEK_MINOR_PROBLEM = 1, VEK_FAILURE = 2 };

extern int exit_status;

// A serious problem makes the status VEK_FAILURE; a minor one raises a
// status of 0 to VEK_MINOR_PROBLEM and never lowers it.
void set_exit_status(bool serious);

// Reports FILE with MESSAGE (a format with one %s) and the current errno,
// as a serious problem or a minor one.
void file_failure(bool serious, const char *message, const char *file);

}  // namespace vek
