// Stream seek.  The system library's own fseeko already keeps the stream's
// buffers, push-back area and end-of-file flag consistent on this platform.
#pragma once
#include <sys/types.h>

#include <cstdio>

namespace vek {

int rpl_fseeko(FILE *fp, off_t offset, int whence);

}  // namespace vek
