// The --json writer: one JSON object a listed entry, on a line of its own
// (JSON Lines), in the listing's order, and the status record it needs.
// The entries are examined as for the long format, through statx so that
// the birth time comes too; their status records then carry every time
// stamp, and the reason when the status could not be fetched.
#pragma once
#include <sys/stat.h>

#include <ctime>

#include "arena.h"
#include "entries.h"

namespace vek {

// What fstatat(FD, FILE, ST, FLAGS) does, and the birth time into *BTIME
// (tv_nsec -1 when the file system does not tell it).  Any thread.
int json_fstatat(int fd, const char *file, struct stat *st, int flags, struct timespec *btime);

// A status record for ST, with its birth time BTIME, in ARENA; the caller
// fills the extra part.  Main thread.
full_file_status *keep_json_status(Arena &arena, const struct stat &st,
                                   const struct timespec &btime);
// The status record of an entry whose status could not be fetched, for
// the reason ERR.
const file_status *keep_json_failure(Arena &arena, int err);

// Writes F, or every entry of the sorted table, as JSON objects; F's path is
// its name in the listed directory.
void print_json_entry(const fileinfo *f);
void print_json_entries(const Entry_table &t);

}  // namespace vek
