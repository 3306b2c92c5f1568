/*
 * Hands the seek straight to fseeko and returns its result unchanged.
 */
#include "fseeko.h"

namespace vek {

int rpl_fseeko(FILE *fp, off_t offset, int whence) {
    return fseeko(fp, offset, whence);
}

}  // namespace vek
