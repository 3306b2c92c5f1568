#include "file_has_acl.h"

#include "xattr_at.h"

#include <errno.h>
#include <sys/xattr.h>

namespace vek {

namespace {

// The reasons the system gives when the file system or kernel cannot hold
// ACLs (ENOTSUP is the same number as EOPNOTSUPP here).
bool acl_unsupported(int err) {
    return err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBUSY;
}

// An ACL is stored as a 4-byte header and 8 bytes an entry; the owner,
// owning-group and other entries alone mirror the permission bits.
constexpr ssize_t base_acl_size = 4 + 3 * 8;

// The size of the ACL attribute ATTRIBUTE of the file NAME in the directory
// open on DIR_FD (when DIR_FD is not negative), which is PATH_OF(ARG) from
// the working directory; 0 when it has none, or -1.
ssize_t acl_attribute_size(int dir_fd, const char *name, const char *(*path_of)(void *), void *arg,
                           const char *attribute) {
    ssize_t size;
    if (!getxattr_size_at(dir_fd, name, attribute, false, size))
        size = getxattr(path_of(arg), attribute, nullptr, 0);
    if (size < 0 && errno == ENODATA) return 0;
    return size;
}

}  // namespace

int file_has_acl(const char *name, const struct stat *sb) {
    return file_has_acl_at(-1, nullptr, name, sb);
}

int file_has_acl_at(int dir_fd, const char *name, const char *path, const struct stat *sb) {
    const auto given = [](void *p) { return static_cast<const char *>(p); };
    return file_has_acl_at(dir_fd, name, given, const_cast<char *>(path), sb);
}

int file_has_acl_at(int dir_fd, const char *name, const char *(*path_of)(void *), void *arg,
                    const struct stat *sb) {
    if (S_ISLNK(sb->st_mode)) return 0;
    // An access ACL counts when it has more than the three base entries; a
    // default ACL, which only a directory can have, counts whenever present.
    ssize_t size = acl_attribute_size(dir_fd, name, path_of, arg, "system.posix_acl_access");
    if (size > base_acl_size) return 1;
    if (size >= 0 && S_ISDIR(sb->st_mode)) {
        size = acl_attribute_size(dir_fd, name, path_of, arg, "system.posix_acl_default");
        if (size >= base_acl_size) return 1;
    }
    if (size >= 0) return 0;
    return acl_unsupported(errno) ? 0 : -1;
}

int acl_access_nontrivial(acl_t acl) {
    acl_entry_t entry;
    int got = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry);
    for (; got > 0; got = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        if (acl_get_tag_type(entry, &tag) < 0) return -1;
        if (tag != ACL_USER_OBJ && tag != ACL_GROUP_OBJ && tag != ACL_OTHER) return 1;
    }
    return got;
}

}  // namespace vek
