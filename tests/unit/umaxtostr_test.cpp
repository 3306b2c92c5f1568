/*
 * Checks the functions that turn unsigned, signed and time values into decimal text inside a
 * buffer the caller provides. Each table row goes through expect_at_end(), which compares the
 * digits and also their place in the buffer.
 */
#include "umaxtostr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "imaxtostr.h"

namespace vek {
namespace {

// The text must be built at the end of the buffer, inside it.
void expect_at_end(const char *buf, const char *text, const char *expected) {
    EXPECT_STREQ(text, expected);
    EXPECT_GE(text, buf);
    // The terminator takes the last byte, so the start depends on the length: "10" begins at buf +
    // INT_BUFSIZE_BOUND - 3. Callers must use the returned pointer, not buf.
    EXPECT_EQ(text + strlen(expected), buf + INT_BUFSIZE_BOUND - 1);
}

TEST(Umaxtostr, Decimal) {
    struct Case {
        std::uintmax_t value;
        const char *text;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {4294967295u, "4294967295"},
        {4294967296u, "4294967296"},
        {UINTMAX_MAX, "18446744073709551615"},
    };
    for (const Case &c : cases) {
        char buf[INT_BUFSIZE_BOUND];
        // Filling with a nonzero byte means the terminator has to come from the conversion itself.
        memset(buf, 'X', sizeof buf);
        expect_at_end(buf, umaxtostr(c.value, buf), c.text);
        // Zero still counts as one digit.
        EXPECT_EQ(static_cast<int>(strlen(c.text)), decimal_digits(c.value)) << c.text;
    }
}

// INTMAX_MIN has no positive counterpart in its type, so negating it first would overflow.
TEST(Imaxtostr, Decimal) {
    struct Case {
        std::intmax_t value;
        const char *text;
    } const cases[] = {
        {0, "0"},
        {9, "9"},
        {-1, "-1"},
        {-9, "-9"},
        {-10, "-10"},
        {1234567890, "1234567890"},
        {-2147483648LL, "-2147483648"},
        {INTMAX_MAX, "9223372036854775807"},
        {INTMAX_MIN + 1, "-9223372036854775807"},
        {INTMAX_MIN, "-9223372036854775808"},
    };
    for (const Case &c : cases) {
        char buf[INT_BUFSIZE_BOUND];
        memset(buf, 'X', sizeof buf);
        expect_at_end(buf, imaxtostr(c.value, buf), c.text);
    }
}

TEST(Timetostr, SignedSeconds) {
    struct Case {
        std::time_t value;
        const char *text;
    } const cases[] = {
        {0, "0"},
        {-1, "-1"},
        {1700000000, "1700000000"},
        {static_cast<std::time_t>(INT64_MIN), "-9223372036854775808"},
    };
    for (const Case &c : cases) {
        char buf[INT_BUFSIZE_BOUND];
        expect_at_end(buf, timetostr(c.value, buf), c.text);
    }
}

}  // namespace
}  // namespace vek
