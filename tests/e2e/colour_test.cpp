// End-to-end tests; see harness.h.
#include "harness.h"
