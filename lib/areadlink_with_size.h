// Reading a symbolic link's target into a fresh NUL-terminated string.
// The expected size lets the usual case take one readlink and one
// allocation; a wrong size only costs more attempts.
#pragma once
#include <cstddef>

namespace vek {

// SIZE is the expected target length, normally st_size from lstat.  Returns
// a malloc'd copy of FILE's target that the caller frees, or null with
// errno set (ENOMEM when memory or the largest buffer runs out).
char *areadlink_with_size(const char *file, std::size_t size);
// The same for FILE relative to the directory open on FD (or AT_FDCWD).
char *areadlinkat_with_size(int fd, const char *file, std::size_t size);

}  // namespace vek
