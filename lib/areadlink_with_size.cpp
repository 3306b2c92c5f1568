#include "areadlink_with_size.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace vek {

namespace {

// An expected size above this is not trusted for the first attempt.
constexpr std::size_t initial_limit = 1024;
// readlink cannot report a longer target than this.
constexpr std::size_t max_buffer = SSIZE_MAX;

}  // namespace

char *areadlink_with_size(const char *file, std::size_t size) {
    return areadlinkat_with_size(AT_FDCWD, file, size);
}

char *areadlinkat_with_size(int fd, const char *file, std::size_t size) {
    std::size_t buf_size = size <= initial_limit ? size + 1 : initial_limit + 1;
    for (;;) {
        char *buffer = static_cast<char *>(malloc(buf_size));
        if (!buffer) return nullptr;
        ssize_t r = readlinkat(fd, file, buffer, buf_size);
        if (r < 0 && errno != ERANGE) {
            int saved_errno = errno;
            free(buffer);
            errno = saved_errno;
            return nullptr;
        }
        std::size_t len = r < 0 ? buf_size : static_cast<std::size_t>(r);
        if (len < buf_size) {
            buffer[len] = '\0';
            // A wrong expected size leaves slack; hand back only what is used.
            if (len + 1 < buf_size) {
                char *shrunk = static_cast<char *>(realloc(buffer, len + 1));
                if (shrunk) buffer = shrunk;
            }
            return buffer;
        }
        free(buffer);
        if (buf_size <= max_buffer / 2) {
            buf_size *= 2;
        } else if (buf_size < max_buffer) {
            buf_size = max_buffer;
        } else {
            errno = ENOMEM;
            return nullptr;
        }
    }
}

}  // namespace vek
