/*
 * Runs small system programs through the harness and compares what comes back, so that a fault in
 * the harness shows up here and not as a puzzling failure of a program under test. The Command
 * tests build a description by chained calls, pass it to run() and check the Result's bytes, exit
 * status and signal. The Fixture tests build a tree and then look at it with plain system calls,
 * independently of the harness. Tests of failure reporting wrap the call in
 * EXPECT_NONFATAL_FAILURE, which catches the failure and matches part of its message. Expected
 * tables are exact, so a changed default or message must be changed here too.
 */
#include "harness.h"

#include <dirent.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

namespace vek::e2e {
namespace {

using namespace std::chrono_literals;

// Uses lstat, so a symbolic link is described itself and not its target. A failure is recorded
// without stopping the test, and the zeroed struct goes back, so later comparisons work on defined
// values.
struct stat lstat_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << escaped(path);
    return st;
}

// Names are kept as raw bytes in a set, since readdir gives no useful order. A directory that
// cannot be opened gives the same empty set as an empty one, so compare against a set that is not
// empty.
std::set<std::string> names_in(const std::string &dir) {
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    // Each name is copied into a string at once, because the next readdir may overwrite the entry.
    while (const dirent *e = readdir(d))
        names.insert(e->d_name);
    closedir(d);
    // readdir reports these two for the directory itself and its parent; without the erasures no
    // exact set would match.
    names.erase(".");
    names.erase("..");
    return names;
}

// The thread count a build's suite lists with, among the defaults.
#ifdef VEK_TEST_THREADS
const std::string threads_default = "VEK_THREADS=" VEK_TEST_THREADS "\n";
#else
// Without the macro this adds nothing, so the expected environments below can include it in either
// build.
const std::string threads_default;
#endif

// Also fixes the order: a replaced default keeps its place (LC_ALL stays second), an unset one
// disappears, and new variables follow the defaults. Setting A twice leaves one entry, and the
// value "=2" prints as "A==2".
TEST(Command, EnvironmentHoldsOnlyDefaultsAndChanges) {
    // Placed in this process's own environment; if run() passed that on, env would print an extra
    // line and the comparisons would fail.
    setenv("VEK_HARNESS_LEAK", "inherited", 1);
    struct Case {
        Command run;
        std::string expected;
    } const cases[] = {
        {Command("/usr/bin/env"), "PATH=/usr/bin:/bin\nLC_ALL=C\nTZ=UTC\n" + threads_default},
        {Command("/usr/bin/env").env("HOME", "/h").env("LC_ALL", "C.UTF-8").unset("TZ"),
         "PATH=/usr/bin:/bin\nLC_ALL=C.UTF-8\n" + threads_default + "HOME=/h\n"},
        {Command("/usr/bin/env")
             .unset("PATH")
             .unset("LC_ALL")
             .unset("TZ")
             .env("A", "")
             .env("A", "=2"),
         threads_default + "A==2\n"},
        {Command("/usr/bin/env").locale("C.UTF-8"),
         "PATH=/usr/bin:/bin\nLC_ALL=C.UTF-8\nTZ=UTC\n" + threads_default},
    };
    for (const Case &c : cases) {
        Result r = run(c.run);
        EXPECT_BYTES_EQ(c.expected, r.out);
        EXPECT_EQ(r.status, 0) << r;
    }
    // Later tests share this process, so the variable must not outlive the test. The checks above
    // are EXPECTs, which let control reach this point after a failure.
    unsetenv("VEK_HARNESS_LEAK");
}

// The kernel ends each argument with a NUL, so the expected strings need explicit lengths; built
// from a plain literal they would stop at the first NUL. For the first case that is "cat" 3 + 1
// and "/proc/self/cmdline" 18 + 1, 23 in all. It also shows that argv[0] defaults to the last
// component of the path.
TEST(Command, ArgvIsExactAndArgv0ChosenApart) {
    // cat shows its own argv, argv[0] included, through /proc.
    struct Case {
        Command run;
        std::string expected;
    } const cases[] = {
        {Command("/bin/cat").arg("/proc/self/cmdline"),
         std::string("cat\0/proc/self/cmdline\0", 23)},
        {Command("/bin/cat").argv0("any name").args({"/proc/self/cmdline", "/dev/null"}),
         std::string("any name\0/proc/self/cmdline\0/dev/null\0", 38)},
        {Command("/bin/cat").argv0("").arg("/proc/self/cmdline"),
         std::string("\0/proc/self/cmdline\0", 20)},
    };
    for (const Case &c : cases)
        EXPECT_BYTES_EQ(c.expected, run(c.run).out);
}

TEST(Command, WorkingDirectoryIsApplied) {
    Fixture fx;
    fx.dir("sub dir");
    // The default environment has no PWD, so the shell must work out the path from the directory
    // it was really started in.
    Result r = run(Command("/bin/sh").args({"-c", "pwd"}).cwd(fx.path("sub dir")));
    EXPECT_BYTES_EQ(fx.path("sub dir") + "\n", r.out);
}

// A process killed by a signal has no exit status, which the Result shows as -1. The 255 case
// shows that the highest exit status is not mistaken for that.
TEST(Command, ReportsExitStatusAndSignalDeath) {
    struct Case {
        const char *script;
        int status;
        bool signaled;
        int signal;
    } const cases[] = {
        {"exit 0", 0, false, 0},
        {"exit 3", 3, false, 0},
        {"exit 255", 255, false, 0},
        {"kill -TERM $$", -1, true, SIGTERM},
        {"kill -SEGV $$", -1, true, SIGSEGV},
    };
    for (const Case &c : cases) {
        Result r = run(Command("/bin/sh").args({"-c", c.script}));
        EXPECT_EQ(r.status, c.status) << c.script << r;
        EXPECT_EQ(r.signaled, c.signaled) << c.script;
        EXPECT_EQ(r.signal, c.signal) << c.script;
        // Separates a signal the process sent itself from the harness's own kill after a timeout.
        EXPECT_FALSE(r.timed_out) << c.script;
    }
}

TEST(Command, KillsAfterTimeout) {
    // The steady clock does not jump when the system time is set, so the difference below is true
    // elapsed time.
    const auto start = std::chrono::steady_clock::now();
    // exec makes sleep take over the shell's process, so the kill hits the sleeper itself; a
    // separate child could live on and hold the output pipe open.
    Result r = run(Command("/bin/sh").args({"-c", "echo started; exec sleep 30"}).timeout(300ms));
    EXPECT_TRUE(r.timed_out);
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.signal, SIGKILL);
    // Output written before the kill must be kept.
    EXPECT_BYTES_EQ("started\n", r.out);
    // Lies far above the 300 ms limit, to allow for a slow machine, and far below the 30 s sleep,
    // so waiting for sleep to end would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(Command, SignalsOnceOutputAppears) {
    // Should the signal never be sent, the 5 s timeout ends the run with SIGKILL and timed_out
    // set, which the checks below tell apart from SIGINT.
    Result r = run(Command("/bin/sh")
                       .args({"-c", "echo ready; exec sleep 30"})
                       .signal_after("ready", SIGINT)
                       .timeout(5s));
    EXPECT_TRUE(r.signaled) << r;
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_FALSE(r.timed_out);
    EXPECT_BYTES_EQ("ready\n", r.out);
}

// The script reports on standard error, since standard output is the thing being varied. Its last
// command is printf, so a failed write becomes the shell's exit status.
TEST(Command, StandardOutputDestinations) {
    // Built-in tests look at the shell's own descriptors before it opens any
    // (with 1 closed, a pipe the shell made could take that number).
    const char *script =
        "if [ /dev/stdout -ef /dev/full ]; then echo full >&2;"
        " elif [ -p /dev/stdout ]; then echo pipe >&2;"
        " elif [ -e /dev/stdout ]; then echo other >&2; else echo absent >&2; fi;"
        " [ /dev/stdin -ef /dev/null ] && echo null-in >&2; printf x";
    struct Case {
        Stdout where;
        // Matched against the whole of standard error. "[\\s\\S]+" stands for the shell's own
        // complaint about the failed write, whose wording varies; unlike ".", it also matches
        // newlines.
        const char *err_pattern;
        bool write_fails;
        const char *out;
    } const cases[] = {
        {Stdout::pipe, "pipe\nnull-in\n", false, "x"},
        {Stdout::dev_full, "full\nnull-in\n[\\s\\S]+", true, ""},
        {Stdout::closed, "absent\nnull-in\n[\\s\\S]+", true, ""},
    };
    for (const Case &c : cases) {
        Result r = run(Command("/bin/sh").args({"-c", script}).stdout_to(c.where));
        EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err_pattern))) << r;
        EXPECT_EQ(r.status != 0, c.write_fails) << r;
        EXPECT_BYTES_EQ(c.out, r.out);
    }
}

TEST(Command, PseudoTerminalHasSizeAndChosenStreams) {
    struct Case {
        Command run;
        // A regular expression, because the number of the pseudo-terminal changes from run to run;
        // err is compared exactly. What a program writes to the terminal arrives in Result::out,
        // including standard error once stderr_on_terminal() is asked for, as in the last case.
        const char *out_pattern;
        std::string err;
    } const cases[] = {
        {Command("/bin/sh").args({"-c", "stty size; tty"}).terminal(30, 100).stdin_on_terminal(),
         "30 100\n/dev/pts/[0-9]+\n", ""},
        // Standard input and standard error stay off the terminal unless asked.
        {Command("/bin/sh")
             .args({"-c",
                    "test -t 1 && echo out; test -t 0 || echo in-not; test -t 2 || echo err >&2; "
                    "stty -F /dev/stdout size"})
             .terminal(24, 80),
         "out\nin-not\n24 80\n", "err\n"},
        // Raw mode: the bytes arrive as written, with no newline translation.
        {Command("/bin/sh").args({"-c", "printf 'a\\nb\\r\\n'; printf 'e\\n' >&2"}).terminal(5, 7),
         "a\nb\r\n", "e\n"},
        {Command("/bin/sh").args({"-c", "echo a; echo b >&2"}).terminal(5, 7).stderr_on_terminal(),
         "a\nb\n", ""},
    };
    for (const Case &c : cases) {
        Result r = run(c.run);
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out_pattern))) << r;
        EXPECT_BYTES_EQ(c.err, r.err);
        EXPECT_EQ(r.status, 0) << r;
    }
}

TEST(Command, PseudoTerminalIsControllingAndForeground) {
    // After "(cat) " come: state, ppid, pgrp, session, tty_nr, tpgid.
    Result r = run(Command("/bin/cat").arg("/proc/self/stat").terminal(24, 80));
    std::smatch m;
    // Fatal on mismatch, since the groups are read below. The last group allows a minus sign,
    // because tpgid is -1 without a terminal; that case then fails at its own check and not here.
    // The match refers into r.out, so r must stay alive and unchanged.
    ASSERT_TRUE(std::regex_search(r.out, m,
                                  std::regex("^([0-9]+) \\(cat\\) . [0-9]+ ([0-9]+) "
                                             "([0-9]+) ([0-9]+) ([0-9-]+) ")))
        << r;
    // A process whose id equals its group id leads that group; the same holds for the session in
    // the next check.
    EXPECT_EQ(m[2], m[1]) << "process group";
    EXPECT_EQ(m[3], m[1]) << "session";
    // The kernel shows 0 for a process without a controlling terminal.
    EXPECT_NE(m[4], "0") << "controlling terminal";
    EXPECT_EQ(m[5], m[1]) << "foreground group";
}

// Both sizes exceed the usual 64 KiB of a Linux pipe, so the streams must be read side by side.
// Reading one to its end first would leave the shell blocked on the other, and "end" is only
// written once the 200000 error bytes are taken.
TEST(Command, ReadsLargeOutputsOnBothStreams) {
    const char *script = "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; echo end";
    for (bool on_terminal : {false, true}) {
        Command spec = Command("/bin/sh").args({"-c", script});
        if (on_terminal) spec.terminal(24, 80);
        Result r = run(spec);
        // 300000 zero bytes plus the 4 of "end\n". The terminal run must give the same count,
        // which a newline turned into "\r\n" would raise to 300005.
        EXPECT_EQ(r.out.size(), 300004u) << on_terminal;
        EXPECT_EQ(r.out.substr(300000), "end\n") << on_terminal;
        EXPECT_EQ(r.err.size(), 200000u) << on_terminal;
        EXPECT_EQ(r.status, 0) << on_terminal;
    }
}

// run() reports a failed start as a test failure yet still returns a Result, with the status 127
// that shells use for a command not found. A missing working directory ends the same way, although
// /bin/true exists.
TEST(Command, FailsWhenProgramCannotStart) {
    Result r;
    EXPECT_NONFATAL_FAILURE(r = run(Command("/nonexistent/program")), "No such file or directory");
    EXPECT_EQ(r.status, 127);
    Fixture fx;
    EXPECT_NONFATAL_FAILURE(r = run(Command("/bin/true").cwd(fx.path("missing"))),
                            "No such file or directory");
    EXPECT_EQ(r.status, 127);
}

// A shell that shows its arguments and V, writes E to standard error and
// exits with S.
Command shell_echo() {
    // With "sh -c", the first argument after the script becomes $0 and the second $1. The chained
    // call yields a reference to a temporary, so the command is moved out before that dies.
    // "${V-unset}" applies only when V is not set at all.
    return std::move(Command("/bin/sh").args(
        {"-c", "echo \"$0 $1\" ${V-unset}; [ -z \"$E\" ] || echo \"$E\" >&2; exit ${S-0}"}));
}

TEST(Cases, EachRunsWithItsArgumentsAndEnvironment) {
    // A case lists arguments, output, error output, exit status and variables. With the single
    // argument "x", $1 is empty, so the echo prints "x", two spaces and "v".
    expect_cases(shell_echo(),
                 {
                     {{"a", "b"}, "a b unset\n"},
                     {{"x"}, "x  v\n", "", 0, {{"V", "v"}}},
                     {{"y", "z"}, "y z unset\n", "oops\n", 3, {{"E", "oops"}, {"S", "3"}}},
                 });
    // Operands follow each case's own arguments.
    const Case cases[] = {{{"first"}, "first op unset\n"}, {{}, "op  unset\n"}};
    // The second case has no arguments of its own, so the operand "op" becomes $0 and $1 stays
    // empty.
    expect_cases(shell_echo(), cases, {"op"});
    // A case's variable replaces the command's own.
    expect_case(shell_echo().env("V", "base"), {{"w"}, "w  v\n", "", 0, {{"V", "v"}}});
}

TEST(Cases, AFailureNamesTheCaseAndWhatDiffers) {
    // The first case passes. The second really prints "two a b unset\n", so it alone fails, as
    // case 2 of 2.
    const Case cases[] = {{{"one"}, "one  unset\n"}, {{"two", "a b"}, "two a b set\n"}};
    EXPECT_NONFATAL_FAILURE(expect_cases(shell_echo(), cases), "case 2 of 2: sh -c \"echo");
    // Repeats the call because the macro checks one piece of text at a time. The 12 bytes are
    // those of "two a b set\n"; "a b" is quoted so that it reads as one argument.
    EXPECT_NONFATAL_FAILURE(expect_cases(shell_echo(), cases),
                            "two \"a b\"\nExpected standard output (12 bytes)");
    EXPECT_NONFATAL_FAILURE(expect_case(shell_echo(), {{"x"}, "x  unset\n", "", 0, {{"S", "4"}}}),
                            "S=4 sh -c");
    EXPECT_NONFATAL_FAILURE(expect_case(shell_echo(), {{"x"}, "x  unset\n", "", 0, {{"S", "4"}}}),
                            "Expected exit status 0, got:\n  exit status 4");
    // The escape byte must appear as visible text in the message, not reach the reader's terminal
    // raw.
    EXPECT_NONFATAL_FAILURE(
        expect_case(shell_echo(), {{"x"}, "x  unset\n", "", 0, {{"E", "\x1b"}}}),
        "E=\"\\x1b\" sh -c");
}

TEST(Fixture, MakesEntriesWithExactModesWhateverTheUmask) {
    // Masks out all permission bits, so a mode merely passed to open or mkdir would end up as 0.
    // The old mask is put back before the checks.
    const mode_t saved = umask(0777);
    Fixture fx;
    // "d/setuid" comes before "d", so dir() must also set the mode of a directory that already
    // exists. "e" and "e/deep" are never asked for by name and get 0755.
    fx.file("f", "abc", 0640)
        .file("d/setuid", "", 04755)
        .dir("d", 0710)
        .dir("sticky", 01777)
        .file("e/deep/er", 10, 0)
        .symlink("link", "f")
        .symlink("dangling", "no/such")
        .hardlink("f2", "f")
        .fifo("pipe", 0620)
        .socket("sock", 0700);
    umask(saved);
    struct Case {
        const char *rel;
        mode_t mode;  // type and permissions
        // -1 leaves the size unchecked, as for directories, where it depends on the file system. A
        // symbolic link's size is the length of its target: 1 for "f", 7 for "no/such".
        off_t size;
    } const cases[] = {
        {"", S_IFDIR | 0755, -1},        {"f", S_IFREG | 0640, 3},
        {"d", S_IFDIR | 0710, -1},       {"d/setuid", S_IFREG | 04755, 0},
        {"sticky", S_IFDIR | 01777, -1}, {"e", S_IFDIR | 0755, -1},
        {"e/deep", S_IFDIR | 0755, -1},  {"e/deep/er", S_IFREG | 0, 10},
        {"link", S_IFLNK | 0777, 1},     {"dangling", S_IFLNK | 0777, 7},
        {"pipe", S_IFIFO | 0620, 0},     {"sock", S_IFSOCK | 0700, -1},
    };
    for (const Case &c : cases) {
        const struct stat st = lstat_of(fx.path(c.rel));
        EXPECT_EQ(st.st_mode, c.mode) << c.rel;
        if (c.size >= 0) {
            EXPECT_EQ(st.st_size, c.size) << c.rel;
        }
    }
    // A hard link is a second name for the same file: one inode number, and a link count of 2.
    const struct stat f = lstat_of(fx.path("f")), f2 = lstat_of(fx.path("f2"));
    EXPECT_EQ(f.st_ino, f2.st_ino);
    EXPECT_EQ(f.st_nlink, 2u);
    EXPECT_EQ(fx.path("f"), fx.root() + "/f");
    EXPECT_EQ(fx.root().front(), '/');
}

TEST(Fixture, WrittenFilesHaveBlocksAndSparseOnesNone) {
    Fixture fx;
    // The operand is off_t because 5 << 30 is 5368709120, too large for a 32-bit int.
    const off_t big = off_t{5} << 30;
    fx.file("written", off_t{100000}).sparse_file("sparse", big);
    const struct stat written = lstat_of(fx.path("written"));
    EXPECT_EQ(written.st_size, 100000);
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 100000 bytes
    // need at least 196 of them.
    EXPECT_GE(written.st_blocks * 512, 100000);
    const struct stat sparse = lstat_of(fx.path("sparse"));
    EXPECT_EQ(sparse.st_size, big);
    // Allows up to 1 MiB, since a file system may use some blocks even for a file that is all
    // hole.
    EXPECT_LT(sparse.st_blocks * 512, 1 << 20);
}

TEST(Fixture, NamesHoldAnyByteButNul) {
    Fixture fx;
    const std::string odd_dir = "d\x01\xff";
    // Holds a newline, a tab, an escape sequence and a byte that is not valid UTF-8. The hex
    // escape \x1b ends at "[", which is not a hex digit.
    const std::string odd_file = "new\nline \t\x1b[0m\xff";
    fx.file(odd_dir + "/" + odd_file, "x").symlink("l\xff", odd_dir);
    // Comparing whole sets also shows that the harness leaves no entries of its own in the root.
    EXPECT_EQ(names_in(fx.root()), (std::set<std::string>{odd_dir, "l\xff"}));
    EXPECT_EQ(names_in(fx.path(odd_dir)), (std::set<std::string>{odd_file}));
    EXPECT_TRUE(S_ISREG(lstat_of(fx.path(odd_dir + "/" + odd_file)).st_mode));
}

TEST(Fixture, SetsTimesToTheNanosecondWithoutFollowingLinks) {
    Fixture fx;
    fx.file("f").symlink("l", "f");
    const timespec a = stamp(1000000000, 123456789), m = utc(2001, 2, 3, 4, 5, 6, 999999999);
    // The negative stamp is one day before 1970. The link's times differ from the file's and are
    // set last, so following the link would overwrite those of "f" and fail its row.
    const timespec la = stamp(5, 1), lm = stamp(-86400, 0);
    fx.times("f", a, m).times("l", la, lm);
    struct Case {
        const char *rel;
        timespec atime, mtime;
    } const cases[] = {{"f", a, m}, {"l", la, lm}};
    for (const Case &c : cases) {
        const struct stat st = lstat_of(fx.path(c.rel));
        EXPECT_EQ(st.st_atim.tv_sec, c.atime.tv_sec) << c.rel;
        EXPECT_EQ(st.st_atim.tv_nsec, c.atime.tv_nsec) << c.rel;
        EXPECT_EQ(st.st_mtim.tv_sec, c.mtime.tv_sec) << c.rel;
        EXPECT_EQ(st.st_mtim.tv_nsec, c.mtime.tv_nsec) << c.rel;
    }
    // Checks utc() against a fixed number, as the comparisons above use its result on both sides.
    // 2001 began at 978307200; 33 days add 2851200, and 04:05:06 adds 14706.
    EXPECT_EQ(m.tv_sec, 981173106);  // 2001-02-03 04:05:06 UTC
}

TEST(Fixture, MakesDevicesOrSaysItCannot) {
    Fixture fx;
    // Doubles as the test for privilege. Once it succeeds, the block device must succeed too,
    // hence the ASSERT that follows.
    if (!fx.device("c", Device::character, 1, 3)) GTEST_SKIP() << "no privilege to make devices";
    // The numbers need more than 8 bits each: 259 is above 255, and 1048575 is 2^20 - 1. Cut to 8
    // bits, the major number would come back as 3.
    ASSERT_TRUE(fx.device("b", Device::block, 259, 1048575, 0600));
    const struct stat c = lstat_of(fx.path("c")), b = lstat_of(fx.path("b"));
    EXPECT_EQ(c.st_mode, S_IFCHR | 0644);
    EXPECT_EQ(major(c.st_rdev), 1u);
    EXPECT_EQ(minor(c.st_rdev), 3u);
    EXPECT_EQ(b.st_mode, S_IFBLK | 0600);
    EXPECT_EQ(major(b.st_rdev), 259u);
    EXPECT_EQ(minor(b.st_rdev), 1048575u);
}

// In a child process that gives up root first, since root ignores modes.
[[noreturn]] void build_locked_tree_and_check_removal() {
    // The group goes first, because after setuid the process may no longer change it. Both precede
    // the Fixture, so the tree belongs to the user who has to remove it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
    std::string root;
    {
        // The inner block makes the Fixture's destructor run before the check; _Exit runs no
        // destructors. The root's path is copied out because the Fixture is gone by then.
        Fixture fx;
        root = fx.root();
        // Locks from the inside out: once "locked" has mode 0, an ordinary user cannot reach
        // "inner" any more. The root's own 0500 forbids removing entries from it.
        fx.file("locked/inner/f", "x", 0).dir("locked/inner", 0).dir("locked", 0).chmod("", 0500);
        if (access(fx.path("locked/inner").c_str(), F_OK) == 0) std::_Exit(4);  // not locked
    }
    // ENOENT is required because access also fails on a path that exists but cannot be reached.
    // Statuses 3 and 4 mark a setup that did not work, 1 a tree left behind.
    std::_Exit(access(root.c_str(), F_OK) != 0 && errno == ENOENT ? 0 : 1);
}

TEST(FixtureDeathTest, RemovesTreesThatModesLockUp) {
    // The statement runs in a child process, so giving up root there does not affect the other
    // tests.
    EXPECT_EXIT(build_locked_tree_and_check_removal(), ::testing::ExitedWithCode(0), "");
}

TEST(Locale, PreparedLocalesWork) {
    struct Case {
        const char *name;
        const char *charmap;
    } const cases[] = {
        {"en_US.UTF-8", "UTF-8\n"}, {"fr_FR.UTF-8", "UTF-8\n"}, {"zh_CN.GB18030", "GB18030\n"}};
    for (const Case &c : cases) {
        // A locale that cannot be loaded makes this program complain on standard error and answer
        // for a fallback, so both streams are checked.
        Result r = run(Command("/usr/bin/locale").arg("charmap").locale(c.name));
        EXPECT_BYTES_EQ(c.charmap, r.out) << c.name;
        EXPECT_BYTES_EQ("", r.err) << c.name;
    }
}

TEST(Locale, OnlyMadeLocalesNeedTheirDirectory) {
    // Fatal, because without a directory the comparison below would have no meaningful LOCPATH
    // line to expect.
    ASSERT_NE(locale_dir(), "") << "LOCPATH is not set";
    EXPECT_BYTES_EQ("PATH=/usr/bin:/bin\nLC_ALL=en_US.UTF-8\nTZ=UTC\n" + threads_default +
                        "LOCPATH=" + locale_dir() + "\n",
                    run(Command("/usr/bin/env").locale("en_US.UTF-8")).out);
    // These names get no LOCPATH at all, so their environment is just the defaults with LC_ALL
    // replaced.
    for (const char *name : {"C", "POSIX", "C.UTF-8"})
        EXPECT_BYTES_EQ(
            "PATH=/usr/bin:/bin\nLC_ALL=" + std::string(name) + "\nTZ=UTC\n" + threads_default,
            run(Command("/usr/bin/env").locale(name)).out);
}

TEST(Locale, MissingLocaleFailsTheTestByName) {
    EXPECT_NONFATAL_FAILURE(Command("/bin/true").locale("xx_NOWHERE.UTF-8"),
                            "locale xx_NOWHERE.UTF-8 is not among the test locales");
    // A name with path parts is refused as well, even though it ends in a locale that the tests
    // above use.
    EXPECT_NONFATAL_FAILURE(Command("/bin/true").locale("../test-locales/en_US.UTF-8"),
                            "is not among the test locales");
}

TEST(Expected, TextDropsOnlyTheFirstNewline) {
    // The newline right after the opening parenthesis belongs to the raw string; dropping it lets
    // the expected text start on its own line.
    EXPECT_EQ(text(R"(
a
  b

)"),
              "a\n  b\n\n");
    EXPECT_EQ(text("\n\nx"), "\nx");
    EXPECT_EQ(text("x\n"), "x\n");
    // Each item gets its own newline, so an empty item gives an empty line and an empty list gives
    // no bytes.
    EXPECT_EQ(lines({"a", "", "b c"}), "a\n\nb c\n");
    EXPECT_EQ(lines({}), "");
}

TEST(Expected, EscapedShowsEveryByte) {
    struct Case {
        // A std::string and not a C string, so that the last case can hold a NUL; its length of 6
        // is given explicitly for the same reason.
        std::string bytes;
        const char *shown;
    } const cases[] = {
        {"plain text", "plain text"},
        {"a\nb\tc\r", "a\\nb\\tc\\r"},
        {"q\"\\", "q\\\"\\\\"},
        {std::string("\0\x01\x1b\x7f\x80\xff", 6), "\\x00\\x01\\x1b\\x7f\\x80\\xff"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escaped(c.bytes), c.shown);
}

TEST(Expected, BytesEqualLocatesTheFirstDifference) {
    EXPECT_BYTES_EQ("a\nb\n", std::string("a\nb\n"));
    EXPECT_NONFATAL_FAILURE(EXPECT_BYTES_EQ("a\nbc\n", "a\nbd\n"),
                            "byte 3 (line 2, column 2): expected \"c\", got \"d\"");
    // One text being a prefix of the other is a difference as well, placed just past the shorter
    // one's end.
    EXPECT_NONFATAL_FAILURE(EXPECT_BYTES_EQ("ab", "ab\xff"),
                            "byte 2 (line 1, column 3): expected the end, got \"\\xff\"");
}

}  // namespace
}  // namespace vek::e2e
