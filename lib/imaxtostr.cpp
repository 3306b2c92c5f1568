#include "imaxtostr.h"

namespace vek {

static_assert(sizeof(std::time_t) <= sizeof(std::intmax_t));

char *imaxtostr(std::intmax_t value, char *buf) {
    if (value >= 0) return umaxtostr(static_cast<std::uintmax_t>(value), buf);
    char *p = buf + INT_BUFSIZE_BOUND - 1;
    *p = '\0';
    // Negative digits one by one, so that the most negative value never has
    // to be negated.
    do {
        *--p = static_cast<char>('0' - value % 10);
        value /= 10;
    } while (value != 0);
    *--p = '-';
    return p;
}

char *timetostr(std::time_t value, char *buf) {
    return imaxtostr(value, buf);
}

}  // namespace vek
