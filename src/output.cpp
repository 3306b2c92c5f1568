#include "output.h"

#include <unistd.h>

namespace vek {

void init_output() {
    // A terminal keeps its line buffering so that a slow listing shows as it goes.
    if (!isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

}  // namespace vek
