/*
 * Runs one table of inputs through both unsigned converters, then checks how a conversion error
 * becomes a message and an exit status. Each table row gives the text, base and suffix set with
 * the expected status, stored value and unconverted rest, and a shared template function makes the
 * calls so that both integer types meet the same expectations. The cases that end the process run
 * as death tests in a child, so the abort, the exit and the changed exit status do not reach the
 * other tests.
 */
#include "xstrtol.h"

#include <getopt.h>
#include <gtest/gtest.h>
#include <locale.h>

#include <climits>
#include <csignal>
#include <cstdint>

#include "exitfail.h"

namespace vek {
namespace {

constexpr unsigned long kMax = ULONG_MAX;
// Must differ from the expected result of every row that stores a value; otherwise a missing store
// would pass unnoticed.
constexpr unsigned long kSentinel = 777;
// The suffix set the block-size parsing uses.
constexpr const char *kUnits = "eEgGkKmMpPtTyYzZ0";

struct Case {
    const char *text;
    int base;
    const char *suffixes;
    strtol_error status;
    unsigned long value;  // kSentinel: left untouched
    // The rows expecting LONGINT_INVALID leave this null, so they make no claim about the end
    // pointer.
    const char *rest;     // where the end pointer stops; null: not checked
};

// The large rows assume a 64-bit unsigned long. 15E is 15 * 2^60 and still fits, while 16E is
// 2^64, one more than kMax, so it overflows and stores kMax. A bad suffix does not discard the
// number: "1Ki" scales 1 by 1024, stores 1024 and stops at "i".
const Case cases[] = {
    // Plain numbers.
    {" 42", 10, nullptr, LONGINT_OK, 42, ""},
    {"0x10", 0, nullptr, LONGINT_OK, 16, ""},
    {"010", 0, nullptr, LONGINT_OK, 8, ""},
    {"ff", 16, nullptr, LONGINT_OK, 255, ""},
    {"z", 36, nullptr, LONGINT_OK, 35, ""},
    {"12abc", 10, nullptr, LONGINT_OK, 12, "abc"},
    {"18446744073709551615", 10, nullptr, LONGINT_OK, kMax, ""},
    {"18446744073709551616", 10, nullptr, LONGINT_OVERFLOW, kMax, ""},
    // Refused before conversion, so the value is never stored.
    {"-1", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {"-0", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {" \t-5", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {"", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {"abc", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {"K", 10, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    // Units of the block-size set.
    {"1K", 10, kUnits, LONGINT_OK, 1024, ""},
    {"1k", 10, kUnits, LONGINT_OK, 1024, ""},
    {"1KB", 10, kUnits, LONGINT_OK, 1000, ""},
    {"1kD", 10, kUnits, LONGINT_OK, 1000, ""},
    {"1KiB", 10, kUnits, LONGINT_OK, 1024, ""},
    {"1Ki", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1024, "i"},
    {"M", 10, kUnits, LONGINT_OK, 1048576, ""},
    {"3MB", 10, kUnits, LONGINT_OK, 3000000, ""},
    {"2GiB", 0, kUnits, LONGINT_OK, 2UL << 30, ""},
    {"1t", 10, kUnits, LONGINT_OK, 1UL << 40, ""},
    {"1P", 10, kUnits, LONGINT_OK, 1UL << 50, ""},
    {"1EB", 10, kUnits, LONGINT_OK, 1000000000000000000UL, ""},
    {"15E", 10, kUnits, LONGINT_OK, 15UL << 60, ""},
    {"16E", 10, kUnits, LONGINT_OVERFLOW, kMax, ""},
    {"1Z", 10, kUnits, LONGINT_OVERFLOW, kMax, ""},
    {"1YB", 10, kUnits, LONGINT_OVERFLOW, kMax, ""},
    {"18446744073709551616K", 10, kUnits, LONGINT_OVERFLOW, kMax, ""},
    {"0x1K", 0, kUnits, LONGINT_OK, 1024, ""},
    // Letters listed by the caller but without a factor stay unscaled.
    {"1e", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1, "e"},
    {"1p", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1, "p"},
    {"1y", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1, "y"},
    {"1x", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1, "x"},
    {"1KX", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR, 1024, "X"},
    {"99999999999999999999x", 10, kUnits, LONGINT_INVALID_SUFFIX_CHAR_WITH_OVERFLOW, kMax, "x"},
    {"99999999999999999999MB", 10, kUnits, LONGINT_OVERFLOW, kMax, ""},
    {"x", 10, kUnits, LONGINT_INVALID, kSentinel, nullptr},
    {" K", 10, kUnits, LONGINT_INVALID, kSentinel, nullptr},
    {"-1K", 10, kUnits, LONGINT_INVALID, kSentinel, nullptr},
    // Without '0' only one-letter suffixes exist.
    {"1KB", 10, "kK", LONGINT_INVALID_SUFFIX_CHAR, 1024, "B"},
    {"1KiB", 10, "kK", LONGINT_INVALID_SUFFIX_CHAR, 1024, "iB"},
    {"2b", 10, "bBcw", LONGINT_OK, 1024, ""},
    {"2B", 10, "bBcw", LONGINT_OK, 2048, ""},
    {"2c", 10, "bBcw", LONGINT_OK, 2, ""},
    {"2w", 10, "bBcw", LONGINT_OK, 4, ""},
    {"b", 10, "bBcw", LONGINT_OK, 512, ""},
    {"2K", 10, "bBcw", LONGINT_INVALID_SUFFIX_CHAR, 2, "K"},
    // Base 1 is in range, but the system converter refuses it and leaves the
    // end alone: nothing is converted, and a lone unit still counts.
    {"12", 1, nullptr, LONGINT_INVALID, kSentinel, nullptr},
    {"K", 1, kUnits, LONGINT_OK, 1024, ""},
    {"c\n", 1, "c", LONGINT_INVALID_SUFFIX_CHAR, 1, "\n"},
};

template <typename T>
using Fn = strtol_error (*)(const char *, char **, int, T *, const char *);

// Calls fn twice for each row, with and without an end pointer. The checks are non-fatal, so one
// run reports every failing row; name tells which converter failed.
template <typename T>
void check_all(Fn<T> fn, const char *name) {
    for (const Case &c : cases) {
        // Set afresh for each row, so that a value left by an earlier row cannot pass for a store.
        T value = kSentinel;
        // Starts null, so a row with a rest fails if the call never sets the end pointer.
        char *end = nullptr;
        EXPECT_EQ(fn(c.text, &end, c.base, &value, c.suffixes), c.status) << name << " " << c.text;
        EXPECT_EQ(value, c.value) << name << " " << c.text;
        if (c.rest) {
            EXPECT_STREQ(end, c.rest) << name << " " << c.text;
        }

        // A null end pointer changes nothing else.
        T again = kSentinel;
        EXPECT_EQ(fn(c.text, nullptr, c.base, &again, c.suffixes), c.status) << c.text;
        EXPECT_EQ(again, c.value) << name << " " << c.text;
    }
}

TEST(Xstrtoul, ConvertsScalesAndReportsStatus) {
    // The locale is shared by the whole process and affects number parsing, so it is fixed here
    // rather than inherited from an earlier test.
    setlocale(LC_ALL, "C");
    check_all<unsigned long>(xstrtoul, "xstrtoul");
}

// Shares the table, whose values are unsigned long, so the overflow rows hold only where uintmax_t
// has the same maximum.
TEST(Xstrtoumax, ConvertsScalesAndReportsStatus) {
    setlocale(LC_ALL, "C");
    check_all<std::uintmax_t>(xstrtoumax, "xstrtoumax");
}

TEST(Xstrtoul, BaseOutsideRangeAborts) {
    // Left uninitialised, as both calls are expected to die and nothing reads it. The bases 37 and
    // -1 lie just outside the range 0 to 36.
    unsigned long value;
    EXPECT_DEATH(xstrtoul("1", nullptr, 37, &value, nullptr), "0 <= strtol_base");
    EXPECT_DEATH(xstrtoumax("1", nullptr, -1, &value, nullptr), "0 <= strtol_base");
}

// The fatal cases refer to these entries by position: 0 is width, 1 is block-size. The value 257
// is no character, so block-size has no short form. The zero entry ends the table, as getopt_long
// requires.
const struct option long_options[] = {
    {"width", required_argument, nullptr, 'w'},
    {"block-size", required_argument, nullptr, 257},
    {nullptr, 0, nullptr, 0},
};

TEST(XstrtolFatal, NamesTheOptionAndExitsWithFailureStatus) {
    setlocale(LC_ALL, "C");
    struct FatalCase {
        strtol_error err;
        // An index of 0 or more selects the long option, and c is then not printed: index 0 with
        // 'w' gives "--width". With -1 the message names c after a dash, "-w"; with -2 it names c
        // alone, "w".
        int opt_idx;
        char c;
        const char *arg;
        // Used as a regular expression searched for in the child's error output, so whatever
        // stands before the colon is not checked.
        const char *message;
    } const fatal_cases[] = {
        {LONGINT_INVALID_SUFFIX_CHAR, 1, 0, "1x",
         ": invalid suffix in --block-size argument '1x'\n"},
        {LONGINT_INVALID_SUFFIX_CHAR_WITH_OVERFLOW, 1, 0, "9x",
         ": invalid suffix in --block-size argument '9x'\n"},
        {LONGINT_INVALID, 0, 'w', "abc", ": invalid --width argument 'abc'\n"},
        {LONGINT_OVERFLOW, -1, 'w', "99999", ": -w argument '99999' too large\n"},
        {LONGINT_INVALID, -2, 'w', "a b", ": invalid w argument 'a b'\n"},
        // Printed as given, without quoting.
        {LONGINT_INVALID, -1, 'T', "it's", ": invalid -T argument 'it's'\n"},
    };
    for (const auto &c : fatal_cases) {
        // The assignment to exit_failure happens in the child only. Expecting 2 rather than the
        // usual 1 shows that the status is read from that variable.
        EXPECT_EXIT(
            {
                exit_failure = 2;
                xstrtol_fatal(c.err, c.opt_idx, c.c, long_options, c.arg);
            },
            testing::ExitedWithCode(2), c.message)
            << c.arg;
    }
}

// Passing the success status is a caller's mistake, so the expected end is SIGABRT and not an
// ordinary exit with a failure status.
TEST(XstrtolFatal, SuccessIsNotAnError) {
    EXPECT_EXIT(xstrtol_fatal(LONGINT_OK, 0, 0, long_options, "1"),
                testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace vek
