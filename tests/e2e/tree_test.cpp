// The tree view: the operand's line, its entries depth-first after their
// branches in both drawings, the depth, the listing's filters and orders,
// long lines lined up over the whole tree, links, loops and unreadable
// directories, NUL-ended lines, JSON objects, and lines written before
// the rest of the tree is read.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

extern char **environ;

namespace vek::e2e {
namespace {

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// t: directories at two levels, files after them, a hidden name and a
// backup; every stamp set, the newest first being b, f, a, g~ and, in a,
// y then deep.
void make_tree(Fixture &fx) {
    fx.file("t/a/deep/z", std::string(123456, 'z'))
        .file("t/a/y", "yy")
        .file("t/b/x")
        .file("t/f", "fff")
        .file("t/g~")
        .file("t/.h");
    fx.times("t/a/deep/z", utc(2001, 1, 1))
        .times("t/a/deep", utc(1999, 1, 1))
        .times("t/a/y", utc(2005, 1, 1))
        .times("t/b/x", utc(2001, 1, 1))
        .times("t/a", utc(2001, 1, 1))
        .times("t/b", utc(2003, 1, 1))
        .times("t/f", utc(2002, 1, 1))
        .times("t/g~", utc(2000, 1, 1))
        .times("t/.h", utc(2000, 1, 1))
        .times("t", utc(2000, 1, 1));
}

TEST(Tree, DrawsEachLevelInBothCharsetsWithTheListingsFiltersAndOrders) {
    Fixture fx;
    make_tree(fx);
    const Env utf8 = {{"LC_ALL", "C.UTF-8"}};
    expect_cases(
        vek_in(fx),
        {
            {{"--tree", "t"}, text(R"(
t
|-- a
|   |-- deep
|   |   `-- z
|   `-- y
|-- b
|   `-- x
|-- f
`-- g~
)")},
            {{"--tree", "t"},
             text(R"(
t
├── a
│   ├── deep
│   │   └── z
│   └── y
├── b
│   └── x
├── f
└── g~
)"),
             "",
             0,
             utf8},
            // -C, -x, -m and -1 give way; -R is implied.
            {{"--tree=1", "-C", "t"}, "t\n|-- a\n|-- b\n|-- f\n`-- g~\n"},
            {{"-m", "--tree=1", "-R", "t"}, "t\n|-- a\n|-- b\n|-- f\n`-- g~\n"},
            {{"--tree=2", "t"}, text(R"(
t
|-- a
|   |-- deep
|   `-- y
|-- b
|   `-- x
|-- f
`-- g~
)")},
            // The last --tree counts.
            {{"--tree=1", "--tree", "t/a"}, "t/a\n|-- deep\n|   `-- z\n`-- y\n"},
            // "." and ".." are shown, never entered.
            {{"--tree", "-a", "t/b"}, "t/b\n|-- .\n|-- ..\n`-- x\n"},
            {{"--tree=1", "-A", "-B", "t"}, "t\n|-- .h\n|-- a\n|-- b\n`-- f\n"},
            {{"--tree", "-I", "a", "--hide=x", "t"}, "t\n|-- b\n|-- f\n`-- g~\n"},
            {{"--tree", "-r", "t"}, text(R"(
t
|-- g~
|-- f
|-- b
|   `-- x
`-- a
    |-- y
    `-- deep
        `-- z
)")},
            {{"--tree", "-t", "t"}, text(R"(
t
|-- b
|   `-- x
|-- f
|-- a
|   |-- y
|   `-- deep
|       `-- z
`-- g~
)")},
            {{"--tree", "-r", "--group-directories-first", "t"}, text(R"(
t
|-- b
|   `-- x
|-- a
|   |-- deep
|   |   `-- z
|   `-- y
|-- g~
`-- f
)")},
            {{"--tree", "-F", "-Q", "t/a"}, "\"t/a\"/\n|-- \"deep\"/\n|   `-- \"z\"\n`-- \"y\"\n"},
            {{"--tree", "--color=always", "t/b"}, "\033[0m\033[01;34mt/b\033[0m\n`-- x\n"},
            {{"--tree", "--zero", "t/b"}, std::string("t/b\0`-- x\0", 10)},
            // Operands that are not directories come first, then a tree each,
            // after an empty line.
            {{"--tree", "t/b", "t/f", "t/a/deep"}, "t/f\n\nt/a/deep\n`-- z\n\nt/b\n`-- x\n"},
            {{"--tree", "-d", "t/b", "t/f"}, "t/b\nt/f\n"},
        });
}

TEST(Tree, ListsTheOperandAndNothingForAnEmptyDirectoryOrTheCurrentOne) {
    Fixture fx;
    fx.dir("e").file("one");
    expect_cases(vek_in(fx), {
                                 {{"--tree", "e"}, "e\n"},
                                 {{"--tree"}, ".\n|-- e\n`-- one\n"},
                             });
}

TEST(Tree, UnsortedFollowsTheDirectoryOrderAtEveryLevel) {
    Fixture fx;
    for (const char *name : {"p", "q", "r", "s"})
        fx.file(std::string("d/") + name).file(std::string("d/k/") + name);
    const std::vector<std::string> top = directory_order(fx.path("d"));
    const std::vector<std::string> below = directory_order(fx.path("d/k"));
    std::string want = "d\n";
    for (std::size_t i = 0; i < top.size(); i++) {
        const bool last = i + 1 == top.size();
        want.append(last ? "`-- " : "|-- ").append(top[i]).append("\n");
        if (top[i] != "k") continue;
        for (std::size_t j = 0; j < below.size(); j++)
            want.append(last ? "    " : "|   ")
                .append(j + 1 == below.size() ? "`-- " : "|-- ")
                .append(below[j])
                .append("\n");
    }
    expect_case(vek_in(fx), {{"--tree", "-U", "d"}, want});
}

TEST(Tree, DepthIsAPositiveDecimalNumber) {
    Fixture fx;
    fx.file("d/x");
    expect_cases(vek_in(fx), {
                                 {{"--tree=0", "d"}, "", "vek: invalid tree depth: 0\n", 2},
                                 {{"--tree=", "d"}, "", "vek: invalid tree depth: \n", 2},
                                 {{"--tree=x", "d"}, "", "vek: invalid tree depth: x\n", 2},
                                 {{"--tree=-1", "d"}, "", "vek: invalid tree depth: -1\n", 2},
                                 {{"--tree=+1", "d"}, "", "vek: invalid tree depth: +1\n", 2},
                                 {{"--tree=1x", "d"}, "", "vek: invalid tree depth: 1x\n", 2},
                                 {{"--tree=0x1", "d"}, "", "vek: invalid tree depth: 0x1\n", 2},
                                 {{"--tree=99999999999999999999999", "d"},
                                  "",
                                  "vek: invalid tree depth: 99999999999999999999999\n",
                                  2},
                                 {{"--tree=007", "d"}, "d\n`-- x\n"},
                                 {{"--tree=18446744073709551615", "d"}, "d\n`-- x\n"},
                             });
}

// The columns line up over the whole tree; no "total" line; -i, -s and the
// long fields come before the branches.
TEST(Tree, LongLinesLineUpOverTheWholeTree) {
    Fixture fx;
    make_tree(fx);
    for (const char *d : {"t", "t/a", "t/a/deep", "t/b"}) {
        struct stat st;
        if (lstat(fx.path(d).c_str(), &st) != 0 || st.st_size != 4096)
            GTEST_SKIP() << d << " is not 4096 bytes long";
    }
    const std::vector<std::string> style = {"-og", "--time-style=+%Y"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> a = style;
        a.insert(a.end(), more);
        return a;
    };
    const std::string lines_of_t = text(R"(
drwxr-xr-x 4   4096 2000 t
drwxr-xr-x 3   4096 2001 |-- a
drwxr-xr-x 2   4096 1999 |   |-- deep
-rw-r--r-- 1 123456 2001 |   |   `-- z
-rw-r--r-- 1      2 2005 |   `-- y
drwxr-xr-x 2   4096 2003 |-- b
-rw-r--r-- 1      0 2001 |   `-- x
-rw-r--r-- 1      3 2002 |-- f
-rw-r--r-- 1      0 2000 `-- g~
)");
    expect_cases(vek_in(fx), {
                                 {with({"--tree", "t"}), lines_of_t},
                                 // Within the depth, the columns of what is shown.
                                 {with({"--tree=1", "t/a"}), text(R"(
drwxr-xr-x 3 4096 2001 t/a
drwxr-xr-x 2 4096 1999 |-- deep
-rw-r--r-- 1    2 2005 `-- y
)")},
                             });
}

// A line with a leading column is the plain line after that column: the
// plain lines are written without the calls the columns go through, and
// must be what those calls write. Names of every kind: quoted, escaped,
// non-ASCII, with spaces and indicators.
TEST(Tree, PlainLinesAreTheLinesWithColumnsLessTheColumn) {
    Fixture fx;
    make_tree(fx);
    fx.file("t/a/sp ace").file("t/a/\xc3\xa9t\xc3\xa9").file("t/a/bad\xff").file("t/b/tab\tx");
    fx.file("t/b/run", "#!/bin/sh\n", 0755).symlink("t/b/to", "run").fifo("t/b/pipe");
    for (const char *locale : {"C", "C.UTF-8"})
        for (const std::vector<std::string> &options : std::vector<std::vector<std::string>>{
                 {}, {"-F"}, {"--file-type"}, {"-Q"}, {"-b"}, {"-q"}, {"-a", "-r"}, {"--zero"}}) {
            const char end = options == std::vector<std::string>{"--zero"} ? '\0' : '\n';
            std::vector<std::string> args = options;
            args.insert(args.end(), {"--tree", "t"});
            const Result plain = run(vek_in(fx).args(args).env("LC_ALL", locale));
            args.push_back("-s");
            const Result sized = run(vek_in(fx).args(args).env("LC_ALL", locale));
            const std::string what = testing::PrintToString(args) + " in " + locale;
            ASSERT_EQ(0, plain.status) << what << plain;
            ASSERT_EQ(0, sized.status) << what << sized;
            // Each line less its blocks, right-aligned digits and a space.
            std::string less;
            for (std::size_t at = 0, stop; (stop = sized.out.find(end, at)) != std::string::npos;
                 at = stop + 1) {
                std::size_t name = sized.out.find_first_not_of(' ', at);
                name = sized.out.find_first_not_of("0123456789", name);
                EXPECT_EQ(' ', sized.out[name]) << what;
                less.append(sized.out, name + 1, stop + 1 - (name + 1));
            }
            EXPECT_GT(std::count(plain.out.begin(), plain.out.end(), end), 12) << what;
            EXPECT_BYTES_EQ(plain.out, less) << what;
        }
}

// The position record names the names only, not their branches.
TEST(Tree, PositionsRecordTheNamesAfterTheirBranches) {
    Fixture fx;
    fx.file("d/x").file("d/yy");
    fx.times("d/x", utc(2001, 1, 1)).times("d/yy", utc(2001, 1, 1)).times("d", utc(2001, 1, 1));
    const Result r = run(vek_in(fx).args({"-og", "--time-style=+%Y", "-D", "--tree", "d"}));
    ASSERT_EQ(0, r.status) << r;
    // The directory's size varies: each line is found by its name.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"2001 ", "d"}, {"|-- ", "x"}, {"`-- ", "yy"}};
    std::string record = "//NIMBE//";
    std::size_t from = 0;
    for (const auto &[before, name] : names) {
        std::string line_end = before;
        line_end.append(name).append("\n");
        const std::size_t at = r.out.find(line_end, from) + before.size();
        record.append(" ").append(std::to_string(at));
        record.append(" ").append(std::to_string(at + name.size()));
        from = at;
    }
    EXPECT_NE(std::string::npos, r.out.find(record + "\n")) << r.out;
}

TEST(Tree, LinksAreEnteredUnderDereferenceAndLoopsAreShownNotEntered) {
    Fixture fx;
    fx.file("t/a/x").symlink("t/a/up", "..").symlink("t/l", "a").symlink("lt", "t");
    const std::string loop = "vek: t/a/up: not listing already-listed directory\n";
    expect_cases(vek_in(fx),
                 {
                     {{"--tree", "t"}, "t\n|-- a\n|   |-- up\n|   `-- x\n`-- l\n"},
                     // Both links up lead to t, which is being listed; t/l leads to
                     // t/a, which is done by then.
                     {{"--tree", "-L", "t"},
                      "t\n|-- a\n|   |-- up\n|   `-- x\n`-- l\n    |-- up\n    `-- x\n",
                      loop + "vek: t/l/up: not listing already-listed directory\n",
                      2},
                     {{"--tree", "-l", "--time-style=+", "-og", "lt"}, "lrwxrwxrwx 1 1  lt -> t\n"},
                     {{"--tree=1", "-H", "-F", "lt"}, "lt/\n|-- a/\n`-- l@\n"},
                     // The operand is followed as the listing follows it.
                     {{"--tree", "lt"}, "lt\n|-- a\n|   |-- up\n|   `-- x\n`-- l\n"},
                     {{"--tree", "-1", "--dereference-command-line-symlink-to-dir", "-F", "lt"},
                      "lt/\n|-- a/\n|   |-- up@\n|   `-- x\n`-- l@\n"},
                 });
}

// A link covers the name alone, and names the entry through its directory.
TEST(Tree, HyperlinksNameEachEntryThroughItsDirectory) {
    Fixture fx;
    fx.file("t/b/x");
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    const std::string root = "file://" + std::string(host) + fx.root();
    auto link = [&](const std::string &rel, const std::string &name) {
        return "\033]8;;" + root + "/" + rel + "\033\\" + name + "\033]8;;\033\\";
    };
    std::string want = link("t", "t");
    want.append("\n`-- ").append(link("t/b", "b"));
    want.append("\n    `-- ").append(link("t/b/x", "x")).append("\n");
    expect_case(vek_in(fx), {{"--tree", "--hyperlink", "t"}, want});
}

// The objects of --json --tree are those of -R, within the depth.
TEST(Tree, JsonGivesTheRecursiveObjectsWithinTheDepth) {
    Fixture fx;
    make_tree(fx);
    // Reading the directories moves their access times once.
    run(vek_in(fx).args({"-R", "t"}));
    const Result all = run(vek_in(fx).args({"--json", "-R", "t"}));
    ASSERT_EQ(0, all.status) << all;
    std::string within;
    std::size_t count = 0;
    for (std::size_t at = 0, end; at < all.out.size(); at = end + 1) {
        end = all.out.find('\n', at);
        const std::string line = all.out.substr(at, end + 1 - at);
        // The operand's entries and theirs: paths with at most two slashes.
        const std::string path = line.substr(0, line.find("\",\"name\""));
        if (std::count(path.begin(), path.end(), '/') <= 2) {
            within += line;
            count++;
        }
    }
    EXPECT_EQ(7u, count) << all.out;
    expect_cases(vek_in(fx), {
                                 {{"--json", "--tree=2", "t"}, within},
                                 {{"--json", "--tree", "t"}, all.out},
                             });
}

// The first lines reach the pipe before a later directory is read: a file
// made in it once they are read is listed. The pipe holds one page, so
// that vek, whose buffer is far smaller than the lines of t/a, waits on
// it before it could have read t/z.
TEST(Tree, LinesAreWrittenBeforeTheRestOfTheTreeIsRead) {
    Fixture fx;
    const std::string padding(150, 'n');
    std::string want = "t\n|-- a\n";
    for (int i = 0; i < 1000; i++) {
        const std::string name = padding + std::to_string(1000 + i);
        fx.file("t/a/" + name);
        want.append(i == 999 ? "|   `-- " : "|   |-- ").append(name).append("\n");
    }
    fx.dir("t/z");
    want += "`-- z\n    `-- late\n";

    const Command spec = vek_in(fx).args({"--tree", "t"}).env("VEK_THREADS", "1");
    std::vector<std::string> argv = spec.argv(), env = spec.environment();
    std::vector<char *> argp, envp;
    for (std::string &a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    ASSERT_EQ(0, pipe(out));
    ASSERT_LE(0, fcntl(out[1], F_SETPIPE_SZ, 4096));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addchdir_np(&actions, fx.root().c_str());
    pid_t pid;
    ASSERT_EQ(
        0, posix_spawn(&pid, program("vek").c_str(), &actions, nullptr, argp.data(), envp.data()));
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    std::string got;
    char c;
    while (got.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
        got += c;
    fx.file("t/z/late");
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_BYTES_EQ(want, got);
}

}  // namespace
}  // namespace vek::e2e
