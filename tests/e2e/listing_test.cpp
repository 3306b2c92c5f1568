// Operands, directory listings, headings, filters and the end of the run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

std::vector<std::string> sorted_lines(const std::string &out) {
    std::vector<std::string> v;
    std::string::size_type start = 0, nl;
    while ((nl = out.find('\n', start)) != std::string::npos) {
        v.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Operands, NoneListsTheCurrentDirectoryWithoutHeading) {
    Fixture fx;
    fx.file("b").file("a").dir("d").file(".hidden");
    Result r = run(vek_in(fx));
    EXPECT_BYTES_EQ(lines({"a", "b", "d"}), r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(Operands, DirectoryOptionListsDotItself) {
    Fixture fx;
    fx.file("a");
    EXPECT_BYTES_EQ(".\n", run(vek_in(fx).arg("-d")).out);
    EXPECT_BYTES_EQ(lines({"a", "d"}), run(vek_in(fx.dir("d")).args({"-d", "d", "a"})).out);
}

TEST(Operands, HeadingRules) {
    Fixture fx;
    fx.file("f").file("d1/x").file("d2/y").dir("empty");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        {{"d1"}, "x\n"},
        {{"d1", "f"}, text(R"(
f

d1:
x
)")},
        {{"d2", "d1"}, text(R"(
d1:
x

d2:
y
)")},
        {{"empty", "d1"}, text(R"(
d1:
x

empty:
)")},
    };
    for (const auto &c : cases) {
        Command spec = vek_in(fx);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        EXPECT_BYTES_EQ(c.expected, r.out) << c.args[0];
        EXPECT_EQ(0, r.status);
    }
}

TEST(Operands, MissingOnesAreReportedInOrderAndTheRestListed) {
    Fixture fx;
    fx.file("a").file("d/x");
    Result r = run(vek_in(fx).args({"nope2", "a", "nope1", "d"}));
    EXPECT_BYTES_EQ(text(R"(
a

d:
x
)"),
                    r.out);
    EXPECT_BYTES_EQ(text(R"(
vek: cannot access nope2: No such file or directory
vek: cannot access nope1: No such file or directory
)"),
                    r.err);
    EXPECT_EQ(2, r.status);
}

TEST(Operands, MissingNameAndOneDirectoryStillGetAHeading) {
    Fixture fx;
    fx.file("d/x");
    Result r = run(vek_in(fx).args({"nope", "d"}));
    EXPECT_BYTES_EQ("d:\nx\n", r.out);
    EXPECT_EQ(2, r.status);
}

TEST(Operands, SameNameTwiceKeepsBothInCommandLineOrder) {
    Fixture fx;
    fx.file("a");
    EXPECT_BYTES_EQ("a\na\n", run(vek_in(fx).args({"a", "a"})).out);
}

// An entry that is read from its directory but cannot be examined (here a
// dangling link and a link loop followed under -L, examined because -F needs
// their types) is reported as a minor problem and still listed by name.
TEST(Entries, UnexaminableEntryIsListedWithMinorStatus) {
    Fixture fx;
    fx.file("d/ok").symlink("d/dangling", "nowhere").symlink("d/loop", "loop");
    Result r = run(vek_in(fx).args({"-L", "-F", "d"}));
    EXPECT_BYTES_EQ(lines({"dangling@", "loop@", "ok"}), r.out);
    EXPECT_BYTES_EQ(text(R"(
vek: cannot access d/dangling: No such file or directory
vek: cannot access d/loop: Too many levels of symbolic links
)"),
                    r.err);
    EXPECT_EQ(1, r.status);
}

TEST(Entries, PlainListingDoesNotExamineEntries) {
    Fixture fx;
    fx.symlink("d/dangling", "nowhere");
    Result r = run(vek_in(fx).args({"-L", "d"}));
    EXPECT_BYTES_EQ("dangling\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(Entries, UnreadableDirectoryOperandIsSerious) {
    Fixture fx;
    fx.file("f");
    Result r = run(vek_in(fx).args({"f/", "f"}));
    EXPECT_BYTES_EQ("f\n", r.out);
    EXPECT_BYTES_EQ("vek: cannot access f/: Not a directory\n", r.err);
    EXPECT_EQ(2, r.status);
}

TEST(Filters, HiddenNamesAndPatterns) {
    Fixture fx;
    fx.file("a").file(".h").file("x~").file(".x~").file("keep.c").file("skip.o");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } const cases[] = {
        {{}, {"a", "keep.c", "skip.o", "x~"}},
        {{"-a"}, {".", "..", ".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        {{"-A"}, {".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        {{"-a", "-A"}, {".", "..", ".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        {{"-A", "-a"}, {".", "..", ".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        {{"-B", "-A"}, {".h", "a", "keep.c", "skip.o"}},
        {{"-I", "*.o"}, {"a", "keep.c", "x~"}},
        {{"-a", "--ignore=*.o", "-I", ".*"}, {"a", "keep.c", "x~"}},
        {{"--hide=*.o"}, {"a", "keep.c", "x~"}},
        {{"--hide=*.o", "-a"}, {".", "..", ".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        {{"--hide=*.o", "-A"}, {".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
        // A wildcard never matches a leading dot.
        {{"-A", "-I", "*h"}, {".h", ".x~", "a", "keep.c", "skip.o", "x~"}},
    };
    for (const auto &c : cases) {
        Command spec = vek_in(fx);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        std::string expected;
        for (const auto &name : c.expected)
            expected += name + "\n";
        std::string joined;
        for (const auto &a : c.args)
            joined += a + " ";
        EXPECT_BYTES_EQ(expected, r.out) << joined;
        EXPECT_EQ(0, r.status) << joined;
    }
}

TEST(Filters, NeverApplyToOperands) {
    Fixture fx;
    fx.file(".h").file("x~");
    EXPECT_BYTES_EQ(".h\nx~\n", run(vek_in(fx).args({"-B", ".h", "x~"})).out);
}

TEST(Streaming, UnsortedOnePerLineListsEveryEntry) {
    Fixture fx;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        names.push_back(std::string("n").append(std::to_string(i)));
        fx.file(names.back());
    }
    std::sort(names.begin(), names.end());
    Result r = run(vek_in(fx).args({"-1", "-U"}));
    EXPECT_EQ(names, sorted_lines(r.out));
    EXPECT_EQ(0, r.status);
}

TEST(Output, WriteErrorIsReportedOnceAtExit) {
    Fixture fx;
    fx.file("a");
    Result r = run(vek_in(fx).stdout_to(Stdout::dev_full));
    EXPECT_BYTES_EQ("vek: write error: No space left on device\n", r.err);
    EXPECT_EQ(2, r.status);
}

TEST(Output, ClosedStdoutWithNothingWrittenIsNoError) {
    Fixture fx;
    fx.dir("empty");
    Result r = run(vek_in(fx).arg("empty").stdout_to(Stdout::closed));
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(Output, ClosedStdoutWithOutputIsAWriteError) {
    Fixture fx;
    fx.file("a");
    Result r = run(vek_in(fx).stdout_to(Stdout::closed));
    EXPECT_BYTES_EQ("vek: write error: Bad file descriptor\n", r.err);
    EXPECT_EQ(2, r.status);
}

TEST(ProgramName, DiagnosticsUseTheInvokedName) {
    Fixture fx;
    struct Case {
        std::string argv0;
        std::string prefix;
    } const cases[] = {
        {"vek", "vek"},          {"/usr/bin/vek", "/usr/bin/vek"}, {"/x/.libs/lt-vek", "vek"},
        {"/x/.libs/vek", "vek"}, {".libs/lt-vek", ".libs/lt-vek"},  // the directory part needs a
                                                                    // slash before it
    };
    for (const auto &c : cases) {
        Result r = run(vek_in(fx).argv0(c.argv0).arg("nope"));
        EXPECT_BYTES_EQ(c.prefix + ": cannot access nope: No such file or directory\n", r.err)
            << c.argv0;
    }
}

}  // namespace
}  // namespace vek::e2e
