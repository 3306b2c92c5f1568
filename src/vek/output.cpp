#include "output.h"

#include <errno.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdlib>

#include "closeout.h"
#include "exitfail.h"

namespace vek {

std::size_t nimbe_pos;

namespace {

constexpr std::size_t output_buffer_size = 64 * 1024;

}  // namespace

void stop_after_write_error() {
    // The check at exit reports it, after the workers are stopped.
    close_stdout_note_error(errno);
    exit(exit_failure);
}

void put_bytes_without_room(const char *p, std::size_t n) {
    FILE *out = stdout;
    // A text as big as the buffer (a batch of lines or objects formatted
    // at once) goes out from where it lies, after what the buffer holds,
    // instead of through it.
    if (n >= output_buffer_size && !__flbf(out)) {
        if (fflush_unlocked(out) != 0) stop_after_write_error();
        while (n > 0) {
            const ssize_t written = write(fileno_unlocked(out), p, n);
            if (written < 0) {
                if (errno == EINTR) continue;
                // As the stream's own failed write would have it.
                out->_flags |= _IO_ERR_SEEN;
                stop_after_write_error();
            }
            p += written;
            n -= static_cast<std::size_t>(written);
        }
        return;
    }
    if (fwrite_unlocked(p, 1, n, out) != n || ferror_unlocked(out)) stop_after_write_error();
}

Text_sink &Text_sink::standard_output() {
    static Text_sink out;
    return out;
}

void init_output() {
    // A terminal keeps its line buffering so that a slow listing shows as it
    // goes. The buffer is given: without one, the system library would take
    // the device's block size and ignore the size asked for.
    static char buffer[output_buffer_size];
    if (!isatty(STDOUT_FILENO)) setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    // Diagnostics go out a line at a time from a buffer of their own (each
    // message ends with a flush): unbuffered, the formatter would stage every
    // message in a large buffer on the stack, more than a small stack has.
    static char diagnostics[BUFSIZ];
    setvbuf(stderr, diagnostics, _IOLBF, sizeof diagnostics);
}

void put_spaces(long n) {
    static constexpr char blanks[] = "                                ";
    constexpr long chunk = sizeof blanks - 1;
    for (; n > chunk; n -= chunk)
        put_counted(blanks, chunk);
    if (n > 0) put_counted(blanks, static_cast<std::size_t>(n));
}

void put_right_aligned(std::string_view text, int text_width, int width) {
    put_spaces(static_cast<long>(width) - text_width);
    put_counted(text);
}

}  // namespace vek
