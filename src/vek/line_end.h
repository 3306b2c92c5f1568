// The byte that ends every line of listing text.
#pragma once
#include "settings.h"

namespace vek {

// A newline, or NUL with --zero.
inline char line_end() {
    return settings.zero_terminated ? '\0' : '\n';
}

}  // namespace vek
