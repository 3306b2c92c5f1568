#include "exit_status.h"

#include <errno.h>
#include <error.h>

#include "closeout.h"
#include "quotearg.h"

namespace vek {

int exit_status = 0;

void set_exit_status(bool serious) {
    if (serious)
        exit_status = VEK_FAILURE;
    else if (exit_status == 0)
        exit_status = VEK_MINOR_PROBLEM;
}

void file_failure(bool serious, const char *message, const char *file) {
    const int err = errno;
    flush_stdout();  // error() flushes too, but loses the reason of a failure
    error(0, err, message, quotearg_colon(file));
    set_exit_status(serious);
}

}  // namespace vek
