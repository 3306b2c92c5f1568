// LD_PRELOAD shim that makes every status, extended-attribute and link query
// of the program wait before it is answered, as a file system reached over a
// network or served by a user-space daemon does, and that can remove an entry
// at the moment it is queried, as another program might during a listing.
//
//   VEK_QUERY_DELAY_US=N   microseconds each query waits (default 2000; 0:
//       none, so that a run with the shim but without the wait serves as the
//       reference of one with it)
//   VEK_QUERY_REMOVE=NAME[:N][,NAME[:N]...]   the Nth query (from 1; default
//       the first) whose last component is NAME removes that entry (unlink,
//       or rmdir for a directory) before it is answered, once per run. The
//       queries of one entry come in a fixed order (status, then ACL, then
//       link), so N picks which of them finds the entry gone, whatever the
//       wait and the number of threads.
//   VEK_QUERY_FS_TYPE=N   fstatfs and statfs report the file system type N
//       (decimal, or hexadecimal after 0x), such as 0x65735546 for FUSE, so
//       that the program takes the file system for one that makes it wait
//
// The queries: stat, lstat, fstat, fstatat (and their *64 names), statx,
// getxattr, lgetxattr, fgetxattr, listxattr, llistxattr, flistxattr,
// readlink, readlinkat, and the same kernel calls (getxattrat and
// listxattrat included) made through syscall(). The settings are read and
// the real functions looked up once, before the program starts; a query
// then only counts with atomics and sleeps, allocating nothing, from any
// thread.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif

namespace {

long delay_us = 2000;
bool fake_type;
unsigned long fs_type;

// One entry to remove: its name (not NUL-terminated: it ends at a comma or
// a colon of the variable), the query that removes it and the queries seen.
struct Removal {
    const char *name = nullptr;
    std::size_t len = 0;
    unsigned long at = 1;
    std::atomic<unsigned long> seen{0};
};
constexpr std::size_t max_removals = 8;
Removal removals[max_removals];
std::size_t n_removals;

// Reads a decimal number at *S without the C library, advancing *S.
unsigned long number(const char **s) {
    unsigned long n = 0;
    for (; **s >= '0' && **s <= '9'; ++*s)
        n = n * 10 + static_cast<unsigned long>(**s - '0');
    return n;
}

// A decimal number, or a hexadecimal one after 0x.
unsigned long any_number(const char *s) {
    if (s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return number(&s);
    unsigned long n = 0;
    for (s += 2;; s++) {
        const char c = *s;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return n;
        n = n * 16 + static_cast<unsigned long>(digit);
    }
}

void read_removals(const char *v) {
    while (v && *v && n_removals < max_removals) {
        Removal &r = removals[n_removals];
        r.name = v;
        while (*v && *v != ',' && *v != ':')
            v++;
        r.len = static_cast<std::size_t>(v - r.name);
        if (*v == ':') {
            v++;
            r.at = number(&v);
            while (*v && *v != ',')
                v++;
        }
        if (r.len > 0) n_removals++;
        if (*v == ',') v++;
    }
}

// The real functions, looked up by name in the libraries after this one.
template <typename F>
struct Real {
    const char *name;
    F fn = nullptr;
    F get() {
        if (!fn) fn = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
        return fn;
    }
};

Real<int (*)(const char *, struct stat *)> real_stat{"stat"}, real_lstat{"lstat"};
Real<int (*)(const char *, struct stat64 *)> real_stat64{"stat64"}, real_lstat64{"lstat64"};
Real<int (*)(int, struct stat *)> real_fstat{"fstat"};
Real<int (*)(int, struct stat64 *)> real_fstat64{"fstat64"};
Real<int (*)(int, const char *, struct stat *, int)> real_fstatat{"fstatat"};
Real<int (*)(int, const char *, struct stat64 *, int)> real_fstatat64{"fstatat64"};
Real<int (*)(int, const char *, int, unsigned, struct statx *)> real_statx{"statx"};
Real<ssize_t (*)(const char *, const char *, void *, std::size_t)> real_getxattr{"getxattr"},
    real_lgetxattr{"lgetxattr"};
Real<ssize_t (*)(int, const char *, void *, std::size_t)> real_fgetxattr{"fgetxattr"};
Real<ssize_t (*)(const char *, char *, std::size_t)> real_listxattr{"listxattr"},
    real_llistxattr{"llistxattr"};
Real<ssize_t (*)(int, char *, std::size_t)> real_flistxattr{"flistxattr"};
Real<ssize_t (*)(const char *, char *, std::size_t)> real_readlink{"readlink"};
Real<ssize_t (*)(int, const char *, char *, std::size_t)> real_readlinkat{"readlinkat"};
Real<long (*)(long, ...)> real_syscall{"syscall"};
Real<int (*)(int, struct statfs *)> real_fstatfs{"fstatfs"};
Real<int (*)(int, struct statfs64 *)> real_fstatfs64{"fstatfs64"};
Real<int (*)(const char *, struct statfs *)> real_statfs{"statfs"};
Real<int (*)(const char *, struct statfs64 *)> real_statfs64{"statfs64"};

__attribute__((constructor)) void start() {
    if (const char *v = getenv("VEK_QUERY_DELAY_US")) {
        const char *p = v;
        delay_us = static_cast<long>(number(&p));
    }
    read_removals(getenv("VEK_QUERY_REMOVE"));
    if (const char *v = getenv("VEK_QUERY_FS_TYPE"); v && *v) {
        fake_type = true;
        fs_type = any_number(v);
    }
    real_stat.get(), real_lstat.get(), real_stat64.get(), real_lstat64.get();
    real_fstat.get(), real_fstat64.get(), real_fstatat.get(), real_fstatat64.get();
    real_statx.get(), real_getxattr.get(), real_lgetxattr.get(), real_fgetxattr.get();
    real_listxattr.get(), real_llistxattr.get(), real_flistxattr.get();
    real_readlink.get(), real_readlinkat.get(), real_syscall.get();
    real_fstatfs.get(), real_fstatfs64.get(), real_statfs.get(), real_statfs64.get();
}

// The answer of a statfs call, with the chosen type.
template <typename Fs>
int typed(int result, Fs *fs) {
    if (result == 0 && fake_type) fs->f_type = static_cast<decltype(fs->f_type)>(fs_type);
    return result;
}

bool last_component_is(const char *path, const Removal &r) {
    const char *last = strrchr(path, '/');
    last = last ? last + 1 : path;
    return strlen(last) == r.len && memcmp(last, r.name, r.len) == 0;
}

// Removes FILE (relative to DIR_FD) when this query is the one chosen for
// it, then waits; errno is left as it was.
void query(int dir_fd, const char *file) {
    const int saved = errno;
    for (std::size_t i = 0; file && i < n_removals; i++) {
        Removal &r = removals[i];
        if (!last_component_is(file, r)) continue;
        if (r.seen.fetch_add(1, std::memory_order_relaxed) + 1 != r.at) continue;
        if (unlinkat(dir_fd, file, 0) != 0 && errno == EISDIR) unlinkat(dir_fd, file, AT_REMOVEDIR);
    }
    if (delay_us > 0) {
        timespec wait{delay_us / 1000000, delay_us % 1000000 * 1000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
    }
    errno = saved;
}

}  // namespace

extern "C" {

int stat(const char *path, struct stat *st) {
    query(AT_FDCWD, path);
    return real_stat.get()(path, st);
}

int stat64(const char *path, struct stat64 *st) {
    query(AT_FDCWD, path);
    return real_stat64.get()(path, st);
}

int lstat(const char *path, struct stat *st) {
    query(AT_FDCWD, path);
    return real_lstat.get()(path, st);
}

int lstat64(const char *path, struct stat64 *st) {
    query(AT_FDCWD, path);
    return real_lstat64.get()(path, st);
}

int fstat(int fd, struct stat *st) {
    query(fd, nullptr);
    return real_fstat.get()(fd, st);
}

int fstat64(int fd, struct stat64 *st) {
    query(fd, nullptr);
    return real_fstat64.get()(fd, st);
}

int fstatat(int dir_fd, const char *file, struct stat *st, int flags) {
    query(dir_fd, file);
    return real_fstatat.get()(dir_fd, file, st, flags);
}

int fstatat64(int dir_fd, const char *file, struct stat64 *st, int flags) {
    query(dir_fd, file);
    return real_fstatat64.get()(dir_fd, file, st, flags);
}

int statx(int dir_fd, const char *file, int flags, unsigned mask, struct statx *st) {
    query(dir_fd, file);
    return real_statx.get()(dir_fd, file, flags, mask, st);
}

ssize_t getxattr(const char *path, const char *attribute, void *value, std::size_t size) {
    query(AT_FDCWD, path);
    return real_getxattr.get()(path, attribute, value, size);
}

ssize_t lgetxattr(const char *path, const char *attribute, void *value, std::size_t size) {
    query(AT_FDCWD, path);
    return real_lgetxattr.get()(path, attribute, value, size);
}

ssize_t fgetxattr(int fd, const char *attribute, void *value, std::size_t size) {
    query(fd, nullptr);
    return real_fgetxattr.get()(fd, attribute, value, size);
}

ssize_t listxattr(const char *path, char *list, std::size_t size) {
    query(AT_FDCWD, path);
    return real_listxattr.get()(path, list, size);
}

ssize_t llistxattr(const char *path, char *list, std::size_t size) {
    query(AT_FDCWD, path);
    return real_llistxattr.get()(path, list, size);
}

ssize_t flistxattr(int fd, char *list, std::size_t size) {
    query(fd, nullptr);
    return real_flistxattr.get()(fd, list, size);
}

ssize_t readlink(const char *path, char *buffer, std::size_t size) {
    query(AT_FDCWD, path);
    return real_readlink.get()(path, buffer, size);
}

ssize_t readlinkat(int dir_fd, const char *file, char *buffer, std::size_t size) {
    query(dir_fd, file);
    return real_readlinkat.get()(dir_fd, file, buffer, size);
}

int fstatfs(int fd, struct statfs *fs) {
    return typed(real_fstatfs.get()(fd, fs), fs);
}

int fstatfs64(int fd, struct statfs64 *fs) {
    return typed(real_fstatfs64.get()(fd, fs), fs);
}

int statfs(const char *path, struct statfs *fs) {
    return typed(real_statfs.get()(path, fs), fs);
}

int statfs64(const char *path, struct statfs64 *fs) {
    return typed(real_statfs64.get()(path, fs), fs);
}

// Every kernel call takes at most six arguments, each passed as a long.
long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long &x : a)
        x = va_arg(ap, long);
    va_end(ap);
    const auto path = [&](int i) { return reinterpret_cast<const char *>(a[i]); };
    switch (number) {
        case SYS_newfstatat:
        case SYS_statx:
        case SYS_readlinkat:
        case SYS_getxattrat:
        case SYS_listxattrat:
            query(static_cast<int>(a[0]), path(1));
            break;
        case SYS_stat:
        case SYS_lstat:
        case SYS_getxattr:
        case SYS_lgetxattr:
        case SYS_listxattr:
        case SYS_llistxattr:
        case SYS_readlink:
            query(AT_FDCWD, path(0));
            break;
        case SYS_fstat:
        case SYS_fgetxattr:
        case SYS_flistxattr:
            query(static_cast<int>(a[0]), nullptr);
            break;
        default:
            break;
    }
    return real_syscall.get()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"
