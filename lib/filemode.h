// The ten-character type-and-permission string of a file mode, followed by
// a space that a caller may overwrite with a marker, in a 12-byte buffer.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

namespace vek {

// The letter for the file type in BITS: one of "-dbclps", '?' when unknown.
char ftypelet(mode_t bits);
// Fills STR[0..11]: type letter, nine permission characters, ' ', NUL.
void strmode(mode_t mode, char *str);
// strmode of STATP's st_mode.
void filemodestring(const struct stat *statp, char *str);

}  // namespace vek
