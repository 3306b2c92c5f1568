#include "hard_locale.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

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
    char dir[] = "/tmp/vek-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/fr_FR.ISO-8859-1";
    std::string cmd = "localedef -i fr_FR -f ISO-8859-1 " + path + " >/dev/null 2>&1";
    int made = system(cmd.c_str());
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0) {
        std::string rm = std::string("rm -rf ") + dir;
        (void)system(rm.c_str());
        GTEST_SKIP() << "localedef could not make fr_FR.ISO-8859-1 (status " << made << ")";
    }
    setenv("LOCPATH", dir, 1);
    const char *set = setlocale(LC_ALL, "fr_FR.ISO-8859-1");
    bool hard = set && hard_locale(LC_TIME);
    setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::string rm = std::string("rm -rf ") + dir;
    (void)system(rm.c_str());
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(hard);
}

}  // namespace
}  // namespace vek
