// User and group names by id, and ids by name, each asked of the system
// databases at most once per process.  Answers, negative ones included, are
// kept until exit and returned as pointers into the cache.  Not thread-safe.
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>

namespace vek {

// The user name for UID, or null when the user database has none.
const char *getuser(uid_t uid);
// The group name for GID, or null when the group database has none.
const char *getgroup(gid_t gid);
// The user id named USER, or null when there is no such user.
const uid_t *getuidbyname(const char *user);
// The group id named GROUP, or null when there is no such group.
const gid_t *getgidbyname(const char *group);

// The database lookups behind the cache.  Tests substitute their own to
// count and script the questions asked.
struct Idcache_lookups {
    struct passwd *(*getpwuid)(uid_t uid);
    struct group *(*getgrgid)(gid_t gid);
    struct passwd *(*getpwnam)(const char *name);
    struct group *(*getgrnam)(const char *name);
};
// Makes later misses ask LOOKUPS, which must stay valid while in use; null
// restores the system library's functions.  Cached answers are kept.
void idcache_set_lookups(const Idcache_lookups *lookups);

}  // namespace vek
