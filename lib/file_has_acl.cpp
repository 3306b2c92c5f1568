#include "file_has_acl.h"

#include <acl/libacl.h>
#include <errno.h>

namespace vek {

namespace {

// The reasons libacl gives when the file system or kernel cannot hold ACLs
// (ENOTSUP is the same number as EOPNOTSUPP here).
bool acl_unsupported(int err) {
    return err == ENOSYS || err == EOPNOTSUPP || err == EINVAL || err == EBUSY;
}

}  // namespace

int file_has_acl(const char *name, const struct stat *sb) {
    if (S_ISLNK(sb->st_mode)) return 0;
    int ret = acl_extended_file(name);
    if (ret >= 0) return ret;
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
