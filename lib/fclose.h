// Stream close that flushes an output or seekable input stream first and
// reports the flush's error rather than losing it.
#pragma once
#include <cstdio>

namespace vek {

int rpl_fclose(FILE *fp);

}  // namespace vek
