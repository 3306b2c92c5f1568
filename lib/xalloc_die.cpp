#include "xalloc_die.h"

#include <error.h>

#include <cstdlib>
#include <new>

#include "exitfail.h"
#include "translate.h"

namespace vek {

namespace {

// Set on a thread while it runs a job: a plain flag, valid from the
// thread's start, that no allocation can fail to make.
thread_local bool unwinding;

}  // namespace

Allocation_failures_unwind::Allocation_failures_unwind() : was_(unwinding) {
    unwinding = true;
}

Allocation_failures_unwind::~Allocation_failures_unwind() {
    unwinding = was_;
}

void xalloc_die() {
    if (unwinding) throw std::bad_alloc();
    error(exit_failure, 0, "%s", translate("memory exhausted"));
    // error() returns only when exit_failure is 0, which would report success.
    abort();
}

}  // namespace vek
