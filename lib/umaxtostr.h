// Decimal text of an unsigned integer, built without allocation at the end
// of a caller buffer of INT_BUFSIZE_BOUND bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vek {

// Room for the longest decimal text of any intmax_t or uintmax_t value,
// sign and terminating NUL included.
inline constexpr std::size_t INT_BUFSIZE_BOUND = 21;
static_assert(std::numeric_limits<std::uintmax_t>::digits10 + 2 <= INT_BUFSIZE_BOUND);
static_assert(std::numeric_limits<std::intmax_t>::digits10 + 3 <= INT_BUFSIZE_BOUND);

// Writes VALUE's digits ending at BUF[INT_BUFSIZE_BOUND - 1] (the NUL) and
// returns a pointer to the first digit, somewhere inside BUF.
char *umaxtostr(std::uintmax_t value, char *buf);

// The number of decimal digits of VALUE (1 for 0).
constexpr int decimal_digits(std::uintmax_t value) {
    int digits = 1;
    for (; value >= 10; value /= 10)
        digits++;
    return digits;
}

}  // namespace vek
