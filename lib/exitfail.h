// The exit status of every fatal exit that does not name its own.
#pragma once

namespace vek {

// 1 until the program sets it (the listing program sets 2 first thing).
extern volatile int exit_failure;

}  // namespace vek
