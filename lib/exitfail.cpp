#include "exitfail.h"

namespace vek {

volatile int exit_failure = 1;

}  // namespace vek
