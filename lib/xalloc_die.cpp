#include "xalloc_die.h"

#include <error.h>

#include <cstdlib>

#include "exitfail.h"
#include "translate.h"

namespace vek {

void xalloc_die() {
    error(exit_failure, 0, "%s", translate("memory exhausted"));
    // error() returns only when exit_failure is 0, which would report success.
    abort();
}

}  // namespace vek
