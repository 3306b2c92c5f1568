// Whether a file carries an access control list beyond its permission bits.
// Answers 1 (it does), 0 (it does not, or the file system has no ACLs) or
// -1 with errno set; nothing is printed.  The answer is the ACL library's
// (acl_extended_file), read from the ACL attributes with one query for a
// file that is not a directory and at most two for a directory.
#pragma once
#include <sys/acl.h>
#include <sys/stat.h>

namespace vek {

// SB is NAME's status as the caller fetched it; a symbolic link never has
// an ACL of its own.  When ACLs are unsupported for NAME the result is 0
// with errno left at the library's reason, so the caller can tell "no ACL"
// from "cannot have one".
int file_has_acl(const char *name, const struct stat *sb);
// The same for NAME in the directory open on DIR_FD, asked relative to the
// directory where the system can (no walk of the whole path), else by PATH,
// the same file's name from the working directory.  May run on several
// threads at once.
int file_has_acl_at(int dir_fd, const char *name, const char *path, const struct stat *sb);
// The same, the path made only when it is needed, as PATH_OF(ARG).
int file_has_acl_at(int dir_fd, const char *name, const char *(*path_of)(void *), void *arg,
                    const struct stat *sb);

// 1 when ACL holds an entry besides the owner, owning-group and other
// entries, 0 when it holds only those, -1 when walking it fails.
int acl_access_nontrivial(acl_t acl);

}  // namespace vek
