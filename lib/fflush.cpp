#include "fflush.h"

#include <stdio_ext.h>

#include "fseeko.h"

namespace vek {

int rpl_fflush(FILE *stream) {
    if (!stream || !__freading(stream)) return fflush(stream);
    // Seeking to the current position discards any pushed-back bytes.
    rpl_fseeko(stream, 0, SEEK_CUR);
    return fflush(stream);
}

}  // namespace vek
