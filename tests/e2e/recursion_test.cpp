// Recursive listings and the refusal to enter a directory already being
// listed higher up.
#include <unistd.h>

#include "harness.h"

namespace vek::e2e {
namespace {

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

TEST(Recursion, ListsSubdirectoriesDepthFirstInSortOrder) {
    Fixture fx;
    fx.file("top/f").file("top/b/x").file("top/a/y").dir("top/a/deep").file(".h/z");
    Result r = run(vek_in(fx).args({"-R", "top"}));
    EXPECT_BYTES_EQ(text(R"(
top:
a
b
f

top/a:
deep
y

top/a/deep:

top/b:
x
)"),
                    r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(Recursion, DotAndDotDotAreNeverDescendedButADotOperandIs) {
    Fixture fx;
    fx.file("d/sub/x");
    Result r = run(vek_in(fx).cwd(fx.path("d")).args({"-Ra", "."}));
    EXPECT_BYTES_EQ(text(R"(
.:
.
..
sub

./sub:
.
..
x
)"),
                    r.out);
    EXPECT_EQ(0, r.status);
}

TEST(Recursion, LinkToAnAncestorIsRefusedAndTheRestListed) {
    Fixture fx;
    fx.file("top/a/x").symlink("top/a/up", "..").file("top/z");
    Result r = run(vek_in(fx).args({"-RL", "top"}));
    EXPECT_BYTES_EQ(text(R"(
top:
a
z

top/a:
up
x
)"),
                    r.out);
    EXPECT_BYTES_EQ("vek: top/a/up: not listing already-listed directory\n", r.err);
    EXPECT_EQ(2, r.status);
}

TEST(Recursion, ADirectoryReachedTwiceThroughDifferentBranchesIsListedTwice) {
    Fixture fx;
    fx.file("top/real/x").symlink("top/via", "real");
    Result r = run(vek_in(fx).args({"-RL", "top"}));
    EXPECT_BYTES_EQ(text(R"(
top:
real
via

top/real:
x

top/via:
x
)"),
                    r.out);
    EXPECT_EQ(0, r.status);
}

TEST(Recursion, UnreadableSubdirectoryIsSeriousAndTheRunGoesOn) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    Fixture fx;
    fx.file("top/a/x").dir("top/closed", 0).file("top/z");
    Result r = run(vek_in(fx).args({"-R", "top"}));
    EXPECT_BYTES_EQ("top:\na\nclosed\nz\n\ntop/a:\nx\n", r.out);
    EXPECT_BYTES_EQ("vek: cannot open directory top/closed: Permission denied\n", r.err);
    EXPECT_EQ(2, r.status);
}

}  // namespace
}  // namespace vek::e2e
