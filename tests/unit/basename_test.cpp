/*
 * Checks where the last component of a path begins and how long a name is without its trailing
 * slashes, using tables of short paths.
 */
#include "basename.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

TEST(LastComponent, KeepsTrailingSlashesAndSkipsRoots) {
    struct Case {
        const char *name;
        const char *expected;
    } const cases[] = {
        {"a/b/", "b/"}, {"/a", "a"},   {"/", ""},        {"", ""},
        {"a", "a"},     {"a//b", "b"}, {"//x//", "x//"}, {"a/b/c", "c"},
    };
    for (const auto &c : cases) {
        const char *got = last_component(c.name);
        EXPECT_STREQ(got, c.expected) << c.name;
        // The result always points into the argument.
        EXPECT_GE(got, c.name);
        // The upper bound is the terminator itself, which is where the result points for "/", a
        // path with no component after the root.
        EXPECT_LE(got, c.name + std::char_traits<char>::length(c.name));
    }
}

// A name made only of slashes keeps one: "///" has length 1, while "a///" loses all three.
TEST(BaseLen, DropsTrailingSlashesButNotTheLastByte) {
    struct Case {
        const char *name;
        std::size_t expected;
    } const cases[] = {{"a///", 1}, {"///", 1}, {"", 0}, {"ab/", 2}, {"ab", 2}, {"/", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(base_len(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace vek
