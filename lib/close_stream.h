// Closing a stream and learning whether anything written to it was lost.
#pragma once
#include <cstdio>

namespace vek {

// 0 on success; EOF when output may have been lost, with errno describing
// the failure, or 0 when the only sign was the stream's error flag.  Closing
// an already closed stream with nothing pending is not an error.
int close_stream(FILE *stream);

}  // namespace vek
