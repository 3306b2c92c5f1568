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

}  // namespace

void close_stdout_set_file_name(const char *file) {
    file_name = file;
}

void close_stdout_set_ignore_EPIPE(bool ignore) {
    ignore_EPIPE = ignore;
}

void close_stdout() {
    if (close_stream(stdout) != 0 && !(ignore_EPIPE && errno == EPIPE)) {
        const char *write_error = translate("write error");
        if (file_name)
            error(0, errno, "%s: %s", quotearg_colon(file_name), write_error);
        else
            error(0, errno, "%s", write_error);
        _exit(exit_failure);
    }
    if (close_stream(stderr) != 0) _exit(exit_failure);
}

}  // namespace vek
