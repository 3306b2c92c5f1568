/*
 * Defines the constant Version from the macro VEK_VERSION.
 */
#include "version.h"

#include "config.h"

namespace vek {

const char *const Version = VEK_VERSION;

}  // namespace vek
