// Directory listing: the pending-directory stack, the hidden-name and
// pattern filters, and the reading and printing of one directory.
#pragma once

namespace vek {

struct pending {
    char *name;      // null marks the end of a directory's subdirectories
    char *realname;  // shown in the heading instead of name when set
    bool command_line_arg;
    pending *next;
};

extern pending *pending_dirs;

void add_ignore_pattern(const char *pattern);
void add_hide_pattern(const char *pattern);

// With recursion: the set of directories being listed, which refuses to
// enter one of them again; at the end it must be empty.
void init_loop_detection();
void end_loop_detection();

void queue_directory(const char *name, const char *realname, bool command_line_arg);
// Moves the directories of the sorted table to the pending stack; DIRNAME is
// null at the command-line level, else the directory just read.
void extract_dirs_from_files(const char *dirname, bool command_line_arg);

// Lists every pending directory.  CMDLINE_PRINTED says whether entries were
// printed at the command-line level; N_FILES is the number of operands.
void list_pending_dirs(bool cmdline_printed, int n_files);

}  // namespace vek
