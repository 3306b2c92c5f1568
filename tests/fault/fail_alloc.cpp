// LD_PRELOAD shim that makes one allocation of the program fail. Every call
// of malloc, calloc, realloc, reallocarray and the aligned allocators counts
// (the C++ operator new allocates through malloc, and the C library's own
// allocations go through these too); the one numbered VEK_FAIL_ALLOC (from 1)
// returns null with errno ENOMEM, every other one succeeds. When
// VEK_ALLOC_COUNT_FILE names a file, the number of allocations made is
// written to it at exit.
//
// Allocations made inside the user and group database lookups are counted
// but never fail: the C library's name service code crashes when one does,
// which is no fault of the program's (its handling of a lookup that runs
// out of memory has a test of its own).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t n, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

unsigned long fail_at;  // 0: none fails
unsigned long count;

// Reads a decimal number without the C library, which may allocate.
unsigned long number(const char *s) {
    unsigned long n = 0;
    for (; s && *s >= '0' && *s <= '9'; s++)
        n = n * 10 + static_cast<unsigned long>(*s - '0');
    return n;
}

// The count file's name, kept from the start.
char count_file[4096];

// The variables are the program's alone: the programs it starts (git for
// the git column) run without a failing allocation and write no count.
__attribute__((constructor)) void start() {
    fail_at = number(getenv("VEK_FAIL_ALLOC"));
    if (const char *file = getenv("VEK_ALLOC_COUNT_FILE"))
        for (std::size_t i = 0; file[i] && i + 1 < sizeof count_file; i++)
            count_file[i] = file[i];
    unsetenv("VEK_FAIL_ALLOC");
    unsetenv("VEK_ALLOC_COUNT_FILE");
}

__attribute__((destructor)) void finish() {
    const char *file = count_file;
    if (!*file) return;
    char digits[24];
    char *p = digits + sizeof digits;
    *--p = '\n';
    unsigned long n = __atomic_load_n(&count, __ATOMIC_RELAXED);
    do
        *--p = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (write(fd, p, static_cast<std::size_t>(digits + sizeof digits - p)) < 0) {
        // nothing to do: the caller sees a missing count
    }
    close(fd);
}

// True for the allocation that is to fail. The count is atomic, so that
// with several threads allocating each number is given out once.
thread_local bool in_user_database = false;

bool failing() {
    if (__atomic_add_fetch(&count, 1, __ATOMIC_RELAXED) != fail_at || in_user_database)
        return false;
    errno = ENOMEM;
    return true;
}

// Calls the C library's NAME with ARG, its allocations spared.
template <typename Result, typename Arg>
Result *spared(const char *name, Arg arg) {
    in_user_database = true;
    using Lookup = Result *(*)(Arg);
    static_assert(sizeof(Lookup) == sizeof(void *));
    Lookup lookup;
    void *symbol = dlsym(RTLD_NEXT, name);
    __builtin_memcpy(&lookup, &symbol, sizeof lookup);
    Result *r = lookup ? lookup(arg) : nullptr;
    in_user_database = false;
    return r;
}

}  // namespace

extern "C" {

struct passwd *getpwuid(uid_t uid) {
    return spared<struct passwd>("getpwuid", uid);
}
struct group *getgrgid(gid_t gid) {
    return spared<struct group>("getgrgid", gid);
}
struct passwd *getpwnam(const char *name) {
    return spared<struct passwd>("getpwnam", name);
}
struct group *getgrnam(const char *name) {
    return spared<struct group>("getgrnam", name);
}

void *malloc(std::size_t size) {
    return failing() ? nullptr : __libc_malloc(size);
}

void *calloc(std::size_t n, std::size_t size) {
    return failing() ? nullptr : __libc_calloc(n, size);
}

void *realloc(void *p, std::size_t size) {
    return failing() ? nullptr : __libc_realloc(p, size);
}

void *reallocarray(void *p, std::size_t n, std::size_t size) {
    if (size != 0 && n > static_cast<std::size_t>(-1) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return failing() ? nullptr : __libc_realloc(p, n * size);
}

void *memalign(std::size_t alignment, std::size_t size) {
    return failing() ? nullptr : __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    void *p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *result = p;
    return 0;
}

void *valloc(std::size_t size) {
    return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
