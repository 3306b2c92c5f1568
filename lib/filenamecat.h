// Joining a directory name and a file name with exactly one slash between.
#pragma once

namespace vek {

// DIR without trailing slashes (a name of only slashes is kept whole), one
// slash when needed, then ABASE without leading slashes.  When BASE_IN_RESULT
// is not null it receives where the name starts in the result.  Null when
// memory runs out.
char *mfile_name_concat(const char *dir, const char *abase, char **base_in_result);
// The same, ending the program with "memory exhausted" instead of null.
char *file_name_concat(const char *dir, const char *abase, char **base_in_result);

}  // namespace vek
