#include "output.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>

#include "closeout.h"
#include "exitfail.h"

namespace vek {

std::size_t nimbe_pos;

void stop_after_write_error() {
    // The check at exit reports it, after the workers are stopped.
    close_stdout_note_error(errno);
    exit(exit_failure);
}

Text_sink &Text_sink::standard_output() {
    static Text_sink out;
    return out;
}

void init_output() {
    // A terminal keeps its line buffering so that a slow listing shows as it
    // goes. The buffer is given: without one, the system library would take
    // the device's block size and ignore the size asked for.
    static char buffer[64 * 1024];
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
