/*
 * Points program_name and glibc's invocation name into the caller's argv0 without copying, so that
 * string must outlive them.
 */
#include "progname.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vek {

const char *program_name = nullptr;

void set_program_name(const char *argv0) {
    if (!argv0) {
        fputs("A NULL argv[0] was passed through an exec system call.\n", stderr);
        abort();
    }
    const char *slash = strrchr(argv0, '/');
    const char *base = slash ? slash + 1 : argv0;
    // The length test keeps base - 7 inside the string; "/x/.libs/lt-cat" becomes "cat", but
    // "/x/lt-cat" stays whole.
    if (base - argv0 >= 7 && strncmp(base - 7, "/.libs/", 7) == 0) {
        argv0 = base;
        if (strncmp(base, "lt-", 3) == 0) {
            argv0 = base + 3;
            program_invocation_short_name = const_cast<char *>(argv0);
        }
    }
    program_name = argv0;
    program_invocation_name = const_cast<char *>(argv0);
}

}  // namespace vek
