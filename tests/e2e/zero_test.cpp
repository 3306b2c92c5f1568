// --zero: NUL instead of every newline of the listing, one name a line
// outside the long format, and names written as they are.
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// The command comes back by value, so the move out of the temporary finishes before that temporary
// is destroyed. Operands in the cases are relative to the fixture's root.
Command in(const Fixture &fx, const char *name = "vek") {
    return std::move(Command(program(name)).cwd(fx.root()));
}

// Each piece followed by a NUL.
std::string records(std::initializer_list<std::string_view> each) {
    // An empty piece still gets its terminator: {"f", "", "d1:"} gives f NUL NUL d1: NUL, which is
    // how the cases spell the empty line between directories.
    return lines(each, '\0');
}

TEST(Zero, EveryLineEndsWithNul) {
    Fixture fx;
    // A fixed, old date makes the long format show the year instead of a time of day, so the
    // expected text stays the same whenever the test runs.
    const timespec old = utc(2020, 1, 1);
    fx.file("f").file("d1/a").file("d1/b").file("d2/c");
    for (const char *rel : {"f", "d1/a", "d1/b", "d2/c"})
        fx.times(rel, old);
    // -o and -g together drop both owner and group, so the long line does not depend on who runs
    // the test.
    expect_cases(
        in(fx),
        {
            // Headings and the empty record between directories.
            {{"--zero", "f", "d1", "d2"}, records({"f", "", "d1:", "a", "b", "", "d2:", "c"})},
            {{"--zero", "-s", "d1"}, records({"total 0", "0 a", "0 b"})},
            {{"--zero", "-R", "d2"}, records({"d2:", "c"})},
            {{"--zero", "-U", "d2"}, records({"c"})},
            {{"--zero", "-log", "d2"}, records({"total 0", "-rw-r--r-- 1 0 Jan  1  2020 c"})},
        });
}

TEST(Zero, OnePerLineUnlessLong) {
    Fixture fx;
    fx.file("a").file("b").file("c").times("a", utc(2020, 1, 1));
    const std::string single = records({"a", "b", "c"});
    // Three one-letter names would fit on one row of 80 columns, so a surviving -C, -x or -m
    // layout would show up as a difference. --zero is tried on either side of -C.
    expect_cases(in(fx).args({"-w", "80"}), {
                                                {{"--zero"}, single},
                                                {{"--zero", "-C"}, single},
                                                {{"-C", "--zero"}, single},
                                                {{"--zero", "-x"}, single},
                                                {{"--zero", "-m"}, single},
                                                {{"--zero", "--format=commas"}, single},
                                                {{"--zero", "-l", "-C"}, single},
                                            });
    expect_case(Command(program("vekcol")).cwd(fx.root()), {{"--zero"}, single});
    // A long format stays.
    for (const char *prog : {"vek", "veklong"}) {
        // No -l is given: -g and -o select the long format by themselves.
        const Result r = run(in(fx, prog).args({"--zero", "-go", "a"}));
        EXPECT_BYTES_EQ(records({"-rw-r--r-- 1 0 Jan  1  2020 a"}), r.out) << prog;
    }
    // Owner and group vary here, so only the line ends are checked: one NUL and no newline.
    const Result r = run(in(fx).args({"-l", "--zero", "a"}));
    EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\0')) << escaped(r.out);
    EXPECT_EQ(std::string::npos, r.out.find('\n'));
}

TEST(Zero, NamesAsTheyAreUnlessTheCommandLineSaysOtherwise) {
    Fixture fx;
    // The name's own newline has to reach the output, where only the NUL ends the record.
    const std::string odd = "a\x01 b\n";
    fx.file(odd);
    const Command tty = in(fx).terminal(24, 80);
    // Quoting options count on either side of --zero, but QUOTING_STYLE from the environment does
    // not. With -q the control byte and the newline each become a question mark, while the space
    // stays.
    expect_cases(tty, {
                          {{"--zero"}, odd + '\0'},
                          {{"--zero", "-q"}, std::string("a? b?") + '\0'},
                          {{"-q", "--zero"}, std::string("a? b?") + '\0'},
                          {{"--zero", "-b"}, std::string("a\\001\\ b\\n") + '\0'},
                          {{"--quoting-style=c", "--zero"}, std::string("\"a\\001 b\\n\"") + '\0'},
                          {{"--zero"}, odd + '\0', "", 0, {{"QUOTING_STYLE", "c"}}},
                      });
    expect_case(Command(program("vekcol")).cwd(fx.root()), {{"--zero"}, odd + '\0'});
}

TEST(Zero, DiagnosticsAreUnchanged) {
    Fixture fx;
    for (const char *prog : {"vek", "vekcol"}) {
        const Result plain = run(in(fx, prog).args({"no such\x01", "-R"}));
        const Result zero = run(in(fx, prog).args({"--zero", "no such\x01", "-R"}));
        // Without this, two empty outputs would compare equal and prove nothing.
        EXPECT_FALSE(plain.err.empty());
        EXPECT_BYTES_EQ(plain.err, zero.err) << prog;
        EXPECT_EQ(plain.status, zero.status);
    }
}

TEST(Zero, XargsReceivesEveryNameIntact) {
    // The list for xargs lives in a fixture of its own, outside the listed tree.
    Fixture fx, scratch;
    const std::vector<std::string> names = hostile_names();
    for (const std::string &name : names)
        fx.file("t/" + name).file("t/sub/" + name);
    const Result r = run(in(fx).args({"--zero", "-a", "t/sub", "t"}));
    ASSERT_EQ(0, r.status) << r.err;
    { std::ofstream(scratch.path("list"), std::ios::binary) << r.out; }
    // Each name back from xargs as an argument, written with a NUL after it.
    const Result x =
        run(Command("/usr/bin/xargs").args({"-0", "-a", scratch.path("list"), "printf", "%s\\0"}));
    ASSERT_EQ(0, x.status) << x.err;
    std::vector<std::string> got;
    // The empty record between the directories survives as an empty argument: a NUL found right at
    // start yields an empty string.
    for (std::size_t start = 0, end; (end = x.out.find('\0', start)) != std::string::npos;
         start = end + 1)
        got.push_back(x.out.substr(start, end - start));

    // std::string compares char as unsigned bytes, so names with bytes from 0x80 up sort after
    // ASCII ones.
    std::set<std::string> sorted(names.begin(), names.end());
    // -a lists these two in both directories, whereas "sub" belongs to t alone.
    sorted.insert({".", ".."});
    std::set<std::string> in_t = sorted;
    in_t.insert("sub");
    // t comes first although t/sub was given first, because the operands are sorted too.
    std::vector<std::string> expected = {"t:"};
    expected.insert(expected.end(), in_t.begin(), in_t.end());
    expected.insert(expected.end(), {"", "t/sub:"});
    expected.insert(expected.end(), sorted.begin(), sorted.end());
    // The C locale sorts by bytes, as the sets do.
    ASSERT_EQ(expected.size(), got.size());
    // The sizes are known to be equal by now, so expected[i] stays in range.
    for (std::size_t i = 0; i < got.size(); i++)
        EXPECT_BYTES_EQ(expected[i], got[i]) << i;
}

}  // namespace
}  // namespace vek::e2e
