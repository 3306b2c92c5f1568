// The threads that share out status calls and sorts, started on first use
// with the number the settings give, and kept until the process ends.
#pragma once
#include "worker_pool.h"

namespace vek {

Worker_pool &workers();

}  // namespace vek
