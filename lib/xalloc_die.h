// The one way the program reports running out of memory.
#pragma once

namespace vek {

// Prints "memory exhausted" and exits with exit_failure; never returns.
// On a thread that runs a job of the worker pool it throws std::bad_alloc
// instead, so that the job ends there and the pool records the failure for
// the thread that will report it (see worker_pool.h).
[[noreturn]] void xalloc_die();

// While one of these lives on a thread, xalloc_die throws there.
class Allocation_failures_unwind {
  public:
    Allocation_failures_unwind();
    ~Allocation_failures_unwind();
    Allocation_failures_unwind(const Allocation_failures_unwind &) = delete;
    Allocation_failures_unwind &operator=(const Allocation_failures_unwind &) = delete;

  private:
    bool was_;
};

}  // namespace vek
