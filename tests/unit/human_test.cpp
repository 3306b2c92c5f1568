/*
 * Checks that human_readable turns a count of blocks into text in another unit, and that
 * human_options turns a block-size spec or the environment into option bits and a block size. The
 * formatting tests are tables of Case rows that check() passes through format(), and most option
 * tests are tables of OptionsCase rows for check_options(). Locale and environment belong to the
 * whole process, so the fixtures set or restore them around each test, and a row's expected text
 * holds only in the locale its test has selected.
 */
#include "human.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "test_locale.h"

namespace vek {
namespace {

// The options of the human-readable and si block-size keywords.
constexpr int kHuman = human_autoscale | human_SI | human_base_1024;
// Differs from kHuman only in the base: units are powers of 1000, so 1500 reads "1.5k", with a
// small k.
constexpr int kSi = human_autoscale | human_SI;
constexpr std::uintmax_t kMax = UINTMAX_MAX;

// One call: n blocks of `from` bytes each, shown in units of `to` bytes. The row {3, 0, 512, 1} is
// 3 * 512 / 1 = 1536.
struct Case {
    std::uintmax_t n;
    int opts;
    std::uintmax_t from;
    std::uintmax_t to;
    const char *expected;
};

// Reads the text through the returned pointer, which need not equal buf, and copies it into a
// string because buf ends with this call.
std::string format(const Case &c) {
    char buf[LONGEST_HUMAN_READABLE];
    const char *text = human_readable(c.n, buf, c.opts, c.from, c.to);
    // The text always ends inside the buffer.
    EXPECT_GE(text, buf);
    // text + length is the address of the terminating null, so the strict comparison makes the
    // null fit in the buffer too.
    EXPECT_LT(text + std::char_traits<char>::length(text), buf + sizeof buf);
    return text;
}

// Runs the half-open range [begin, end). A mismatch does not stop the loop, and since rows have no
// names the inputs are printed to identify the one that failed.
void check(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; ++c)
        EXPECT_EQ(format(*c), c->expected)
            << "n=" << c->n << " opts=" << c->opts << " from=" << c->from << " to=" << c->to;
}

class HumanReadable : public testing::Test {
  protected:
    // The C locale has "." as decimal point and no digit grouping, which the expected texts of
    // these tests rely on.
    void SetUp() override { setlocale(LC_ALL, "C"); }
};

// Here the ratio of the units is whole in one direction, so no rounding is involved: 4096 / 1024 =
// 4. A `from` of zero gives "0" whatever the count.
TEST_F(HumanReadable, ExactIntegerConversions) {
    const Case cases[] = {
        {0, 0, 1, 1, "0"},      {kMax, 0, 1, 1, "18446744073709551615"},
        {3, 0, 512, 1, "1536"}, {4096, 0, 1, 1024, "4"},
        {5, 0, 0, 1, "0"},
    };
    check(std::begin(cases), std::end(cases));
}

// A count in its own unit is its digits, for every size of unit and number.
TEST_F(HumanReadable, CountInItsOwnUnitIsItsDigits) {
    // n runs 1, 4, 14, 45 and so on, because i++ takes effect before the comma's right side reads
    // i. Once it outgrows 64 bits it wraps, which is well defined for unsigned types, so later
    // rounds test large, irregular numbers.
    std::uint64_t n = 1;
    for (int i = 0; i < 200; i++, n = n * 3 + static_cast<std::uint64_t>(i)) {
        // With kMax as the unit, the byte count n * unit does not fit in 64 bits once n exceeds 1,
        // yet the digits must still be exact.
        for (std::uintmax_t unit : {std::uintmax_t{1}, std::uintmax_t{512}, kMax}) {
            char buf[LONGEST_HUMAN_READABLE + 1];
            EXPECT_EQ(std::to_string(n), human_readable(n, buf, 0, unit, unit)) << n;
        }
    }
}

// `to` is a whole multiple of `from` in each row, so the amount is a quotient and a remainder. 3
// blocks of 512 are 1536 / 1024 = 1.5, and 1025 / 1024 is just above 1, which goes up to 2 but to
// nearest 1. In the last group 3 * 2^62 / 2^63 is 1.5 again, with a remainder of 2^62.
TEST_F(HumanReadable, RoundingStylesOnIntegerPath) {
    const Case cases[] = {
        // Half a unit: up, down, and to the even 0.
        {1, human_ceiling, 512, 1024, "1"},
        {1, human_floor, 512, 1024, "0"},
        {1, human_round_to_nearest, 512, 1024, "0"},
        // One and a half: the even neighbour is 2.
        {3, human_ceiling, 512, 1024, "2"},
        {3, human_floor, 512, 1024, "1"},
        {3, human_round_to_nearest, 512, 1024, "2"},
        {1025, human_ceiling, 1, 1024, "2"},
        {1025, human_round_to_nearest, 1, 1024, "1"},
        // A divisor so large that ten times the remainder exceeds 64 bits.
        {3ULL << 62, human_ceiling, 1, 1ULL << 63, "2"},
        {3ULL << 62, human_floor, 1, 1ULL << 63, "1"},
        {3ULL << 62, human_round_to_nearest, 1, 1ULL << 63, "2"},
        {(3ULL << 62) + 1, human_floor, 1, 1ULL << 63, "1"},
    };
    check(std::begin(cases), std::end(cases));
}

// Rows without a rounding flag round up. 1075 / 1024 is about 1.05, so it reads 1.1 rounded up and
// 1.0 rounded down or to nearest. 1280 / 1024 = 1.25 and 1792 / 1024 = 1.75 are the exact ties.
// kMax is just under 16 * 2^60, so rounding up gives "16E" without a decimal.
TEST_F(HumanReadable, AutoscalesWithOneDecimalBelowTen) {
    const Case cases[] = {
        {1536, kHuman, 1, 1, "1.5K"},
        {1024, kHuman, 1, 1, "1.0K"},
        {1023, kHuman, 1, 1, "1023"},
        {3, kHuman, 512, 1, "1.5K"},
        // 9.99...K: the tenths rise to 10, so the integer part is 10.
        {10239, kHuman, 1, 1, "10K"},
        // 1023.99...K rounds up into the next unit.
        {1048575, kHuman, 1, 1, "1.0M"},
        {1048575, kHuman | human_floor, 1, 1, "1023K"},
        {1075, kHuman, 1, 1, "1.1K"},
        {1075, kHuman | human_floor, 1, 1, "1.0K"},
        {1075, kHuman | human_round_to_nearest, 1, 1, "1.0K"},
        // Exact halves of a tenth go to the even tenth.
        {1280, kHuman | human_round_to_nearest, 1, 1, "1.2K"},
        {1792, kHuman | human_round_to_nearest, 1, 1, "1.8K"},
        {kMax, kHuman, 1, 1, "16E"},
        {1500, kSi, 1, 1, "1.5k"},
        {999, kSi, 1, 1, "999"},
        {999999, kSi, 1, 1, "1.0M"},
        {1000000, kSi, 1, 1, "1.0M"},
        // Autoscaling leaves no unit when the amount is below the base.
        {25000, kSi, 1, 1000, "25"},
    };
    check(std::begin(cases), std::end(cases));
}

// The flag looks at the digits after rounding: 1048575 first rises to 1.0M and then loses its
// ".0", while 1.5K keeps its decimal.
TEST_F(HumanReadable, SuppressPointZero) {
    const int opts = kHuman | human_suppress_point_zero;
    const Case cases[] = {
        {1024, opts, 1, 1, "1K"},
        {1536, opts, 1, 1, "1.5K"},
        {1048575, opts, 1, 1, "1M"},
        {1024, opts | human_floor, 1, 1, "1K"},
    };
    check(std::begin(cases), std::end(cases));
}

// Without autoscaling the letter comes from `to`: it names the smallest power of the base that is
// not below it. So 1025 is past 1024 and gives M, and a `to` of 1 gives no letter. The "i" needs
// human_B, base 1024 and a letter together, and the space appears only when a suffix follows it.
TEST_F(HumanReadable, UnitSuffixes) {
    const Case cases[] = {
        {5, human_SI | human_base_1024, 1024, 1024, "5K"},
        {5, human_SI | human_B, 1000, 1000, "5kB"},
        {5, human_SI | human_B | human_base_1024, 1024, 1024, "5KiB"},
        {3, human_SI, 1000000, 1000000, "3M"},
        {3, human_SI | human_base_1024, 1025, 1025, "3M"},
        {3, human_SI, 1, 1, "3"},
        {3, human_SI | human_B, 1, 1, "3B"},
        {3, human_SI | human_B | human_base_1024, 1, 1, "3B"},
        // Block sizes past 1024^6 name the seventh unit, not an overflowed one.
        {1, human_SI | human_base_1024, 1ULL << 61, 1ULL << 61, "1Z"},
        {1, human_SI, 2000000000000000000, 2000000000000000000, "1Z"},
        {5, human_SI | human_B | human_space_before_unit, 1, 1, "5 B"},
        {5, human_SI | human_space_before_unit, 1, 1, "5"},
        {1536, kHuman | human_space_before_unit, 1, 1, "1.5 K"},
        {1536, kHuman | human_B | human_space_before_unit, 1, 1, "1.5 KiB"},
        // Autoscaling shows no unit without human_SI.
        {1536, human_autoscale | human_base_1024, 1, 1, "1.5"},
    };
    check(std::begin(cases), std::end(cases));
}

// With 3 and 2 neither unit divides the other, so the amount is n * 1.5: 700 gives 1050, and 100
// gives 150, or 0.146K, which rises to 0.2K. kMax doubled still has 64 significant bits, so its
// exact digits need a floating type with at least that much precision; a 53-bit double would end
// in 232. kMax squared is about 2^128, and 2^128 / 2^80 is the 2^48 shown before Y.
TEST_F(HumanReadable, FloatingPointWhenRatioIsNotExact) {
    const Case cases[] = {
        // 1.5 and 4.5: rounding to nearest goes to the even integer.
        {1, human_ceiling, 3, 2, "2"},
        {1, human_floor, 3, 2, "1"},
        {1, human_round_to_nearest, 3, 2, "2"},
        {3, human_ceiling, 3, 2, "5"},
        {3, human_floor, 3, 2, "4"},
        {3, human_round_to_nearest, 3, 2, "4"},
        {1, 0, 512, 1000, "1"},
        {1, human_floor, 512, 1000, "0"},
        // The product overflows 64 bits.
        {kMax, 0, 2, 1, "36893488147419103230"},
        // 1050 bytes: rounded in tenths of the unit.
        {700, kHuman, 3, 2, "1.1K"},
        {700, kHuman | human_floor, 3, 2, "1.0K"},
        {700, kHuman | human_round_to_nearest, 3, 2, "1.0K"},
        {1024, kHuman, 3, 2, "1.5K"},
        // 150.15k: too long for a decimal, rounded in whole units.
        {100100, kSi, 3, 2, "151k"},
        {100100, kSi | human_floor, 3, 2, "150k"},
        // Below the base: a fraction of the first unit.
        {100, kHuman, 3, 2, "0.2K"},
        // The exponent stops at Y.
        {kMax, kHuman, kMax, 1, "281474976710656Y"},
        {kMax, kHuman, 6, 4, "24E"},
    };
    check(std::begin(cases), std::end(cases));
}

// The option alone inserts nothing: the C locale defines no groups, so the digits stay together.
TEST_F(HumanReadable, GroupingNeedsALocaleGrouping) {
    const Case cases[] = {{1234567, human_group_digits, 1, 1, "1234567"}};
    check(std::begin(cases), std::end(cases));
}

// Has no SetUp because each test enters its own locale. Going back to C afterwards keeps that
// choice from reaching later tests.
class HumanLocale : public testing::Test {
  protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

// Separators go only between integer digits and only on request. 1023 stays below the base, so it
// has four digits to group, while 1536 scales to 1.5K and has one. The assertion ends the test
// when the locale cannot be entered, since the rows would not hold in another.
TEST_F(HumanLocale, GroupsIntegerDigitsWithThousandsSeparator) {
    ASSERT_TRUE(entered_locale("en_US.UTF-8"));
    const Case cases[] = {
        {1234567, human_group_digits, 1, 1, "1,234,567"},
        {123, human_group_digits, 1, 1, "123"},
        {1000, human_group_digits, 1, 1, "1,000"},
        {kMax, human_group_digits, 2, 1, "36,893,488,147,419,103,230"},
        {1023, kHuman | human_group_digits, 1, 1, "1,023"},
        {1536, kHuman | human_group_digits, 1, 1, "1.5K"},
        {1234567, 0, 1, 1, "1234567"},
    };
    check(std::begin(cases), std::end(cases));
}

// This locale groups three digits and then two, and the two repeats to the front: 123456789 splits
// from the right into 789, 56, 34 and 12.
TEST_F(HumanLocale, LaterGroupSizesRepeatTheLastOne) {
    ASSERT_TRUE(entered_locale("en_IN.UTF-8"));
    const Case cases[] = {{1234567, human_group_digits, 1, 1, "12,34,567"},
                          {123456789, human_group_digits, 1, 1, "12,34,56,789"}};
    check(std::begin(cases), std::end(cases));
}

// 1536 is an exact integer amount and 700 * 3 / 2 is not, so the comma is checked on both ways of
// producing a decimal.
TEST_F(HumanLocale, UsesTheLocaleDecimalPoint) {
    ASSERT_TRUE(entered_locale("de_DE.UTF-8"));
    const Case cases[] = {
        {1536, kHuman, 1, 1, "1,5K"},
        {700, kHuman, 3, 2, "1,1K"},
        {1234567, human_group_digits, 1, 1, "1.234.567"},
    };
    check(std::begin(cases), std::end(cases));
}

// Clears the variables that choose a default block size, so the environment of whoever runs the
// tests cannot change a result.
class HumanOptions : public testing::Test {
  protected:
    void SetUp() override {
        setlocale(LC_ALL, "C");
        unsetenv("BLOCK_SIZE");
        unsetenv("BLOCKSIZE");
        unsetenv("POSIXLY_CORRECT");
    }
    // Clearing again removes what a test set with setenv before another test can see it.
    void TearDown() override { SetUp(); }
};

// One spec with the three things human_options reports: its status, the option bits and the block
// size.
struct OptionsCase {
    const char *spec;
    strtol_error status;
    int opts;
    std::uintmax_t block_size;
};

void check_options(const OptionsCase *begin, const OptionsCase *end) {
    for (const OptionsCase *c = begin; c != end; ++c) {
        // No row expects -1 or 0 here, so a call that leaves either output unwritten fails the
        // comparison.
        int opts = -1;
        std::uintmax_t block_size = 0;
        EXPECT_EQ(human_options(c->spec, &opts, &block_size), c->status) << c->spec;
        EXPECT_EQ(opts, c->opts) << c->spec;
        EXPECT_EQ(block_size, c->block_size) << c->spec;
    }
}

// A number in front decides whether the unit will be shown: "1K" is only a size of 1024 with no
// options, while bare "K" also sets the flags that print it. K alone means 1024, KB means 1000 and
// KiB means 1024. A leading quote adds grouping, and the rest is parsed as usual.
TEST_F(HumanOptions, KeywordsSizesAndBareUnits) {
    const OptionsCase cases[] = {
        {"human-readable", LONGINT_OK, kHuman, 1},
        {"human", LONGINT_OK, kHuman, 1},
        {"h", LONGINT_OK, kHuman, 1},
        {"si", LONGINT_OK, kSi, 1},
        {"'si", LONGINT_OK, human_group_digits | kSi, 1},
        {"'1k", LONGINT_OK, human_group_digits, 1024},
        {"1K", LONGINT_OK, 0, 1024},
        {"4096", LONGINT_OK, 0, 4096},
        {"0x200", LONGINT_OK, 0, 512},
        {"1MB", LONGINT_OK, 0, 1000000},
        {"K", LONGINT_OK, human_SI | human_base_1024, 1024},
        {"KiB", LONGINT_OK, human_SI | human_B | human_base_1024, 1024},
        {"KB", LONGINT_OK, human_SI | human_B, 1000},
        {"MB", LONGINT_OK, human_SI | human_B, 1000000},
        {"G", LONGINT_OK, human_SI | human_base_1024, 1ULL << 30},
        {"'KiB", LONGINT_OK, human_group_digits | human_SI | human_B | human_base_1024, 1024},
    };
    check_options(std::begin(cases), std::end(cases));
}

// Both outputs are filled even on failure. "2Ki" stops at the i after reaching 2 * 1024 = 2048.
// "16E" is 16 * 2^60 = 2^64, one more than kMax, so it is held at kMax and reported as overflow.
TEST_F(HumanOptions, BadBlockSizesAreReported) {
    const OptionsCase cases[] = {
        // A zero block size is replaced by the default.
        {"0", LONGINT_INVALID, 0, 1024},
        // A parse that succeeded keeps its options.
        {"'0K", LONGINT_INVALID, human_group_digits, 1024},
        {"", LONGINT_INVALID, 0, 1024},
        {"-1", LONGINT_INVALID, 0, 1024},
        {"x", LONGINT_INVALID, 0, 1024},
        // Otherwise the block size is what the parse reached.
        {"1x", LONGINT_INVALID_SUFFIX_CHAR, 0, 1},
        {"2Ki", LONGINT_INVALID_SUFFIX_CHAR, 0, 2048},
        {"99999999999999999999", LONGINT_OVERFLOW, 0, kMax},
        {"16E", LONGINT_OVERFLOW, 0, kMax},
        {"99999999999999999999x", LONGINT_INVALID_SUFFIX_CHAR_WITH_OVERFLOW, 0, kMax},
    };
    check_options(std::begin(cases), std::end(cases));
}

// BLOCK_SIZE wins over BLOCKSIZE, and the default applies only when neither is set: 1024, or 512
// under POSIXLY_CORRECT. A rejected value falls back on that same default, hence 512 in the last
// row.
TEST_F(HumanOptions, NullSpecFallsBackOnEnvironment) {
    struct EnvCase {
        const char *block_size_env;  // null: unset
        const char *blocksize_env;
        bool posixly_correct;
        strtol_error status;
        int opts;
        std::uintmax_t block_size;
    } const cases[] = {
        {nullptr, nullptr, false, LONGINT_OK, 0, 1024},
        {nullptr, nullptr, true, LONGINT_OK, 0, 512},
        {"human-readable", nullptr, false, LONGINT_OK, kHuman, 1},
        {nullptr, "KB", false, LONGINT_OK, human_SI | human_B, 1000},
        {"4K", "KB", false, LONGINT_OK, 0, 4096},
        {"0", nullptr, true, LONGINT_INVALID, 0, 512},
    };
    for (const auto &c : cases) {
        // Removes the variables of the previous row, which would otherwise still be set where this
        // row has null.
        SetUp();
        if (c.block_size_env) setenv("BLOCK_SIZE", c.block_size_env, 1);
        if (c.blocksize_env) setenv("BLOCKSIZE", c.blocksize_env, 1);
        if (c.posixly_correct) setenv("POSIXLY_CORRECT", "", 1);
        int opts = -1;
        std::uintmax_t block_size = 0;
        EXPECT_EQ(human_options(nullptr, &opts, &block_size), c.status);
        EXPECT_EQ(opts, c.opts);
        EXPECT_EQ(block_size, c.block_size);
        // Depends on POSIXLY_CORRECT alone, even in rows where another variable has chosen the
        // block size.
        EXPECT_EQ(default_block_size(), c.posixly_correct ? 512u : 1024u);
    }
}

// Had the variable been used, opts would hold the bits of kSi and the size would be 1.
TEST_F(HumanOptions, ExplicitSpecIgnoresEnvironment) {
    setenv("BLOCK_SIZE", "si", 1);
    int opts = -1;
    std::uintmax_t block_size = 0;
    EXPECT_EQ(human_options("2K", &opts, &block_size), LONGINT_OK);
    EXPECT_EQ(opts, 0);
    EXPECT_EQ(block_size, 2048u);
}

}  // namespace
}  // namespace vek
