/*
 * Keeps the first known reason for lost standard output until exit, when closing both streams
 * decides whether the process ends with a failure status.
 */
#include "closeout.h"

#include <errno.h>
#include <error.h>
#include <unistd.h>

#include <cstdio>

#include "close_stream.h"
#include "exitfail.h"
#include "quotearg.h"
#include "translate.h"

namespace vek {

namespace {

const char *file_name = nullptr;
bool ignore_EPIPE = false;
// The errno of the first failed flush_stdout, 0 while there is none.
int flush_errno = 0;

}  // namespace

void close_stdout_set_file_name(const char *file) {
    // Only the pointer is kept, so the string must outlive close_stdout.
    file_name = file;
}

void close_stdout_set_ignore_EPIPE(bool ignore) {
    ignore_EPIPE = ignore;
}

void flush_stdout() {
    const int saved_errno = errno;
    if (fflush(stdout) != 0 && flush_errno == 0) flush_errno = errno;
    errno = saved_errno;
}

void close_stdout_note_error(int err) {
    if (flush_errno == 0) flush_errno = err;
}

void close_stdout() {
    const bool failed = close_stream(stdout) != 0;
    if (failed && flush_errno != 0) errno = flush_errno;
    // An ignored EPIPE, even one kept from an earlier flush, skips message and exit, but stderr is
    // still checked below.
    if (failed && !(ignore_EPIPE && errno == EPIPE)) {
        const char *write_error = translate("write error");
        if (file_name)
            error(0, errno, "%s: %s", quotearg_colon(file_name), write_error);
        else
            error(0, errno, "%s", write_error);
        // Calling exit again from an atexit handler is undefined, hence _exit.
        _exit(exit_failure);
    }
    if (close_stream(stderr) != 0) _exit(exit_failure);
}

}  // namespace vek
