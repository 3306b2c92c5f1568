/*
 * Fills the buffer from its end, lowest digit first; zero still gives one digit.
 */
#include "umaxtostr.h"

namespace vek {

char *umaxtostr(std::uintmax_t value, char *buf) {
    char *p = buf + INT_BUFSIZE_BOUND - 1;
    *p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

}  // namespace vek
