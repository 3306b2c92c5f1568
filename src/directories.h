// Directory listing: the pending-directory stack, the hidden-name and
// pattern filters, and the reading and printing of one directory.
#pragma once

namespace vek {

struct Entry_table;

// With recursion: the set of directories being listed, which refuses to
// enter one of them again; at the end it must be empty.
void init_loop_detection();
void end_loop_detection();

// Pushes a directory to list; a null NAME marks the end of REALNAME's
// subdirectories for the loop detection.
void queue_directory(const char *name, const char *realname, bool command_line_arg);
bool have_pending_dirs();

// Lists every pending directory into TABLE.  CMDLINE_PRINTED says whether
// entries were printed at the command-line level; N_FILES is the number of
// operands.
void list_pending_dirs(Entry_table &table, bool cmdline_printed, int n_files);

}  // namespace vek
