#include "xattr_at.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace vek {

namespace {

// The kernel's calls that list and read the attributes of a file named
// relative to a directory; Linux gave them the same numbers on every
// architecture.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif

struct xattr_args {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// Cleared for good once the kernel (or a filter in front of it) turns the
// relative calls down.
std::atomic<bool> relative_calls{true};

bool usable(int dir_fd) {
    return dir_fd >= 0 && relative_calls.load(std::memory_order_relaxed);
}

// Whether the relative call's answer N stands.
bool kept(ssize_t n) {
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return true;
    relative_calls.store(false, std::memory_order_relaxed);
    return false;
}

unsigned at_flags(bool nofollow) {
    return nofollow ? AT_SYMLINK_NOFOLLOW : 0;
}

}  // namespace

bool getxattr_size_at(int dir_fd, const char *name, const char *attribute, bool nofollow,
                      ssize_t &result) {
    if (!usable(dir_fd)) return false;
    xattr_args args{};
    const ssize_t n =
        syscall(SYS_getxattrat, dir_fd, name, at_flags(nofollow), attribute, &args, sizeof args);
    if (!kept(n)) return false;
    result = n;
    return true;
}

bool listxattr_at(int dir_fd, const char *name, char *list, std::size_t size, bool nofollow,
                  ssize_t &result) {
    if (!usable(dir_fd)) return false;
    const ssize_t n = syscall(SYS_listxattrat, dir_fd, name, at_flags(nofollow), list, size);
    if (!kept(n)) return false;
    result = n;
    return true;
}

}  // namespace vek
