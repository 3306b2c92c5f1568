// Recursive listings and the refusal to enter a directory already being
// listed higher up.
#include <string>
#include <vector>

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

TEST(Recursion, DotDotOperandsAreListedButNeverTheirDotEntries) {
    Fixture fx;
    fx.file("d/sub/x");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        {{"-R", ".."}, "..:\nsub\n\n../sub:\nx\n"},
        {{"-Ra", ".."}, "..:\n.\n..\nsub\n\n../sub:\n.\n..\nx\n"},
        // "." is left before ".." is entered, so its second visit is no loop.
        {{"-R", "..", "."}, ".:\nx\n\n..:\nsub\n\n../sub:\nx\n"},
    };
    for (const auto &c : cases) {
        Command spec = vek_in(fx).cwd(fx.path("d/sub"));
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        EXPECT_BYTES_EQ(c.expected, r.out) << c.args[0] << " " << c.args[1];
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

TEST(Recursion, SameDirectoryTwiceIsListedTwice) {
    Fixture fx;
    fx.file("top/a/x");
    Result r = run(vek_in(fx).args({"-R", "top", "top"}));
    EXPECT_BYTES_EQ(text(R"(
top:
a

top/a:
x

top:
a

top/a:
x
)"),
                    r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(Recursion, SymbolicLinkToADirectoryIsNotFollowedWithoutL) {
    Fixture fx;
    fx.file("top/real/x").symlink("top/via", "real");
    EXPECT_BYTES_EQ("top:\nreal\nvia\n\ntop/real:\nx\n", run(vek_in(fx).args({"-R", "top"})).out);
    EXPECT_BYTES_EQ("top:\nreal/\nvia@\n\ntop/real:\nx\n",
                    run(vek_in(fx).args({"-RF", "top"})).out);
}

TEST(Recursion, DirectoryOptionListsTheOperandsThemselves) {
    Fixture fx;
    fx.file("top/a/x").file("f");
    EXPECT_BYTES_EQ("f\ntop\n", run(vek_in(fx).args({"-Rd", "top", "f"})).out);
    EXPECT_BYTES_EQ(".\n", run(vek_in(fx).args({"-Rd"})).out);
}

}  // namespace
}  // namespace vek::e2e
