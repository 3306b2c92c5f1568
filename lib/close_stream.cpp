/*
 * Closes a stream and combines its earlier error flag with the close's result.
 */
#include "close_stream.h"

#include <errno.h>
#include <stdio_ext.h>

#include "fclose.h"

namespace vek {

int close_stream(FILE *stream) {
    // Read before the close, after which stream is invalid.
    const bool some_pending = __fpending(stream) != 0;
    const bool prev_fail = ferror(stream) != 0;
    const bool fclose_fail = rpl_fclose(stream) != 0;

    if (prev_fail || (fclose_fail && (some_pending || errno != EBADF))) {
        if (!fclose_fail) errno = 0;
        return EOF;
    }
    return 0;
}

}  // namespace vek
