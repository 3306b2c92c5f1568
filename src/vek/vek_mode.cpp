// Compiled once per executable with its own VEK_MODE.
#include "vek_mode.h"

namespace vek {

extern const int vek_mode = VEK_MODE;

}  // namespace vek
