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

TEST(Operands, NoneListsTheCurrentDirectoryWithoutHeading) {
    Fixture fx;
    fx.file("b").file("a").dir("d").file(".hidden");
    expect_case(vek_in(fx), {{}, lines({"a", "b", "d"})});
}

TEST(Operands, DirectoryOptionListsDotItself) {
    Fixture fx;
    fx.file("a").dir("d");
    expect_cases(vek_in(fx), {
                                 {{"-d"}, ".\n"},
                                 {{"-d", "d", "a"}, lines({"a", "d"})},
                             });
}

TEST(Operands, HeadingRules) {
    Fixture fx;
    fx.file("f").file("d1/x").file("d2/y").dir("empty");
    expect_cases(vek_in(fx), {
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
                             });
}

TEST(Operands, MissingOnesAreReportedInOrderAndTheRestListed) {
    Fixture fx;
    fx.file("a").file("d/x");
    expect_case(vek_in(fx), {{"nope2", "a", "nope1", "d"},
                             text(R"(
a

d:
x
)"),
                             text(R"(
vek: cannot access nope2: No such file or directory
vek: cannot access nope1: No such file or directory
)"),
                             2});
}

TEST(Operands, MissingNameAndOneDirectoryStillGetAHeading) {
    Fixture fx;
    fx.file("d/x");
    expect_case(
        vek_in(fx),
        {{"nope", "d"}, "d:\nx\n", "vek: cannot access nope: No such file or directory\n", 2});
}

TEST(Operands, SameNameTwiceKeepsBothInCommandLineOrder) {
    Fixture fx;
    fx.file("a");
    expect_case(vek_in(fx), {{"a", "a"}, "a\na\n"});
}

TEST(Directories, UnopenableOnesAreSeriousAndTheRunGoesOn) {
    Fixture fx;
    fx.file("f").file("top/a/x").dir("top/closed", 0).file("top/z");
    const Result probe = run(vek_unprivileged(fx).arg("f"));
    if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    const std::string closed = std::string(geteuid() == 0 ? program("vek") : "vek") +
                               ": cannot open directory top/closed: Permission denied\n";
    expect_cases(vek_unprivileged(fx),
                 {
                     // The newline after the files is written before the directory is tried.
                     {{"f", "top/closed"}, "f\n\n", closed, 2},
                     {{"-R", "top"}, "top:\na\nclosed\nz\n\ntop/a:\nx\n", closed, 2},
                     // A tree shows it and goes on.
                     {{"--tree", "top"}, "top\n|-- a\n|   `-- x\n|-- closed\n`-- z\n", closed, 2},
                 });
}

// An empty directory still gets its total line when one is shown, and its
// heading when headings are on.
TEST(Directories, EmptyOneStillGetsItsTotalLine) {
    Fixture fx;
    fx.dir("empty").dir("e2");
    expect_cases(vek_in(fx), {
                                 {{"-l", "empty"}, "total 0\n"},
                                 {{"-s", "empty"}, "total 0\n"},
                                 {{"-1", "empty"}, ""},
                                 {{"-l", "empty", "e2"}, "e2:\ntotal 0\n\nempty:\ntotal 0\n"},
                                 {{"-lR", "empty"}, "empty:\ntotal 0\n"},
                             });
}

// An entry that is read from its directory but cannot be examined (here a
// dangling link and a link loop followed under -L, examined because -F needs
// their types) is reported as a minor problem and still listed by name.
TEST(Entries, UnexaminableEntryIsListedWithMinorStatus) {
    Fixture fx;
    fx.file("d/ok").symlink("d/dangling", "nowhere").symlink("d/loop", "loop");
    expect_case(vek_in(fx), {{"-L", "-F", "d"},
                             lines({"dangling@", "loop@", "ok"}),
                             text(R"(
vek: cannot access d/dangling: No such file or directory
vek: cannot access d/loop: Too many levels of symbolic links
)"),
                             1});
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
    expect_case(vek_in(fx), {{"-L", "-F", "nope", "d"},
                             "d:\ndangling@\n",
                             text(R"(
vek: cannot access nope: No such file or directory
vek: cannot access d/dangling: No such file or directory
)"),
                             2});
}

TEST(Entries, PlainListingDoesNotExamineEntries) {
    Fixture fx;
    fx.symlink("d/dangling", "nowhere");
    expect_case(vek_in(fx), {{"-L", "d"}, "dangling\n"});
}

TEST(Entries, UnreadableDirectoryOperandIsSerious) {
    Fixture fx;
    fx.file("f");
    expect_case(vek_in(fx), {{"f/", "f"}, "f\n", "vek: cannot access f/: Not a directory\n", 2});
}

TEST(Filters, HiddenNamesAndPatterns) {
    Fixture fx;
    fx.file("a").file(".h").file("x~").file(".x~").file("keep.c").file("skip.o");
    const std::string all = lines({".", "..", ".h", ".x~", "a", "keep.c", "skip.o", "x~"});
    const std::string almost_all = lines({".h", ".x~", "a", "keep.c", "skip.o", "x~"});
    expect_cases(vek_in(fx), {
                                 {{}, lines({"a", "keep.c", "skip.o", "x~"})},
                                 {{"-a"}, all},
                                 {{"-A"}, almost_all},
                                 {{"-a", "-A"}, all},
                                 {{"-A", "-a"}, all},
                                 {{"-B", "-A"}, lines({".h", "a", "keep.c", "skip.o"})},
                                 {{"-I", "*.o"}, lines({"a", "keep.c", "x~"})},
                                 {{"-a", "--ignore=*.o", "-I", ".*"}, lines({"a", "keep.c", "x~"})},
                                 {{"--hide=*.o"}, lines({"a", "keep.c", "x~"})},
                                 {{"--hide=*.o", "-a"}, all},
                                 {{"--hide=*.o", "-A"}, almost_all},
                                 // A wildcard never matches a leading dot.
                                 {{"-A", "-I", "*h"}, almost_all},
                             });
}

TEST(Filters, NeverApplyToOperands) {
    Fixture fx;
    fx.file(".h").file("x~");
    expect_case(vek_in(fx), {{"-B", ".h", "x~"}, ".h\nx~\n"});
}

TEST(Streaming, UnsortedOnePerLineListsEveryEntry) {
    Fixture fx;
    for (int i = 0; i < 300; i++)
        fx.file(std::string("n").append(std::to_string(i)));
    expect_case(vek_in(fx), {{"-1", "-U"}, lines(directory_order(fx.root()))});
}

// Unsorted and one per line, each entry is written before the next one is
// read: on a terminal shared with standard error, every entry follows its own
// diagnostic at once, and the entries that need no status (directories here,
// written a batch at a time) come before the diagnostics of those read after
// them. Sorted, all diagnostics come first.
TEST(Streaming, EachEntryIsWrittenBeforeTheNextIsRead) {
    Fixture fx;
    fx.symlink("d/p", "nowhere").symlink("d/q", "nowhere").symlink("d/r", "nowhere");
    for (int i = 0; i < 300; i++)
        fx.dir("d/e" + std::to_string(i));
    auto message = [](const std::string &name) {
        return "vek: cannot access d/" + name + ": No such file or directory";
    };
    Result r =
        run(vek_in(fx).args({"-1", "-U", "-L", "-F", "d"}).terminal(24, 80).stderr_on_terminal());
    std::vector<std::string> expected;
    for (const std::string &name : directory_order(fx.root() + "/d")) {
        if (name[0] == 'e') {
            expected.push_back(name + "/");
        } else {
            expected.push_back(message(name));
            expected.push_back(name + "@");
        }
    }
    EXPECT_EQ(expected, split_lines(r.out)) << r;
    EXPECT_EQ(1, r.status);

    r = run(vek_in(fx).args({"-1", "-L", "-F", "d"}).terminal(24, 80).stderr_on_terminal());
    const std::vector<std::string> sorted = split_lines(r.out);
    ASSERT_EQ(306u, sorted.size()) << r;
    for (std::size_t k = 0; k < 3; k++)
        EXPECT_EQ(0u, sorted[k].rfind("vek: cannot access d/", 0)) << sorted[k];
    EXPECT_BYTES_EQ("p@\nq@\nr@\n", r.out.substr(r.out.size() - 9));
}

TEST(Output, WriteErrorIsReportedOnceAtExit) {
    Fixture fx;
    fx.file("a");
    expect_case(vek_in(fx).stdout_to(Stdout::dev_full),
                {{}, "", "vek: write error: No space left on device\n", 2});
}

TEST(Output, ClosedStdoutWithNothingWrittenIsNoError) {
    Fixture fx;
    fx.dir("empty");
    expect_case(vek_in(fx).stdout_to(Stdout::closed), {{"empty"}, ""});
}

TEST(Output, ClosedStdoutWithOutputIsAWriteError) {
    Fixture fx;
    fx.file("a");
    expect_case(vek_in(fx).stdout_to(Stdout::closed),
                {{}, "", "vek: write error: Bad file descriptor\n", 2});
}

TEST(Output, BrokenPipeIsAWriteError) {
    Fixture fx;
    fx.file("a");
    // The shell ignores the signal, which the program inherits, and hands it a
    // pipe whose reader has already gone.
    Command spec("/bin/bash");
    spec.cwd(fx.root()).args(
        {"-c", "trap '' PIPE; exec > >(:); wait $!; exec -a vek \"$0\"", program("vek")});
    expect_case(spec, {{}, "", "vek: write error: Broken pipe\n", 2});
}

TEST(ProgramName, DiagnosticsUseTheInvokedName) {
    Fixture fx;
    auto missing = [](const std::string &prefix) {
        return Case{{"nope"}, "", prefix + ": cannot access nope: No such file or directory\n", 2};
    };
    expect_case(vek_in(fx).argv0("vek"), missing("vek"));
    expect_case(vek_in(fx).argv0("/usr/bin/vek"), missing("/usr/bin/vek"));
    expect_case(vek_in(fx).argv0("/x/.libs/lt-vek"), missing("vek"));
    expect_case(vek_in(fx).argv0("/x/.libs/vek"), missing("vek"));
    // The directory part needs a slash before it.
    expect_case(vek_in(fx).argv0(".libs/lt-vek"), missing(".libs/lt-vek"));
}

}  // namespace
}  // namespace vek::e2e

namespace vek::e2e {
namespace {

// Large buffers stay off the stack: listings, long lines, colour and
// diagnostics all run within a 32 KiB stack limit, of which the kernel's
// random start offset (up to 8 KiB), the environment and the dynamic
// loader take a part.  (The sanitizers' own frames need more, so their
// build skips this.)
TEST(SmallStack, ListingsAndDiagnosticsFitIn32KiB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need a larger stack";
#endif
    Fixture fx;
    fx.file("d/a", "abc").file("d/b").symlink("d/l", "a").dir("d/sub").file("d/sub/x");
    const std::string bin = program("vek").substr(0, program("vek").rfind('/'));
    const Command base = Command("/bin/sh")
                             .cwd(fx.root())
                             .env("PATH", bin + ":/usr/bin:/bin")
                             .args({"-c", "ulimit -s 32 && exec vek \"$@\"", "sh"});
    const std::string l = "-rw-r--r-- 1 3  d/a\n-rw-r--r-- 1 0  d/b\nlrwxrwxrwx 1 1  d/l -> a\n";
    expect_cases(
        base,
        {
            {{"-1", "d"}, lines({"a", "b", "l", "sub"})},
            {{"-og", "--time-style=+", "d/a", "d/b", "d/l"}, l},
            {{"-R", "-1", "d/sub"}, "d/sub:\nx\n"},
            {{"--color=always", "-1", "d/sub"}, "x\n"},
            {{"-1", "nosuch"}, "", "vek: cannot access nosuch: No such file or directory\n", 2},
            {{"-w", "x"}, "", "vek: invalid line width: x\n", 2},
        });
}

}  // namespace
}  // namespace vek::e2e
