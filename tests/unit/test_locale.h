// Locales beyond C and C.UTF-8 for the unit tests: the build makes them into
// its test-locales directory and the test runner passes that as LOCPATH.
#pragma once
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

namespace vek {

// Sets LC_ALL to NAME; on failure says where the locale was looked for.
// Use as ASSERT_TRUE(entered_locale("ja_JP.EUC-JP")).
inline ::testing::AssertionResult entered_locale(const char *name) {
    if (setlocale(LC_ALL, name)) return ::testing::AssertionSuccess();
    const char *dir = getenv("LOCPATH");
    return ::testing::AssertionFailure()
           << "cannot enter locale " << name << " from LOCPATH=" << (dir ? dir : "(unset)")
           << "; the build makes the test locales listed in CMakeLists.txt in its "
              "test-locales directory, and ctest passes it as LOCPATH";
}

}  // namespace vek
