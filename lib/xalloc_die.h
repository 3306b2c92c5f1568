// The one way the program reports running out of memory.
#pragma once

namespace vek {

// Prints "memory exhausted" and exits with exit_failure; never returns.
[[noreturn]] void xalloc_die();

}  // namespace vek
