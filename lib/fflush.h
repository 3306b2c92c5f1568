// Stream flush that, for a reading stream, first drops pushed-back input
// without moving the file position.
#pragma once
#include <cstdio>

namespace vek {

int rpl_fflush(FILE *stream);

}  // namespace vek
