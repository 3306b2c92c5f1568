#include "fclose.h"

#include <errno.h>
#include <stdio_ext.h>
#include <unistd.h>

#include "fflush.h"

namespace vek {

int rpl_fclose(FILE *fp) {
    int fd = fileno(fp);
    if (fd < 0) return fclose(fp);

    int saved_errno = 0;
    // An input stream on a pipe or terminal is closed without a flush.
    if ((!__freading(fp) || lseek(fd, 0, SEEK_CUR) != -1) && rpl_fflush(fp) != 0)
        saved_errno = errno;

    int result = fclose(fp);
    if (saved_errno != 0) {
        errno = saved_errno;
        return EOF;
    }
    return result;
}

}  // namespace vek
