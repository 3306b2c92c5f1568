#include "xalloc_die.h"

#include <error.h>
#include <libintl.h>
#include <locale.h>

#include <cstdlib>

#include "exitfail.h"

namespace vek {

void xalloc_die() {
    error(exit_failure, 0, "%s", dcgettext(nullptr, "memory exhausted", LC_MESSAGES));
    // error() returns only when exit_failure is 0, which would report success.
    abort();
}

}  // namespace vek
