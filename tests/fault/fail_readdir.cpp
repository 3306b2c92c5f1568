// LD_PRELOAD shim that makes reading or closing one directory fail. The
// directory is named by its last component; streams on other directories
// are left alone.
//
//   VEK_FAIL_READDIR=NAME:WHEN:ERRNO   WHEN is "first" (the first read fails),
//       "last" (the read that would report the end fails instead) or "once"
//       (the first read fails, the following ones work)
//   VEK_FAIL_CLOSEDIR=NAME:ERRNO        closing succeeds but reports ERRNO
//   VEK_GHOST_ENTRY=NAME:ENTRY          the first read returns a regular file
//       ENTRY that is not there, as if it vanished once read
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

template <typename F>
F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The last component of the directory DIRP reads.
bool is_named(DIR *dirp, const char *name, std::size_t len) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(dirp));
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return false;
    path[n] = '\0';
    const char *slash = strrchr(path, '/');
    const char *last = slash ? slash + 1 : path;
    return strlen(last) == len && memcmp(last, name, len) == 0;
}

// Splits "NAME:REST" from the variable VAR; false when unset or malformed.
bool spec(const char *var, const char **name, std::size_t *len, const char **rest) {
    const char *v = getenv(var);
    const char *colon = v ? strchr(v, ':') : nullptr;
    if (!colon) return false;
    *name = v;
    *len = static_cast<std::size_t>(colon - v);
    *rest = colon + 1;
    return true;
}

// The stream that has failed once already (for "once").
DIR *failed_once;
// The stream that has returned its ghost entry.
DIR *ghost_shown;

}  // namespace

extern "C" {

struct dirent *readdir(DIR *dirp) {
    static auto real = next<struct dirent *(*)(DIR *)>("readdir");
    const char *name, *rest;
    std::size_t len;
    if (spec("VEK_GHOST_ENTRY", &name, &len, &rest) && ghost_shown != dirp &&
        is_named(dirp, name, len)) {
        static struct dirent ghost;
        ghost_shown = dirp;
        ghost.d_type = DT_REG;
        snprintf(ghost.d_name, sizeof ghost.d_name, "%s", rest);
        return &ghost;
    }
    if (!spec("VEK_FAIL_READDIR", &name, &len, &rest) || !is_named(dirp, name, len))
        return real(dirp);
    const char *colon = strchr(rest, ':');
    const int err = colon ? atoi(colon + 1) : EIO;
    const std::size_t when_len = colon ? static_cast<std::size_t>(colon - rest) : strlen(rest);
    auto is = [&](const char *w) {
        return strlen(w) == when_len && memcmp(rest, w, when_len) == 0;
    };
    if (is("first") || (is("once") && failed_once != dirp)) {
        failed_once = dirp;
        errno = err;
        return nullptr;
    }
    if (is("last")) {
        errno = 0;
        struct dirent *e = real(dirp);
        if (!e && errno == 0) errno = err;
        return e;
    }
    return real(dirp);
}

int closedir(DIR *dirp) {
    static auto real = next<int (*)(DIR *)>("closedir");
    if (dirp == ghost_shown) ghost_shown = nullptr;  // a later stream may be at its address
    const char *name, *rest;
    std::size_t len;
    if (!spec("VEK_FAIL_CLOSEDIR", &name, &len, &rest) || !is_named(dirp, name, len))
        return real(dirp);
    if (dirp == failed_once) failed_once = nullptr;
    real(dirp);
    errno = atoi(rest);
    return -1;
}

}  // extern "C"
