/*
 * Checks how many columns mbsnwidth and ostra_mbswidth report for a string, in a UTF-8 locale and
 * in the C locale. Tables of strings and expected widths pass through check, and two further tests
 * cover explicit byte counts and the stop at a NUL. The width depends on the process-wide locale,
 * so a test must set it before measuring, and the fixture restores "C" afterwards.
 */
#include "mbswidth.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstring>

namespace vek {
namespace {

class Mbswidth : public ::testing::Test {
  protected:
    // Also runs when an ASSERT has ended the test early, so a changed locale cannot leak into the
    // next one.
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

// One string with its width under each flag setting; -1 means the string is rejected. The length
// comes from strlen, so a text with an embedded NUL does not fit here.
struct Case {
    const char *text;
    int width;           // flags 0
    int reject_invalid;  // MBSW_REJECT_INVALID
    int reject_unprint;  // MBSW_REJECT_UNPRINTABLE
};

void check(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; c++) {
        std::size_t n = strlen(c->text);
        EXPECT_EQ(mbsnwidth(c->text, n, 0), c->width) << c->text;
        EXPECT_EQ(mbsnwidth(c->text, n, MBSW_REJECT_INVALID), c->reject_invalid) << c->text;
        EXPECT_EQ(mbsnwidth(c->text, n, MBSW_REJECT_UNPRINTABLE), c->reject_unprint) << c->text;
        EXPECT_EQ(ostra_mbswidth(c->text, 0), c->width) << c->text;
    }
}

TEST_F(Mbswidth, CountsColumnsInUtf8) {
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // Some literals are split because a hex escape takes every hex digit that follows: "\xa5"
    // joined to "b" would be read as one escape.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"abc", 3, 3, 3},
        {"\xc3\xa9\xc3\xa8\xc3\xa0", 3, 3, 3},  // three two-byte letters
        {"\xe6\x97\xa5", 2, 2, 2},              // East Asian wide
        {"a\xe6\x97\xa5"
         "b",
         4, 4, 4},
        {"e\xcc\x81", 1, 1, 1},  // combining accent adds nothing
        {"$", 1, 1, 1},
        {"@", 1, 1, 1},
        {"`", 1, 1, 1},
        {"a$b@c", 5, 5, 5},
        {"\t", 0, 0, -1},
        {"a\tb", 2, 2, -1},
        {"\x7f", 0, 0, -1},
        {"\xcd\xb8", 1, 1, -1},  // unassigned: unprintable but no control
        {"\xff", 1, -1, 1},
        {"a\xff"
         "b",
         3, -1, 3},
        {"\xc3"
         "a",
         2, -1, 2},            // lead byte then ASCII: invalid, not incomplete
        {"ab\xc3", 3, -1, 3},  // incomplete at the end
        {"\xe6\x97", 1, -1, 1},
    };
    check(std::begin(cases), std::end(cases));
}

TEST_F(Mbswidth, CountsBytesInTheCLocale) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    const Case cases[] = {
        {"", 0, 0, 0},      {"abc", 3, 3, 3},   {"$@`", 3, 3, 3},       {"\t", 0, 0, -1},
        {"a\nb", 2, 2, -1}, {"\xff", 1, 1, -1}, {"\xc3\xa9", 2, 2, -1}, {"\xe6\x97\xa5", 3, 3, -1},
    };
    check(std::begin(cases), std::end(cases));
}

TEST_F(Mbswidth, MeasuresOnlyTheGivenBytes) {
    // With flags 0 a cut sequence counts as one column, so four bytes of the third case give 2 for
    // "ab" plus 1, making 3.
    struct Span {
        const char *locale;
        const char *text;
        std::size_t nbytes;
        int width;
    } const cases[] = {
        {"C.UTF-8", "abcdef", 3, 3},
        {"C.UTF-8", "\xe6\x97\xa5", 2, 1},  // cut inside a character
        {"C.UTF-8",
         "ab\xe6\x97\xa5"
         "cd",
         4, 3},                     // the cut character ends the scan
        {"C.UTF-8", "a\0b", 3, 2},  // an embedded NUL takes no column
        {"C.UTF-8",
         "\xe6\x97\xa5"
         "\xe6\x97\xa5",
         0, 0},
        {"C", "a\0b", 3, 2},
        {"C", "\xe6\x97\xa5", 2, 2},
    };
    for (const Span &c : cases) {
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr);
        EXPECT_EQ(mbsnwidth(c.text, c.nbytes, 0), c.width) << c.locale << " " << c.text;
    }
}

TEST_F(Mbswidth, WholeStringEndsAtTheNul) {
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(ostra_mbswidth("ab\0\xe6\x97\xa5", 0), 2);
    // The byte after the NUL is invalid, so reading past the end would give -1 instead of 2.
    EXPECT_EQ(ostra_mbswidth("\xe6\x97\xa5\0\xff", MBSW_REJECT_INVALID), 2);
}

}  // namespace
}  // namespace vek
