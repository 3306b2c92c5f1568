// LD_PRELOAD shim that makes reading or closing one directory fail. The
// directory is named by its last component; streams on other directories
// are left alone. Reading is readdir or getdents64 (which the program calls
// on a directory stream's descriptor), both alike.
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
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

template <typename F>
F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The last component of the directory open on FD.
bool is_named(int fd, const char *name, std::size_t len) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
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
// The same for getdents64, by descriptor (-1: none).
int failed_once_fd = -1;
int ghost_shown_fd = -1;

bool is_named(DIR *dirp, const char *name, std::size_t len) {
    return is_named(dirfd(dirp), name, len);
}

// How VEK_FAIL_READDIR's REST ("WHEN:ERRNO") says to fail: *ERR receives
// the error number.
enum class When { first, last, once, other };
When when_to_fail(const char *rest, int *err) {
    const char *colon = strchr(rest, ':');
    *err = colon ? atoi(colon + 1) : EIO;
    const std::size_t when_len = colon ? static_cast<std::size_t>(colon - rest) : strlen(rest);
    auto is = [&](const char *w) {
        return strlen(w) == when_len && memcmp(rest, w, when_len) == 0;
    };
    return is("first")  ? When::first
           : is("last") ? When::last
           : is("once") ? When::once
                        : When::other;
}

// The record of one directory entry that getdents64 fills in.
struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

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
    int err;
    const When when = when_to_fail(rest, &err);
    if (when == When::first || (when == When::once && failed_once != dirp)) {
        failed_once = dirp;
        errno = err;
        return nullptr;
    }
    if (when == When::last) {
        errno = 0;
        struct dirent *e = real(dirp);
        if (!e && errno == 0) errno = err;
        return e;
    }
    return real(dirp);
}

ssize_t getdents64(int fd, void *buffer, size_t length) {
    static auto real = next<ssize_t (*)(int, void *, size_t)>("getdents64");
    const char *name, *rest;
    std::size_t len;
    if (spec("VEK_GHOST_ENTRY", &name, &len, &rest) && ghost_shown_fd != fd &&
        is_named(fd, name, len)) {
        ghost_shown_fd = fd;
        auto *ghost = static_cast<linux_dirent64 *>(buffer);
        const std::size_t name_len = strlen(rest);
        const std::size_t reclen = (offsetof(linux_dirent64, d_name) + name_len + 1 + 7) & ~7ul;
        if (reclen > length) {
            errno = EINVAL;
            return -1;
        }
        memset(ghost, 0, reclen);
        ghost->d_ino = 1;
        ghost->d_reclen = static_cast<unsigned short>(reclen);
        ghost->d_type = DT_REG;
        memcpy(ghost->d_name, rest, name_len);
        const ssize_t got = real(fd, static_cast<char *>(buffer) + reclen, length - reclen);
        return got < 0 ? got : got + static_cast<ssize_t>(reclen);
    }
    if (!spec("VEK_FAIL_READDIR", &name, &len, &rest) || !is_named(fd, name, len))
        return real(fd, buffer, length);
    int err;
    const When when = when_to_fail(rest, &err);
    if (when == When::first || (when == When::once && failed_once_fd != fd)) {
        failed_once_fd = fd;
        errno = err;
        return -1;
    }
    if (when == When::last) {
        const ssize_t got = real(fd, buffer, length);
        if (got != 0) return got;
        errno = err;
        return -1;
    }
    return real(fd, buffer, length);
}

int closedir(DIR *dirp) {
    static auto real = next<int (*)(DIR *)>("closedir");
    if (dirp == ghost_shown) ghost_shown = nullptr;  // a later stream may be at its address
    // A later stream may have its descriptor.
    if (dirfd(dirp) == ghost_shown_fd) ghost_shown_fd = -1;
    if (dirfd(dirp) == failed_once_fd) failed_once_fd = -1;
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
