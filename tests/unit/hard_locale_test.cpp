#include "hard_locale.h"

#include <gtest/gtest.h>
#include <locale.h>

#include "test_locale.h"

namespace vek {
namespace {

class HardLocale : public ::testing::Test {
  protected:
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(HardLocale, CAndPosixAreTheOnlySoftLocales) {
    struct Case {
        const char *locale;
        bool expected;
    } const cases[] = {{"C", false}, {"POSIX", false}, {"C.UTF-8", true}};
    for (const Case &c : cases) {
        if (!setlocale(LC_ALL, c.locale)) {
            ADD_FAILURE() << "cannot set " << c.locale;
            continue;
        }
        for (int category : {LC_TIME, LC_MESSAGES, LC_COLLATE, LC_CTYPE})
            EXPECT_EQ(hard_locale(category), c.expected) << c.locale << " " << category;
    }
}

TEST_F(HardLocale, AnswersForTheCategoryAsked) {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    ASSERT_NE(setlocale(LC_TIME, "C.UTF-8"), nullptr);
    EXPECT_TRUE(hard_locale(LC_TIME));
    EXPECT_FALSE(hard_locale(LC_COLLATE));
    EXPECT_FALSE(hard_locale(LC_MESSAGES));
}

TEST_F(HardLocale, ANamedLocaleIsHard) {
    ASSERT_TRUE(entered_locale("fr_FR.ISO-8859-1"));
    EXPECT_TRUE(hard_locale(LC_TIME));
}

}  // namespace
}  // namespace vek
