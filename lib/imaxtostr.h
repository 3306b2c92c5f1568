// Decimal text of a signed integer or a time value, built without allocation
// at the end of a caller buffer of INT_BUFSIZE_BOUND bytes.  Every value
// converts, the most negative one included.
#pragma once
#include <cstdint>
#include <ctime>

#include "umaxtostr.h"

namespace vek {

// Writes VALUE's text ending at BUF[INT_BUFSIZE_BOUND - 1] (the NUL) and
// returns a pointer to its first character, '-' for a negative value.
char *imaxtostr(std::intmax_t value, char *buf);
// imaxtostr of a time value in seconds.
char *timetostr(std::time_t value, char *buf);

}  // namespace vek
