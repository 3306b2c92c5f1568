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

std::vector<std::string> split_lines(const std::string &out) {
    std::vector<std::string> v;
    std::string::size_type start = 0, nl;
    while ((nl = out.find('\n', start)) != std::string::npos) {
        v.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    return v;
}

std::vector<std::string> sorted_lines(const std::string &out) {
    std::vector<std::string> v = split_lines(out);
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
        {{"d1", "d1"}, text(R"(
d1:
x

d1:
x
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

// Permissions do not stop root, so as root the program runs as nobody.
Command vek_unprivileged(const Fixture &fx) {
    if (geteuid() != 0) return vek_in(fx);
    Command spec("/usr/bin/setpriv");
    spec.cwd(fx.root()).args({"--reuid=65534", "--regid=65534", "--clear-groups", program("vek")});
    return spec;
}

TEST(Directories, UnopenableOnesAreSeriousAndTheRunGoesOn) {
    Fixture fx;
    fx.file("f").file("top/a/x").dir("top/closed", 0).file("top/z");
    const std::string prefix = geteuid() == 0 ? program("vek") : "vek";
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
    } const cases[] = {
        // The newline after the files is written before the directory is tried.
        {{"f", "top/closed"}, "f\n\n", "cannot open directory top/closed: Permission denied\n"},
        {{"-R", "top"},
         "top:\na\nclosed\nz\n\ntop/a:\nx\n",
         "cannot open directory top/closed: Permission denied\n"},
    };
    for (const auto &c : cases) {
        Command spec = vek_unprivileged(fx);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        if (r.status == 126 || r.status == 127 || r.err.rfind("setpriv: ", 0) == 0)
            GTEST_SKIP() << "cannot run as nobody: " << r;
        EXPECT_BYTES_EQ(c.out, r.out) << c.args[0];
        EXPECT_BYTES_EQ(prefix + ": " + c.err, r.err) << c.args[0];
        EXPECT_EQ(2, r.status) << c.args[0];
    }
}

// An empty directory still gets its total line when one is shown, and its
// heading when headings are on.
TEST(Directories, EmptyOneStillGetsItsTotalLine) {
    Fixture fx;
    fx.dir("empty").dir("e2");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        {{"-l", "empty"}, "total 0\n"},
        {{"-s", "empty"}, "total 0\n"},
        {{"-1", "empty"}, ""},
        {{"-l", "empty", "e2"}, "e2:\ntotal 0\n\nempty:\ntotal 0\n"},
        {{"-lR", "empty"}, "empty:\ntotal 0\n"},
    };
    for (const auto &c : cases) {
        Command spec = vek_in(fx);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec);
        EXPECT_BYTES_EQ(c.expected, r.out) << c.args[0];
        EXPECT_EQ(0, r.status) << c.args[0];
    }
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

// Entries are examined relative to their open directory, so a directory
// whose entries' full paths pass the system's path limit still lists them
// with their status, link targets and ACL markers.
TEST(Entries, EntriesPastThePathLimitAreExamined) {
    Fixture fx;
    std::string base;
    while (base.size() < 3800)
        base += std::string(199, 'p') + "/";
    base += std::string(3880 - base.size(), 'q');
    const std::string x(250, 'x');
    fx.dir(base);
    const int dfd = open(fx.path(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_LE(0, dfd);
    const int fd = openat(dfd, x.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    ASSERT_LE(0, fd);
    ASSERT_EQ(3, write(fd, "abc", 3));
    close(fd);
    ASSERT_EQ(0, symlinkat(x.c_str(), dfd, "link"));
    struct stat file_st, link_st;
    ASSERT_EQ(0, fstatat(dfd, x.c_str(), &file_st, AT_SYMLINK_NOFOLLOW));
    ASSERT_EQ(0, fstatat(dfd, "link", &link_st, AT_SYMLINK_NOFOLLOW));
    close(dfd);
    // The total in units of 1024 bytes, rounded up.
    const std::string total = std::to_string((file_st.st_blocks + link_st.st_blocks + 1) / 2);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } const cases[] = {
        {{"-F"}, lines({"link@", x + "*"})},
        {{"-n", "--time-style=+", "-o"},
         "total " + total + "\nlrwxrwxrwx 1 0 250  link -> " + x + "\n-rwxr-xr-x 1 0   3  " + x +
             "\n"},
    };
    for (const auto &c : cases) {
        Command spec = vek_in(fx);
        for (const auto &a : c.args)
            spec.arg(a);
        Result r = run(spec.arg(base));
        EXPECT_BYTES_EQ(c.out, r.out) << c.args[0];
        EXPECT_EQ("", r.err) << c.args[0];
        EXPECT_EQ(0, r.status) << c.args[0];
    }
}

TEST(Entries, MinorProblemNeverLowersASeriousOne) {
    Fixture fx;
    fx.symlink("d/dangling", "nowhere");
    Result r = run(vek_in(fx).args({"-L", "-F", "nope", "d"}));
    EXPECT_BYTES_EQ("d:\ndangling@\n", r.out);
    EXPECT_BYTES_EQ(text(R"(
vek: cannot access nope: No such file or directory
vek: cannot access d/dangling: No such file or directory
)"),
                    r.err);
    EXPECT_EQ(2, r.status);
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

// Unsorted and one per line, each entry is written before the next one is
// read: on a terminal shared with standard error, every entry follows its own
// diagnostic at once. Sorted, all diagnostics come first.
TEST(Streaming, EachEntryIsWrittenBeforeTheNextIsRead) {
    Fixture fx;
    fx.symlink("d/p", "nowhere").symlink("d/q", "nowhere").symlink("d/r", "nowhere");
    auto message = [](const std::string &name) {
        return "vek: cannot access d/" + name + ": No such file or directory";
    };
    Result r =
        run(vek_in(fx).args({"-1", "-U", "-L", "-F", "d"}).terminal(24, 80).stderr_on_terminal());
    const std::vector<std::string> order = split_lines(r.out);
    ASSERT_EQ(6u, order.size()) << r;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < 6; k += 2) {
        const std::string name = order[k + 1].substr(0, 1);
        EXPECT_BYTES_EQ(message(name), order[k]);
        EXPECT_BYTES_EQ(name + "@", order[k + 1]);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"p", "q", "r"}), names);
    EXPECT_EQ(1, r.status);

    r = run(vek_in(fx).args({"-1", "-L", "-F", "d"}).terminal(24, 80).stderr_on_terminal());
    ASSERT_EQ(6u, split_lines(r.out).size()) << r;
    EXPECT_BYTES_EQ("p@\nq@\nr@\n", r.out.substr(r.out.size() - 9));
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

TEST(Output, BrokenPipeIsAWriteError) {
    Fixture fx;
    fx.file("a");
    // The shell ignores the signal, which the program inherits, and hands it a
    // pipe whose reader has already gone.
    Command spec("/bin/bash");
    spec.cwd(fx.root()).args(
        {"-c", "trap '' PIPE; exec > >(:); wait $!; exec -a vek \"$0\"", program("vek")});
    Result r = run(spec);
    EXPECT_BYTES_EQ("vek: write error: Broken pipe\n", r.err);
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
