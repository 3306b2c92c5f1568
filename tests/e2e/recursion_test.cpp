// Recursive listings and the refusal to enter a directory already being
// listed higher up.
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Commands start in the fixture's root, so operands and expected headings are relative paths. A
// test can call cwd again on the result to start lower.
Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// Depth first means top/a/deep comes before top/b, though b is nearer the top. An empty directory
// still gets its heading.
TEST(Recursion, ListsSubdirectoriesDepthFirstInSortOrder) {
    Fixture fx;
    fx.file("top/f").file("top/b/x").file("top/a/y").dir("top/a/deep").file(".h/z");
    expect_case(vek_in(fx), {{"-R", "top"}, text(R"(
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
)")});
}

// With -a both dot entries are printed in each directory, but entering them would loop, so only
// sub gets a heading of its own.
TEST(Recursion, DotAndDotDotAreNeverDescendedButADotOperandIs) {
    Fixture fx;
    fx.file("d/sub/x");
    expect_case(vek_in(fx).cwd(fx.path("d")), {{"-Ra", "."}, text(R"(
.:
.
..
sub

./sub:
.
..
x
)")});
}

// The link resolves to top, which is still being listed above top/a. Its name is printed, its
// contents are not, and the status becomes 2.
TEST(Recursion, LinkToAnAncestorIsRefusedAndTheRestListed) {
    Fixture fx;
    fx.file("top/a/x").symlink("top/a/up", "..").file("top/z");
    expect_case(vek_in(fx), {{"-RL", "top"},
                             text(R"(
top:
a
z

top/a:
up
x
)"),
                             "vek: top/a/up: not listing already-listed directory\n",
                             2});
}

// Only directories still open higher up count as a loop: top/real is finished before top/via is
// entered.
TEST(Recursion, ADirectoryReachedTwiceThroughDifferentBranchesIsListedTwice) {
    Fixture fx;
    fx.file("top/real/x").symlink("top/via", "real");
    expect_case(vek_in(fx), {{"-RL", "top"}, text(R"(
top:
real
via

top/real:
x

top/via:
x
)")});
}

// From d/sub, ".." is d, so ../sub is the starting directory reached again.
TEST(Recursion, DotDotOperandsAreListedButNeverTheirDotEntries) {
    Fixture fx;
    fx.file("d/sub/x");
    expect_cases(vek_in(fx).cwd(fx.path("d/sub")),
                 {
                     {{"-R", ".."}, "..:\nsub\n\n../sub:\nx\n"},
                     {{"-Ra", ".."}, "..:\n.\n..\nsub\n\n../sub:\n.\n..\nx\n"},
                     // "." is left before ".." is entered, so its second visit is no loop.
                     {{"-R", "..", "."}, ".:\nx\n\n..:\nsub\n\n../sub:\nx\n"},
                 });
}

TEST(Recursion, SameDirectoryTwiceIsListedTwice) {
    Fixture fx;
    fx.file("top/a/x");
    expect_case(vek_in(fx), {{"-R", "top", "top"}, text(R"(
top:
a

top/a:
x

top:
a

top/a:
x
)")});
}

TEST(Recursion, SymbolicLinkToADirectoryIsNotFollowedWithoutL) {
    Fixture fx;
    fx.file("top/real/x").symlink("top/via", "real");
    expect_cases(vek_in(fx), {
                                 {{"-R", "top"}, "top:\nreal\nvia\n\ntop/real:\nx\n"},
                                 {{"-RF", "top"}, "top:\nreal/\nvia@\n\ntop/real:\nx\n"},
                             });
}

// With -d nothing is entered despite -R, and operands are sorted: f precedes top.
TEST(Recursion, DirectoryOptionListsTheOperandsThemselves) {
    Fixture fx;
    fx.file("top/a/x").file("f");
    expect_cases(vek_in(fx), {
                                 {{"-Rd", "top", "f"}, "f\ntop\n"},
                                 {{"-Rd"}, ".\n"},
                             });
}

}  // namespace
}  // namespace vek::e2e
