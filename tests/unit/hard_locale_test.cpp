/*
 * Checks which locales count as hard, category by category, and when collation may be treated as
 * plain byte order. The locale is state of the whole process, so each test sets the one it needs
 * and the fixture goes back to "C" afterwards.
 */
#include "hard_locale.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "test_locale.h"

namespace vek {
namespace {

class HardLocale : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, so a test that stops early doesn't pass its locale on to the
    // next.
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(HardLocale, CAndPosixAreTheOnlySoftLocales) {
    struct Case {
        const char *locale;
        bool expected;
    } const cases[] = {{"C", false}, {"POSIX", false}, {"C.UTF-8", true}};
    for (const Case &c : cases) {
        if (!setlocale(LC_ALL, c.locale)) {
            // Without the skip, the checks below would run against whatever locale was still in
            // force.
            ADD_FAILURE() << "cannot set " << c.locale;
            continue;
        }
        for (int category : {LC_TIME, LC_MESSAGES, LC_COLLATE, LC_CTYPE})
            EXPECT_EQ(hard_locale(category), c.expected) << c.locale << " " << category;
    }
}

TEST_F(HardLocale, AnswersForTheCategoryAsked) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    // Leaves the other categories at "C", so the answers must differ within one mixed locale.
    ASSERT_NE(setlocale(LC_TIME, "C.UTF-8"), nullptr);
    EXPECT_TRUE(hard_locale(LC_TIME));
    EXPECT_FALSE(hard_locale(LC_COLLATE));
    EXPECT_FALSE(hard_locale(LC_MESSAGES));
}

TEST_F(HardLocale, ANamedLocaleIsHard) {
    ASSERT_TRUE(entered_locale("fr_FR.ISO-8859-1"));
    EXPECT_TRUE(hard_locale(LC_TIME));
    // A language's collation has rules.
    EXPECT_FALSE(collation_is_bytewise());
}

// Where the collation is said to be bytewise, strcoll orders random byte
// strings exactly as strcmp does.
TEST_F(HardLocale, BytewiseCollationIsStrcmp) {
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const char *locale : {"C", "POSIX", "C.UTF-8"}) {
        ASSERT_NE(setlocale(LC_ALL, locale), nullptr) << locale;
        ASSERT_TRUE(collation_is_bytewise()) << locale;
        for (int i = 0; i < 20000; i++) {
            // Lengths run from 0 to 5 and bytes from 1 to 255; a zero byte would end the string
            // early for both comparisons.
            std::string a(next() % 6, ' '), b(next() % 6, ' ');
            for (char &c : a)
                c = static_cast<char>(1 + (next() >> 16) % 255);
            for (char &c : b)
                c = static_cast<char>(1 + (next() >> 16) % 255);
            const int byte_order = strcmp(a.c_str(), b.c_str());
            const int collated = strcoll(a.c_str(), b.c_str());
            // The signs are compared, not the values, whose size neither function promises.
            EXPECT_EQ(byte_order < 0, collated < 0) << locale;
            EXPECT_EQ(byte_order > 0, collated > 0) << locale;
        }
    }
}

}  // namespace
}  // namespace vek
