// The exit-time check of standard output and standard error, registered
// with atexit so that a lost write is reported once, as "write error".
#pragma once

namespace vek {

void close_stdout_set_file_name(const char *file);
void close_stdout_set_ignore_EPIPE(bool ignore);
// Flushes standard output before the exit, errno unchanged. The stream keeps
// only an error flag, so the reason of the first failure met here is kept for
// the message at exit, when the close itself may have nothing left to fail on.
void flush_stdout();
// Keeps ERR as the reason of a failed write to standard output, for the
// message at exit, unless an earlier failure's is kept.
void close_stdout_note_error(int err);
// Closes both streams; on a failure ends the process with exit_failure.
void close_stdout();

}  // namespace vek
