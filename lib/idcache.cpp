#include "idcache.h"

#include <errno.h>

#include <cstddef>
#include <cstring>

#include "xalloc_die.h"
#include "xmalloc.h"

namespace vek {

namespace {

// One cached answer; an empty name records an id without a database entry.
struct userid {
    union {
        uid_t u;
        gid_t g;
    } id;
    userid *next;
    char name[];
};

// Most recent answer first: listings tend to repeat the same few owners.
userid *user_alist = nullptr;
userid *nouser_alist = nullptr;
userid *group_alist = nullptr;
userid *nogroup_alist = nullptr;

const Idcache_lookups system_lookups = {getpwuid, getgrgid, getpwnam, getgrnam};
const Idcache_lookups *lookups = &system_lookups;

userid *push_entry(userid **list, const char *name) {
    std::size_t len = strlen(name);
    auto *entry = static_cast<userid *>(xmalloc(offsetof(userid, name) + len + 1));
    memcpy(entry->name, name, len + 1);
    entry->next = *list;
    *list = entry;
    return entry;
}

// Compares first bytes before calling strcmp, which settles most misses.
userid *find_name(userid *list, const char *name) {
    for (userid *tail = list; tail; tail = tail->next)
        if (tail->name[0] == name[0] && strcmp(tail->name, name) == 0) return tail;
    return nullptr;
}

// In the id lists an empty name marks an id without an entry, so the empty
// string must not find it there.
userid *find_named_id(userid *list, const char *name) {
    return name[0] ? find_name(list, name) : nullptr;
}

}  // namespace

const char *getuser(uid_t uid) {
    userid *tail = user_alist;
    while (tail && tail->id.u != uid)
        tail = tail->next;
    if (!tail) {
        errno = 0;
        const struct passwd *pwent = lookups->getpwuid(uid);
        // A lookup that ran out of memory found nothing out.
        if (!pwent && errno == ENOMEM) xalloc_die();
        tail = push_entry(&user_alist, pwent ? pwent->pw_name : "");
        tail->id.u = uid;
    }
    return tail->name[0] ? tail->name : nullptr;
}

const char *getgroup(gid_t gid) {
    userid *tail = group_alist;
    while (tail && tail->id.g != gid)
        tail = tail->next;
    if (!tail) {
        errno = 0;
        const struct group *grent = lookups->getgrgid(gid);
        if (!grent && errno == ENOMEM) xalloc_die();
        tail = push_entry(&group_alist, grent ? grent->gr_name : "");
        tail->id.g = gid;
    }
    return tail->name[0] ? tail->name : nullptr;
}

const uid_t *getuidbyname(const char *user) {
    if (userid *tail = find_named_id(user_alist, user)) return &tail->id.u;
    if (find_name(nouser_alist, user)) return nullptr;
    const struct passwd *pwent = lookups->getpwnam(user);
    if (!pwent) {
        push_entry(&nouser_alist, user);
        return nullptr;
    }
    userid *entry = push_entry(&user_alist, user);
    entry->id.u = pwent->pw_uid;
    return &entry->id.u;
}

const gid_t *getgidbyname(const char *group) {
    if (userid *tail = find_named_id(group_alist, group)) return &tail->id.g;
    if (find_name(nogroup_alist, group)) return nullptr;
    const struct group *grent = lookups->getgrnam(group);
    if (!grent) {
        push_entry(&nogroup_alist, group);
        return nullptr;
    }
    userid *entry = push_entry(&group_alist, group);
    entry->id.g = grent->gr_gid;
    return &entry->id.g;
}

void idcache_set_lookups(const Idcache_lookups *table) {
    lookups = table ? table : &system_lookups;
}

}  // namespace vek
