/*
 * Checks that joining a directory and a name leaves one slash between them, or none after an empty
 * directory, and that the caller can learn where the name starts. The joined string belongs to the
 * caller, who releases it with free.
 */
#include "filenamecat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vek {
namespace {

TEST(FileNameConcat, JoinsWithExactlyOneSlash) {
    struct Case {
        const char *dir;
        const char *base;
        const char *expected;
        std::size_t base_offset;  // where the name starts in the result
    } const cases[] = {
        {"a", "b", "a/b", 2},  {"a/", "b", "a/b", 2},    {"a//", "b", "a/b", 2},
        {"/", "b", "/b", 1},   {".", "b", "./b", 2},     {"", "b", "b", 0},
        {"a", "/b", "a/b", 1}, {"x/y", "z", "x/y/z", 4},
    };
    for (const auto &c : cases) {
        char *base_in_result = nullptr;
        char *joined = file_name_concat(c.dir, c.base, &base_in_result);
        EXPECT_STREQ(joined, c.expected) << c.dir << " + " << c.base;
        // For "a" and "/b" the offset is 1: the name's own slash serves as the separator.
        EXPECT_EQ(static_cast<std::size_t>(base_in_result - joined), c.base_offset)
            << c.dir << " + " << c.base;
        free(joined);
    }
}

TEST(FileNameConcat, BasePositionIsOptional) {
    char *joined = mfile_name_concat("dir", "name", nullptr);
    EXPECT_STREQ(joined, "dir/name");
    free(joined);
}

}  // namespace
}  // namespace vek
