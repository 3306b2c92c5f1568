// Extended attribute queries of a file named relative to a directory
// descriptor, made with the kernel's relative calls (no walk of the whole
// path).  A kernel without them, or a filter in front of it that refuses
// them, turns them off for the rest of the run at the first refusal; each
// query then answers false and the caller asks by the file's path.
// May run on several threads at once.
#pragma once
#include <sys/types.h>

#include <cstddef>

namespace vek {

// getxattr (lgetxattr when NOFOLLOW) of ATTRIBUTE of NAME in the directory
// open on DIR_FD, its size only (no value is fetched): true with the answer
// in RESULT (-1 with errno set on failure) when the relative call gave one.
bool getxattr_size_at(int dir_fd, const char *name, const char *attribute, bool nofollow,
                      ssize_t &result);
// listxattr (llistxattr when NOFOLLOW) of NAME in the directory open on
// DIR_FD into LIST of SIZE bytes (its size only when SIZE is 0), answered
// as getxattr_size_at answers.
bool listxattr_at(int dir_fd, const char *name, char *list, std::size_t size, bool nofollow,
                  ssize_t &result);

}  // namespace vek
