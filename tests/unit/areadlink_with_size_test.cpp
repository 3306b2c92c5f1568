#include "areadlink_with_size.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "gettime.h"

namespace vek {
namespace {

class AreadlinkWithSize : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vek-readlink-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        link_ = dir_ + "/link";
    }
    void TearDown() override {
        unlink(link_.c_str());
        rmdir(dir_.c_str());
    }
    // A target of LEN bytes that exists nowhere, made of path components
    // so that every length up to the system limit is accepted.
    static std::string target_of(std::size_t len) {
        std::string t;
        for (std::size_t i = 0; i < len; i++)
            t += (i % 8 == 7) ? '/' : static_cast<char>('a' + i % 7);
        return t;
    }
    std::string dir_;
    std::string link_;
};

TEST_F(AreadlinkWithSize, ReturnsTheWholeTargetWhateverSizeIsExpected) {
    struct Case {
        std::size_t target_len;
        std::size_t expected_size;
    } const cases[] = {
        {10, 10},                        // the usual case: the size from lstat
        {10, 500},                       // reported too large, still within one attempt
        {10, 3},                         // reported too small: the buffer grows
        {3000, 0},                       // grows from one byte to 4096
        {1024, 1024},     {1025, 1025},  // around the largest size trusted at once
        {4000, SIZE_MAX},                // an absurd size is not trusted
    };
    for (const Case &c : cases) {
        std::string target = target_of(c.target_len);
        ASSERT_EQ(symlink(target.c_str(), link_.c_str()), 0);
        char *got = areadlink_with_size(link_.c_str(), c.expected_size);
        ASSERT_NE(got, nullptr) << c.target_len << " " << c.expected_size;
        EXPECT_EQ(std::string(got), target) << c.target_len << " " << c.expected_size;
        free(got);
        ASSERT_EQ(unlink(link_.c_str()), 0);
    }
}

TEST_F(AreadlinkWithSize, ResultHoldsNoMoreThanItNeeds) {
    std::string target = target_of(3000);
    ASSERT_EQ(symlink(target.c_str(), link_.c_str()), 0);
    char *got = areadlink_with_size(link_.c_str(), 0);
    ASSERT_NE(got, nullptr);
    // The last attempt used 4096 bytes; the result is cut down to the text.
    EXPECT_LT(malloc_usable_size(got), 4096u);
    free(got);
}

TEST_F(AreadlinkWithSize, FailsWithTheSystemsReason) {
    std::string regular = dir_ + "/regular";
    FILE *f = fopen(regular.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    struct Case {
        std::string path;
        int expected_errno;
    } const cases[] = {
        {regular, EINVAL},
        {dir_, EINVAL},
        {dir_ + "/absent", ENOENT},
        {regular + "/below", ENOTDIR},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(areadlink_with_size(c.path.c_str(), 10), nullptr) << c.path;
        EXPECT_EQ(errno, c.expected_errno) << c.path;
    }
    unlink(regular.c_str());
}

TEST(Gettime, DoesNotGoBackwardsAndAgreesWithTime) {
    time_t before = time(nullptr);
    struct timespec first, second;
    gettime(&first);
    gettime(&second);
    time_t after = time(nullptr);
    for (const timespec &ts : {first, second}) {
        EXPECT_GE(ts.tv_nsec, 0);
        EXPECT_LT(ts.tv_nsec, 1000000000);
        // time() reads a coarser clock that may lag by a tick.
        EXPECT_GE(ts.tv_sec, before - 1);
        EXPECT_LE(ts.tv_sec, after + 1);
    }
    EXPECT_TRUE(second.tv_sec > first.tv_sec ||
                (second.tv_sec == first.tv_sec && second.tv_nsec >= first.tv_nsec));
}

}  // namespace
}  // namespace vek
