/*
 * Checks the length of a path's directory part and the allocated string built from it.
 */
#include "dirname.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vek {
namespace {

// The root slash counts as a directory, so "/a" gives 1. A trailing slash does not start a new
// component: "a/b/" gives 1, like "a/b".
TEST(DirLen, CountsTheDirectoryPartWithoutSeparators) {
    struct Case {
        const char *file;
        std::size_t expected;
    } const cases[] = {
        {"a/b", 1},      {"a//b", 1}, {"/a", 1},   {"a", 0}, {"/", 1},
        {"ab/cd/ef", 5}, {"//a", 1},  {"a/b/", 1}, {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dir_len(c.file), c.expected) << c.file;
}

TEST(MdirName, CopiesTheDirectoryOrGivesDot) {
    struct Case {
        const char *file;
        const char *expected;
    } const cases[] = {{"a", "."}, {"a/b", "a"}, {"/a", "/"}, {"x/y/z", "x/y"}};
    for (const auto &c : cases) {
        // The string is heap memory owned by the caller, even when it is just ".", so each case
        // frees it.
        char *dir = mdir_name(c.file);
        ASSERT_NE(dir, nullptr);
        EXPECT_STREQ(dir, c.expected) << c.file;
        free(dir);
    }
}

}  // namespace
}  // namespace vek
