/*
 * Checks how an argument is matched against a null-terminated keyword list, and what is printed
 * when it does not match. Parallel arrays give each keyword a value, and keywords with equal
 * values count as synonyms. The tests go from the bare lookup and its reverse, through the two
 * messages, to the call that joins them: look up, report, list the valid keywords, then call an
 * exit function. Messages are compared byte for byte, so the fixture pins the locale and the
 * program name.
 */
#include "argmatch.h"

#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "quotearg.h"

namespace vek {
namespace {

enum Color { color_never, color_always, color_if_tty };
const char *const color_args[] = {"always", "yes",  "force", "never",  "no",
                                  "none",   "auto", "tty",   "if-tty", nullptr};
// Entry i is the value of keyword i in color_args, so the two arrays must change together. The
// closing null has no value here.
const Color color_types[] = {color_always, color_always, color_always, color_never, color_never,
                             color_never,  color_if_tty, color_if_tty, color_if_tty};

// time_mtime is left out of time_types on purpose of the lookup below that must find no keyword.
enum Time { time_mtime, time_ctime, time_atime };
const char *const time_args[] = {"atime", "access", "use", "ctime", "status", nullptr};
const Time time_types[] = {time_atime, time_atime, time_atime, time_ctime, time_ctime};

enum Format { long_format, with_commas, horizontal, many_per_line, one_per_line };
const char *const format_args[] = {"verbose", "long",     "commas",        "horizontal",
                                   "across",  "vertical", "single-column", nullptr};
const Format format_types[] = {long_format, long_format,   with_commas, horizontal,
                               horizontal,  many_per_line, one_per_line};

// Values are held as an untyped pointer with an element size, so that tables over different enums
// fit in one list of cases.
struct Table {
    const char *name;
    const char *const *args;
    const void *vals;
    std::size_t valsize;
};
const Table color{"color", color_args, color_types, sizeof color_types[0]};
const Table time_table{"time", time_args, time_types, sizeof time_types[0]};
const Table format{"format", format_args, format_types, sizeof format_types[0]};
const Table styles{"quoting style", quoting_style_args, quoting_style_vals,
                   sizeof quoting_style_vals[0]};
// The same keywords as color but with no values, which shows what changes when synonyms cannot be
// recognised.
const Table color_without_values{"color without values", color_args, nullptr, 0};

// error() writes the program name as invoked, so the tests fix it.
class Argmatch : public testing::Test {
  protected:
    // The C locale keeps the quotation marks plain ASCII. The old name pointer is saved here and
    // put back in TearDown, because the variable is global to the process.
    void SetUp() override {
        setlocale(LC_ALL, "C");
        saved_name_ = program_invocation_name;
        program_invocation_name = const_cast<char *>("vek");
    }
    void TearDown() override { program_invocation_name = saved_name_; }
    char *saved_name_ = nullptr;
};

// A result of 0 or more is the keyword's index, -1 means no match and -2 an ambiguous one. "n"
// begins "never", "no" and "none", which share color_never, so the first index, 3, is returned.
// "a" begins "always" and "auto", whose values differ, so it gives -2. Matching is case-sensitive,
// as "Always" shows.
TEST_F(Argmatch, AbbreviationsSynonymsAndAmbiguity) {
    struct Case {
        const Table *table;
        const char *arg;
        int expected;
    } const cases[] = {
        {&color, "al", 0},
        {&color, "a", -2},
        {&color, "n", 3},
        {&color, "no", 4},  // exact, although "none" also begins with it
        {&color, "non", 5},
        {&color, "t", 7},
        {&color, "if", 8},
        {&color, "", -2},
        {&color, "always", 0},
        {&color, "alwaysx", -1},
        {&color, "x", -1},
        {&color, "Always", -1},
        {&time_table, "a", 0},
        {&time_table, "s", 4},
        {&time_table, "c", 3},
        {&time_table, "u", 2},
        {&format, "v", -2},
        {&format, "ve", -2},
        {&format, "verb", 0},
        {&format, "a", 4},
        {&format, "s", 6},
        {&format, "", -2},
        {&styles, "c", 3},  // exact, although "c-maybe" and "clocale" begin with it
        {&styles, "c-", 4},
        {&styles, "cl", 7},
        {&styles, "l", -2},
        {&styles, "shell", 1},
        {&styles, "shell-", 2},
        {&styles, "custom", -1},
        // Without values no two keywords are synonyms.
        {&color_without_values, "n", -2},
        {&color_without_values, "non", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(argmatch(c.arg, c.table->args, c.table->vals, c.table->valsize), c.expected)
            << c.table->name << " \"" << c.arg << '"';
}

// The reverse lookup goes from a value to a keyword. Several keywords share a value, so the order
// of the table decides which one is shown: "always" rather than "yes" or "force".
TEST_F(Argmatch, ToArgumentFindsTheFirstKeywordOfAValue) {
    struct Case {
        Color value;
        const char *expected;
    } const cases[] = {{color_always, "always"}, {color_never, "never"}, {color_if_tty, "auto"}};
    for (const auto &c : cases)
        EXPECT_STREQ(argmatch_to_argument(&c.value, color_args, color_types, sizeof(Color)),
                     c.expected);
    // No entry of time_types holds this value, so the lookup ends with a null pointer.
    const Time missing = time_mtime;
    EXPECT_EQ(argmatch_to_argument(&missing, time_args, time_types, sizeof(Time)), nullptr);
}

// The problem code selects the wording, -1 for invalid and -2 for ambiguous. The value is escaped
// before printing: the quote and the newline in the third case come out as \' and \n, which keeps
// the message on one line.
TEST_F(Argmatch, InvalidAndAmbiguousMessages) {
    struct Case {
        const char *context;
        const char *value;
        int problem;
        const char *expected;
    } const cases[] = {
        {"--color", "x", -1, "vek: invalid argument 'x' for '--color'\n"},
        {"--color", "a", -2, "vek: ambiguous argument 'a' for '--color'\n"},
        {"--sort", "it's\n", -1, "vek: invalid argument 'it\\'s\\n' for '--sort'\n"},
        {"QUOTING_STYLE", "", -1, "vek: invalid argument '' for 'QUOTING_STYLE'\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        argmatch_invalid(c.context, c.value, c.problem);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

// A keyword starts a new line when its value differs from the one before it, and otherwise joins
// the current line. In the format table "horizontal" and "across" share a line while "vertical"
// gets its own. Without values each keyword stands alone.
TEST_F(Argmatch, ValidListGroupsAdjacentSynonyms) {
    struct Case {
        const Table *table;
        const char *expected;
    } const cases[] = {
        {&color,
         "Valid arguments are:\n"
         "  - 'always', 'yes', 'force'\n"
         "  - 'never', 'no', 'none'\n"
         "  - 'auto', 'tty', 'if-tty'\n"},
        {&format,
         "Valid arguments are:\n"
         "  - 'verbose', 'long'\n"
         "  - 'commas'\n"
         "  - 'horizontal', 'across'\n"
         "  - 'vertical'\n"
         "  - 'single-column'\n"},
        {&color_without_values,
         "Valid arguments are:\n  - 'always'\n  - 'yes'\n  - 'force'\n  - 'never'\n  - 'no'\n"
         "  - 'none'\n  - 'auto'\n  - 'tty'\n  - 'if-tty'\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        argmatch_valid(c.table->args, c.table->vals, c.table->valsize);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.table->name;
    }
}

// The exit function takes no arguments, so the count has to live outside the test, which must zero
// it before use.
int exit_calls;
void count_exit() {
    exit_calls++;
}

TEST_F(Argmatch, XargmatchReportsAndCallsTheExitFunction) {
    exit_calls = 0;
    testing::internal::CaptureStderr();
    // "st" abbreviates "status", index 4. A match must print nothing and leave the exit function
    // uncalled.
    EXPECT_EQ(__xargmatch_internal("--time", "st", time_args, time_types, sizeof(Time), count_exit),
              4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(exit_calls, 0);

    testing::internal::CaptureStderr();
    // The exit function used here returns, unlike one that ends the process, so the call carries
    // on and its -1 can be checked along with the output.
    EXPECT_EQ(
        __xargmatch_internal("--time", "bogus", time_args, time_types, sizeof(Time), count_exit),
        -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vek: invalid argument 'bogus' for '--time'\n"
              "Valid arguments are:\n"
              "  - 'atime', 'access', 'use'\n"
              "  - 'ctime', 'status'\n");
    EXPECT_EQ(exit_calls, 1);
}

TEST(ArgmatchDeathTest, DefaultDieExitsWithStatusOne) {
    // The call ends the process, so the death test runs it in a child and looks at the child's
    // exit status.
    EXPECT_EXIT(argmatch_die(), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace vek
