// The worker threads change nothing a listing shows: a big tree with every
// kind of entry and every kind of failure lists the same, output, messages
// and status, with the threads off and on.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// 10,000 entries: files of few sizes and times (many ties), directories
// open and closed, links to files, directories and nowhere, links that
// loop, a link to an ancestor, pipes, sockets and devices; a few files
// with extended attributes.
void make_tree(Fixture &fx) {
    for (int i = 0; i < 9000; i++) {
        const std::string name = "big/f" + std::to_string(i * 7919 % 9000) + (i % 3 ? ".c" : "");
        fx.file(name, std::string(static_cast<std::size_t>(i % 5), 'x'), i % 4 ? 0644 : 0755);
        // A few stamps in the future move the clock that tells recent ones.
        fx.times(name, i % 1500 == 7 ? stamp(time(nullptr) + 86400 * 365 * 20, 0)
                                     : stamp(1000000000 + i % 17, i % 2 ? 0 : 5));
        // Attributes on a few, where the file system keeps them.
        if (i % 300 == 0)
            static_cast<void>(setxattr(fx.path(name).c_str(), "user.vek", "abcdefg",
                                       static_cast<std::size_t>(1 + i % 7), 0));
    }
    for (int i = 0; i < 300; i++) {
        const std::string n = std::to_string(i);
        fx.symlink("big/l" + n, i % 3 == 0 ? "f" + n : i % 3 == 1 ? "nowhere" + n : "d1");
        fx.symlink("big/loop" + n, "loop" + n);
    }
    for (int i = 0; i < 200; i++)
        fx.file("big/d" + std::to_string(i) + "/x" + std::to_string(i));
    for (int i = 0; i < 20; i++)
        fx.dir("big/closed" + std::to_string(i), 0);
    fx.symlink("big/d1/up", "../..");
    for (int i = 0; i < 100; i++) {
        fx.fifo("big/p" + std::to_string(i));
        fx.socket("big/s" + std::to_string(i));
    }
    for (int i = 0; i < 50; i++)
        if (!fx.device("big/c" + std::to_string(i), Device::character, 1, 3)) break;
}

TEST(Parallel, BigTreeListsTheSameWithAndWithoutThreads) {
    Fixture fx;
    make_tree(fx);
    const Result probe = run(vek_unprivileged(fx).arg("-d").arg("big"));
    if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    const std::vector<std::vector<std::string>> option_sets = {
        {"-l"},
        {"-lR"},
        {"-1", "-F", "--color=always"},
        {"-lL"},
        {"-l@"},
        {"-lS", "--group-directories-first"},
        {"-ltr"},
        {"-lv", "-i", "-s"},
        {"-1", "-v", "-r"},
        {"-1", "-X"},
        {"-C", "-w", "160", "-s"},
        {"-lu", "--full-time", "-n"},
        {"-1", "-L", "-F", "-R"},
    };
    for (const auto &options : option_sets) {
        std::vector<std::string> args = options;
        args.push_back("big");
        Result threads_off = run(vek_unprivileged(fx).args(args).env("VEK_THREADS", "1"));
        Result threads_on = run(vek_unprivileged(fx).args(args).env("VEK_THREADS", "4"));
        // Three threads format long lines in more waves than the entries fill.
        Result three_threads = run(vek_unprivileged(fx).args(args).env("VEK_THREADS", "3"));
        const std::string what = testing::PrintToString(options);
        EXPECT_BYTES_EQ(threads_off.out, three_threads.out) << what;
        EXPECT_FALSE(threads_off.out.empty()) << what;
        EXPECT_BYTES_EQ(threads_off.out, threads_on.out) << what;
        EXPECT_BYTES_EQ(threads_off.err, threads_on.err) << what;
        EXPECT_EQ(threads_off.status, threads_on.status) << what;
        EXPECT_FALSE(threads_on.signaled) << what;
    }
}

// Counts the lines of OUT (ended by END) that hold NEEDLE.
std::size_t lines_holding(const std::string &out, const std::string &needle, char end = '\n') {
    std::size_t n = 0;
    for (std::size_t start = 0, stop; (stop = out.find(end, start)) != std::string::npos;
         start = stop + 1)
        n += out.substr(start, stop - start).find(needle) != std::string::npos;
    return n;
}

// The output forms whose texts are made on the worker threads in big
// listings: JSON objects in waves, long lines with links in the line
// pipeline, NUL-ended names and lines, each with the status calls shared
// out and, under -R, directories read ahead. The tree is big enough to
// cross the thresholds of every build, so that the Release suite, which
// otherwise lists on one thread, checks them too: the output, messages and
// status of 2, 4 and 8 threads are those of one, and a plain listing of
// the directory has the expected shape.
TEST(Parallel, ThreadedOutputFormsListTheSame) {
    Fixture fx;
    make_tree(fx);
    const Result probe = run(vek_unprivileged(fx).arg("-d").arg("big"));
    if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    // Reading a directory or a link once moves its access time, which JSON
    // shows: after one read, later ones leave it. The links lead out of
    // big too.
    for (const char *each_read : {"-lR", "-LR"})
        run(vek_unprivileged(fx).args({each_read, "big"}));
    const std::size_t entries = directory_order(fx.path("big")).size();
    ASSERT_GT(entries, 9000u);
    const std::string link = "\x1b]8;;file://";
    struct Case {
        std::vector<std::string> options;
        // Lines (ended by END) of a listing without -R that hold NEEDLE:
        // one an entry, and as many besides (the total line).
        std::string needle = {};
        char end = '\n';
        std::size_t besides = 0;
    } const cases[] = {
        {{"--json"}, "{\"path\":\"big/", '\n', 0},
        {{"--json", "-R"}},
        {{"--json", "-LR", "-S"}},
        {{"-l", "--hyperlink=always"}, link, '\n', 0},
        {{"-lR", "--hyperlink=always", "--full-time"}},
        {{"-1", "-F", "--hyperlink=always"}, link, '\n', 0},
        {{"-l", "--zero"}, " ", '\0', 1},
        {{"-lR", "--zero", "-i"}},
        {{"-1", "-R", "--zero", "--hyperlink=always"}},
        {{"--tree", "-F"}},
        {{"-l", "--tree", "--total-size", "-@", "--header", "--octal-permissions"}},
        {{"-l", "--tree", "--hyperlink=always", "--full-time", "-i"}},
        {{"-l", "--tree", "--zero", "-L", "-s"}},
        {{"-lR", "--total-size", "-S", "-@"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("big");
        const std::string what = testing::PrintToString(c.options);
        const Result one = run(vek_unprivileged(fx).args(args).env("VEK_THREADS", "1"));
        EXPECT_FALSE(one.out.empty()) << what;
        EXPECT_FALSE(one.signaled) << what;
        if (!c.needle.empty()) {
            EXPECT_EQ(entries + c.besides, lines_holding(one.out, c.needle, c.end)) << what;
            if (c.end == '\0') {
                EXPECT_EQ(std::string::npos, one.out.find('\n')) << what;
            }
        }
        for (const char *threads : {"2", "4", "8"}) {
            const Result many = run(vek_unprivileged(fx).args(args).env("VEK_THREADS", threads));
            const std::string label = what + " on " + threads + " threads";
            EXPECT_BYTES_EQ(one.out, many.out) << label;
            EXPECT_BYTES_EQ(one.err, many.err) << label;
            EXPECT_EQ(one.status, many.status) << label;
        }
    }
}

// Entries without status show "?" for owner and group and look up no
// name: only the main thread may ask the user database, and an id that no
// listed file has (here root's) would otherwise be asked for first on a
// worker formatting lines ahead. Checked by the thread sanitizer build.
TEST(Parallel, EntriesWithoutStatusAskNoOwnerName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files another owner";
    Fixture fx;
    const auto give_away = [&](const std::string &rel) {
        if (lchown(fx.path(rel).c_str(), 4321, 4321) != 0) ADD_FAILURE() << "cannot chown " << rel;
    };
    for (int i = 10000; i < 15000; i++) {
        const std::string name = std::string(1, 'f').append(std::to_string(i));
        fx.file(name);
        give_away(name);
        if (i % 100 == 0) {
            fx.symlink(name + "-nowhere", "missing");
            give_away(name + "-nowhere");
        }
    }
    const auto list = [&](const char *threads) {
        return run(
            Command(program("vek")).cwd(fx.root()).args({"-lL"}).env("VEK_THREADS", threads));
    };
    const Result off = list("1");
    const Result on = list("4");
    EXPECT_NE(std::string::npos,
              off.out.find("l????????? ? ?    ?    ?            ? f10000-nowhere\n"))
        << off.out.substr(0, 400);
    EXPECT_BYTES_EQ(off.out, on.out);
    EXPECT_BYTES_EQ(off.err, on.err);
    EXPECT_EQ(1, on.status);
    EXPECT_TRUE(on.err.find("WARNING: ThreadSanitizer") == std::string::npos)
        << on.err.substr(0, 2000);
}

// The operands of one command line are examined as a directory's entries
// are: reports of those that cannot be, in their order, and the others
// listed.
TEST(Parallel, ManyOperandsListTheSame) {
    Fixture fx;
    std::vector<std::string> args = {"-l"};
    for (int i = 0; i < 3000; i++) {
        const std::string n = std::to_string(i);
        if (i % 10 == 0)
            args.push_back("missing" + n);
        else
            args.push_back("f" + n);
        if (i % 10) fx.file("f" + n, n);
    }
    const Result off =
        run(Command(program("vek")).cwd(fx.root()).args(args).env("VEK_THREADS", "1"));
    const Result on =
        run(Command(program("vek")).cwd(fx.root()).args(args).env("VEK_THREADS", "4"));
    EXPECT_NE(std::string::npos, off.err.find("missing2990"));
    EXPECT_BYTES_EQ(off.out, on.out);
    EXPECT_BYTES_EQ(off.err, on.err);
    EXPECT_EQ(2, off.status);
    EXPECT_EQ(off.status, on.status);
}

// Under -R the next directories are read ahead on the threads: a tree of
// many small directories, some too big to be read ahead, some closed, with
// links in and out and a loop through a link to an ancestor, lists the
// same with the threads off and on, with its reports at the same points of
// the output.
TEST(Parallel, DeepTreeReadAheadListsTheSame) {
    Fixture fx;
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++)
            for (int c = 0; c < 5; c++) {
                const std::string dir =
                    "t/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
                for (int f = 0; f < (a + b + c) % 7; f++)
                    fx.file(dir + "/f" + std::to_string(f), std::string(f, 'x'),
                            f % 2 ? 0755 : 0644);
                if (c == 1) fx.symlink(dir + "/nowhere", "missing");
                if (c == 2) fx.symlink(dir + "/up", "../..");
                if (c == 3 && b % 2) fx.dir(dir + "/closed", 0);
                if (c == 4) fx.fifo(dir + "/pipe");
            }
    for (int i = 0; i < 700; i++)
        fx.file("t/a2/wide/e" + std::to_string(i));
    fx.dir("t/a3/wide/inside");
    const Result probe = run(vek_unprivileged(fx).arg("-d").arg("t"));
    if (probe.status != 0) GTEST_SKIP() << "cannot run as nobody: " << probe;
    const std::vector<std::vector<std::string>> option_sets = {
        {"-lR"},
        {"-R", "-F", "--color=always"},
        {"-lRL"},
        {"-lRa", "-i"},
        {"-RC", "-s"},
        // No status asked: the directories read ahead come sorted by name.
        {"-R"},
        {"-R1", "-r", "-a"},
        {"--tree"},
        {"--tree", "-r", "-F"},
        // A tree read whole, lined up over all of it, reads below the next
        // directories ahead.
        {"-l", "--tree"},
        {"--tree", "-s", "-r"},
        {"-lL", "--tree"}};
    for (const auto &options : option_sets) {
        std::vector<std::string> args = options;
        args.push_back("t");
        // The reports are joined to the listing, to be seen where they come.
        const auto list = [&](const char *threads) {
            std::vector<std::string> shell = {"-c", "exec \"$@\" 2>&1", "sh"};
            if (geteuid() == 0)
                shell.insert(shell.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups"});
            shell.push_back(program("vek"));
            shell.insert(shell.end(), args.begin(), args.end());
            return run(Command("/bin/sh").cwd(fx.root()).args(shell).env("VEK_THREADS", threads));
        };
        const Result off = list("1");
        const std::string what = testing::PrintToString(options);
        EXPECT_NE(std::string::npos, off.out.find("cannot open directory")) << what;
        // On eight threads the jobs reading ahead sort too.
        for (const char *threads : {"4", "8"}) {
            const Result on = list(threads);
            EXPECT_BYTES_EQ(off.out, on.out) << what << " on " << threads;
            EXPECT_EQ(off.status, on.status) << what << " on " << threads;
            EXPECT_FALSE(on.signaled) << what << " on " << threads;
        }
    }
}

// Reading a directory ahead would change its access time before a link
// to it is listed: listings of access times read each directory in its
// turn.
TEST(Parallel, AccessTimesAreNotChangedAhead) {
    Fixture fx;
    for (int i = 0; i < 400; i++)
        fx.file("top/d1/f" + std::to_string(i));
    fx.file("top/d2/f");
    fx.symlink("top/d1/l", "../d2");
    for (int round = 0; round < 3; round++) {
        // Older than the directory's change: the next read updates it.
        fx.times("top/d2", stamp(1000000000, 0));
        const Result r = run(Command(program("vek"))
                                 .cwd(fx.root())
                                 .args({"-luRL", "--time-style=+%s", "top"})
                                 .env("VEK_THREADS", "4"));
        EXPECT_NE(std::string::npos, r.out.find(" 1000000000 l\n")) << r.out.substr(0, 300);
    }
}

}  // namespace
}  // namespace vek::e2e
