/*
 * Checks mbsalign and its allocating form ambsalign, which cut or pad a multibyte string to a
 * field measured in screen columns rather than bytes. The width argument goes in as the size of
 * the field and comes back as the columns the text takes without padding, while mbsalign returns
 * the byte length of the whole result. The rows of fit_cases run through both forms, so one added
 * there tests both. What counts as a character depends on the current locale, so each test enters
 * one before its calls and the fixture returns to C.
 */
#include "mbsalign.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "test_locale.h"

namespace vek {
namespace {

class Mbsalign : public ::testing::Test {
  protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

// What mbsalign returns when it cannot convert the text; no real length can equal it.
constexpr std::size_t FAILED = SIZE_MAX;

// width and cols count columns, while expected is compared as bytes. For example, "abcd" and a
// two-column character need 6 columns in a field of 5, so the character is left out, cols is 4 and
// one space fills the field.
struct Case {
    const char *locale;
    const char *src;
    std::size_t width;
    mbs_align_t align;
    int flags;
    const char *expected;  // null when the call fails
    // Not compared in rows that fail, so its value there has no effect.
    std::size_t cols;      // *width afterwards
};

const char *const UTF8 = "C.UTF-8";

// Centering "ab" in 5 columns leaves 3 spaces, 2 in front and 1 behind; a no-pad flag drops its
// side without moving spaces to the other. Bytes c3 a9 are one column in UTF-8 but two in
// single-byte treatment, so with an "a" after them they fill 3 columns or leave one to pad.
// Literals such as "a\x01" "b" are split because a hex escape takes in every hex digit that
// follows, and b is one.
const Case fit_cases[] = {
    // Month-name padding, ASCII.
    {"C", "Jan", 5, MBS_ALIGN_LEFT, 0, "Jan  ", 3},
    {UTF8, "Jan", 5, MBS_ALIGN_LEFT, 0, "Jan  ", 3},
    {"C", "Jan", 5, MBS_ALIGN_RIGHT, 0, "  Jan", 3},
    {"C", "Jan", 3, MBS_ALIGN_LEFT, 0, "Jan", 3},
    // An odd space goes in front.
    {"C", "ab", 5, MBS_ALIGN_CENTER, 0, "  ab ", 2},
    {"C", "ab", 6, MBS_ALIGN_CENTER, 0, "  ab  ", 2},
    {"C", "", 3, MBS_ALIGN_CENTER, 0, "   ", 0},
    {"C", "Jan", 5, MBS_ALIGN_RIGHT, MBA_NO_LEFT_PAD, "Jan", 3},
    {"C", "Jan", 5, MBS_ALIGN_LEFT, MBA_NO_RIGHT_PAD, "Jan", 3},
    {"C", "ab", 5, MBS_ALIGN_CENTER, MBA_NO_LEFT_PAD, "ab ", 2},
    {"C", "ab", 5, MBS_ALIGN_CENTER, MBA_NO_RIGHT_PAD, "  ab", 2},
    {"C", "ab", 5, MBS_ALIGN_CENTER, MBA_NO_LEFT_PAD | MBA_NO_RIGHT_PAD, "ab", 2},
    // Truncation to the field.
    {"C", "abcdef", 5, MBS_ALIGN_LEFT, 0, "abcde", 5},
    {"C", "abc", 0, MBS_ALIGN_RIGHT, 0, "", 0},
    {"C", "\xc3\xa9\xc3\xa8\xc3\xa0", 4, MBS_ALIGN_LEFT, 0, "\xc3\xa9\xc3\xa8", 4},
    {UTF8, "\xc3\xa9\xc3\xa8\xc3\xa0", 5, MBS_ALIGN_LEFT, 0, "\xc3\xa9\xc3\xa8\xc3\xa0  ", 3},
    {UTF8, "\xc3\xa9\xc3\xa8\xc3\xa0\xc3\xa7\xc3\xb9\xc3\xae", 5, MBS_ALIGN_LEFT, 0,
     "\xc3\xa9\xc3\xa8\xc3\xa0\xc3\xa7\xc3\xb9", 5},
    // A wide character that would cross the edge is dropped whole.
    {UTF8, "abcd\xe6\x97\xa5", 5, MBS_ALIGN_LEFT, 0, "abcd ", 4},
    {UTF8, "abcd\xe6\x97\xa5", 5, MBS_ALIGN_RIGHT, 0, " abcd", 4},
    {UTF8, "\xe6\x97\xa5\xe6\x9c\xac", 3, MBS_ALIGN_LEFT, 0, "\xe6\x97\xa5 ", 2},
    {UTF8, "\xe6\x97\xa5\xe6\x9c\xac", 4, MBS_ALIGN_CENTER, 0, "\xe6\x97\xa5\xe6\x9c\xac", 4},
    // Unprintable characters become U+FFFD, even when that takes more bytes.
    {UTF8,
     "a\x01"
     "b",
     5, MBS_ALIGN_LEFT, 0,
     "a\xef\xbf\xbd"
     "b  ",
     3},
    {UTF8, "\xcd\xb8\xcd\xb8", 2, MBS_ALIGN_LEFT, 0, "\xef\xbf\xbd\xef\xbf\xbd", 2},
    {UTF8, "\t\t\t", 2, MBS_ALIGN_LEFT, 0, "\xef\xbf\xbd\xef\xbf\xbd", 2},
    // Single-byte treatment counts bytes, in the C locale or on request.
    {"C",
     "a\x01"
     "b",
     4, MBS_ALIGN_LEFT, 0,
     "a\x01"
     "b ",
     3},
    {UTF8,
     "\xc3\xa9"
     "a",
     3, MBS_ALIGN_LEFT, MBA_UNIBYTE_ONLY,
     "\xc3\xa9"
     "a",
     3},
    {UTF8,
     "\xc3\xa9"
     "a",
     3, MBS_ALIGN_LEFT, 0,
     "\xc3\xa9"
     "a ",
     2},
    {UTF8,
     "\xc3\xa9"
     "a",
     2, MBS_ALIGN_LEFT, MBA_UNIBYTE_ONLY, "\xc3\xa9", 2},
    // Invalid text fails unless single-byte fallback is allowed.
    {UTF8, "\xff", 5, MBS_ALIGN_LEFT, 0, nullptr, 0},
    {UTF8, "ab\xc3", 5, MBS_ALIGN_LEFT, 0, nullptr, 0},
    {UTF8, "\xff", 5, MBS_ALIGN_RIGHT, MBA_UNIBYTE_FALLBACK, "    \xff", 1},
    {UTF8,
     "a\xff"
     "bcdef",
     3, MBS_ALIGN_LEFT, MBA_UNIBYTE_FALLBACK,
     "a\xff"
     "b",
     3},
};

TEST_F(Mbsalign, FitsTextIntoTheField) {
    for (const Case &c : fit_cases) {
        // Must precede the call, which interprets the bytes of src in the current locale.
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr);
        char dest[64];
        memset(dest, 'X', sizeof dest);
        // A copy, because the call overwrites it and the table row is used again by the allocating
        // test.
        std::size_t width = c.width;
        std::size_t n = mbsalign(c.src, dest, sizeof dest, &width, c.align, c.flags);
        SCOPED_TRACE(std::string(c.locale) + " [" + c.src + "] width " + std::to_string(c.width));
        if (!c.expected) {
            EXPECT_EQ(n, FAILED);
            // After a failure dest may still be all X with no terminator, so it must not be read
            // as a string.
            continue;
        }
        EXPECT_EQ(std::string(dest), c.expected);
        EXPECT_EQ(n, strlen(c.expected));
        EXPECT_EQ(width, c.cols);
    }
}

// `written` is what fits before the terminator and `needed` is the full length without it, so 5
// bytes of output need a dest_size of 6. The cut goes by bytes and may split a character: two wide
// characters right-aligned in 6 columns make 2 + 6 = 8 bytes, and a size of 5 keeps the spaces and
// two bytes of the first. With size 0 nothing is stored, not even a terminator, which the null
// stands for.
TEST_F(Mbsalign, SmallDestinationIsCutButResultIsFullLength) {
    struct Small {
        const char *locale;
        const char *src;
        std::size_t width;
        mbs_align_t align;
        std::size_t dest_size;
        const char *written;
        std::size_t needed;
    } const cases[] = {
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 0, nullptr, 5},
        {UTF8, "\xe6\x97\xa5", 2, MBS_ALIGN_LEFT, 0, nullptr, 3},
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 1, "", 5},
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 2, "J", 5},
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 4, "Jan", 5},
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 5, "Jan ", 5},
        {"C", "Jan", 5, MBS_ALIGN_LEFT, 6, "Jan  ", 5},
        {"C", "Jan", 5, MBS_ALIGN_RIGHT, 3, "  ", 5},
        {"C", "Jan", 5, MBS_ALIGN_RIGHT, 4, "  J", 5},
        {"C", "Jan", 7, MBS_ALIGN_CENTER, 6, "  Jan", 7},
        {UTF8,
         "a\x01"
         "b",
         3, MBS_ALIGN_LEFT, 4, "a\xef\xbf", 5},
        {UTF8, "\xe6\x97\xa5\xe6\x9c\xac", 6, MBS_ALIGN_RIGHT, 5, "  \xe6\x97", 8},
    };
    for (const Small &c : cases) {
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr);
        char dest[16];
        memset(dest, 'X', sizeof dest);
        std::size_t width = c.width;
        std::size_t n = mbsalign(c.src, dest, c.dest_size, &width, c.align, 0);
        SCOPED_TRACE(std::string(c.src) + " dest_size " + std::to_string(c.dest_size));
        EXPECT_EQ(n, c.needed);
        std::size_t text_len = c.written ? strlen(c.written) : 0;
        if (c.written) {
            EXPECT_EQ(std::string(dest, text_len), c.written);
            EXPECT_EQ(dest[text_len], '\0');
            // Steps over the terminator, so that the loop below begins at the first byte that must
            // be untouched.
            text_len++;
        }
        // Covers the real array beyond dest_size too, so a write past the stated size shows up as
        // a changed X.
        for (std::size_t i = text_len; i < sizeof dest; i++)
            EXPECT_EQ(dest[i], 'X') << "byte " << i << " was written";
    }
}

TEST_F(Mbsalign, AllocatingFormMatchesTheBufferForm) {
    for (const Case &c : fit_cases) {
        ASSERT_NE(setlocale(LC_ALL, c.locale), nullptr);
        std::size_t width = c.width;
        // Takes no buffer: the result is allocated and must be freed here, and null takes the
        // place of FAILED.
        char *s = ambsalign(c.src, &width, c.align, c.flags);
        SCOPED_TRACE(std::string(c.locale) + " [" + c.src + "] width " + std::to_string(c.width));
        if (!c.expected) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s), c.expected);
        EXPECT_EQ(width, c.cols);
        free(s);
    }
}

TEST_F(Mbsalign, AllocatingFormGrowsPastTheWidth) {
    // U+FFFD replacements make the text longer in bytes than the field.
    ASSERT_NE(setlocale(LC_ALL, UTF8), nullptr);
    // Three unprintable characters fill three columns, but each becomes the 3-byte U+FFFD, so the
    // text takes 9 bytes plus the terminator. An allocation based on the width alone would be too
    // small.
    std::size_t width = 3;
    char *s = ambsalign("\x01\x02\x03", &width, MBS_ALIGN_LEFT, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(width, 3u);
    free(s);
}

// In an encoding without U+FFFD the replacement cannot be written back.
TEST_F(Mbsalign, UnencodableReplacementIsAConversionFailure) {
    ASSERT_TRUE(entered_locale("ja_JP.EUC-JP"));
    char dest[16];
    // Each call overwrites its width, so the three calls cannot share one.
    std::size_t plain_width = 5, failed_width = 5, fallback_width = 5;
    // Plain text has to work first: it shows that the failure of the next call comes from the
    // replacement and not from the locale.
    std::size_t plain = mbsalign("ab", dest, sizeof dest, &plain_width, MBS_ALIGN_LEFT, 0);
    // Copied now because the following calls write to the same dest.
    std::string plain_text = dest;
    std::size_t failed = mbsalign(
        "a\x01"
        "b",
        dest, sizeof dest, &failed_width, MBS_ALIGN_LEFT, 0);
    // The fallback treats the text as single bytes, so the control byte is kept and counts as one
    // column: 3 columns of text and 2 spaces make 5.
    std::size_t fallback = mbsalign(
        "a\x01"
        "b",
        dest, sizeof dest, &fallback_width, MBS_ALIGN_LEFT, MBA_UNIBYTE_FALLBACK);
    std::string fallback_text = dest;
    EXPECT_EQ(plain, 5u);
    EXPECT_EQ(plain_text, "ab   ");
    EXPECT_EQ(failed, FAILED);
    EXPECT_EQ(fallback, 5u);
    EXPECT_EQ(fallback_text,
              "a\x01"
              "b  ");
    EXPECT_EQ(fallback_width, 3u);
}

}  // namespace
}  // namespace vek
