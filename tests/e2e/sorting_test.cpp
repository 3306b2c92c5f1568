// Sort orders: name, extension, size, version and the three times, reversal,
// directories first, directory order, and collation in two locales.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Builds small directories whose entries differ in name, size, extension, kind or times, runs the
// vek program in them and compares the listing with an order worked out by hand. Each test owns a
// Fixture, fills it before the first run, and passes a command rooted there to the harness
// together with pairs of arguments and expected output. The entries are chosen so that competing
// sort keys give different orders, so a run that used the wrong key would show up. Setup order
// matters where the file system itself supplies the key: status-change times and directory order
// have to be settled after the other changes to the files.
Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// Strictly later: equal times give false, which is what makes the retry loop below go round again.
// Nanoseconds are compared only when the seconds are equal.
bool later(const timespec &a, const timespec &b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// Gives NAMES strictly increasing status-change times in the order given, by
// changing each one's mode until the clock has visibly moved past the last.
void change_status_in_order(const Fixture &fx, const std::vector<std::string> &names) {
    // Starts at zero, the epoch, so the first name passes on its first try under any present-day
    // clock; each later name must beat the one before it.
    timespec last{};
    for (const std::string &n : names) {
        const std::string p = fx.path(n);
        struct stat st {};
        // The loop has no condition of its own: it ends by the break once the time has moved, or
        // by a failed assertion, which returns from this function. The ASSERT macros need the void
        // return type.
        for (int tries = 0;; tries++) {
            // A successful chmod updates the status-change time even when the mode stays the same.
            // Mode 0644 also matches the -rw-r--r-- that the long listings expect.
            ASSERT_EQ(0, chmod(p.c_str(), 0644)) << n;
            ASSERT_EQ(0, lstat(p.c_str(), &st)) << n;
            if (later(st.st_ctim, last)) break;
            // With a pause of 1 ms after each failed try, 10000 tries allow about ten seconds or
            // more before the test gives up instead of hanging.
            ASSERT_LT(tries, 10000) << "the status-change time of " << n << " does not move";
            // File timestamps can advance more coarsely than the clock, so two quick chmod calls
            // may get the same time. The 1 ms wait lets it advance; a sleep cut short by a signal
            // only costs another try.
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
        last = st.st_ctim;
    }
}

TEST(SortBySize, LargerFirstTiesByName) {
    Fixture fx;
    // The number in each name is its size. Size 10 against 2 and 5 tells a numeric comparison from
    // a textual one, and c5 and d5 tie so that the name has to decide.
    fx.file("a2", off_t{2}).file("b10", off_t{10}).file("c5", off_t{5}).file("d5", off_t{5});
    // Reversal turns the whole order round, ties included: c5, d5 under -S becomes d5, c5 with -r.
    expect_cases(vek_in(fx),
                 {
                     {{}, lines({"a2", "b10", "c5", "d5"})},
                     {{"-S"}, lines({"b10", "c5", "d5", "a2"})},
                     {{"--sort=size"}, lines({"b10", "c5", "d5", "a2"})},
                     {{"-S", "-r"}, lines({"a2", "d5", "c5", "b10"})},
                     {{"-U", "-S"}, lines({"b10", "c5", "d5", "a2"})},  // the last choice wins
                 });
}

TEST(SortByTime, NewerFirstNanosecondsCountTiesByName) {
    Fixture fx;
    fx.file("a").file("b").file("c").file("d").file("e");
    // Access times in an order unlike the modification times.
    fx.times("a", utc(2019, 1, 1), utc(2021, 1, 1, 0, 0, 0, 100))
        .times("b", utc(2024, 1, 1), utc(2021, 1, 1, 0, 0, 0, 200))
        .times("c", utc(2018, 1, 1), utc(2022, 1, 1))
        .times("d", utc(2023, 1, 1), utc(2020, 1, 1))
        .times("e", utc(2020, 1, 1), utc(2021, 1, 1, 0, 0, 0, 200));
    // c is from 2022, then b and e tie at 200 ns and go by name, then a at 100 ns, then d from
    // 2020.
    const std::string by_mtime = lines({"c", "b", "e", "a", "d"});
    const std::string by_atime = lines({"b", "d", "e", "a", "c"});
    // The +%Y style prints just the year, so the long listings show which time was picked as well
    // as the order: a reads 2019 by access and 2021 by modification.
    expect_cases(vek_in(fx),
                 {
                     {{"-t"}, by_mtime},
                     {{"--sort=time"}, by_mtime},
                     {{"-t", "-r"}, lines({"d", "a", "e", "b", "c"})},
                     {{"-u"}, by_atime},
                     {{"-t", "-u"}, by_atime},
                     {{"--time=access", "--sort=time"}, by_atime},
                     {{"-u", "-r"}, lines({"c", "a", "e", "d", "b"})},
                     {{"-u", "-S"}, lines({"a", "b", "c", "d", "e"})},  // a sort option overrides
                     // With the long format -u only picks the time shown...
                     {{"-l", "-g", "-o", "-u", "--time-style=+%Y"}, text(R"(
total 0
-rw-r--r-- 1 0 2019 a
-rw-r--r-- 1 0 2024 b
-rw-r--r-- 1 0 2018 c
-rw-r--r-- 1 0 2023 d
-rw-r--r-- 1 0 2020 e
)")},
                     // ...unless -t asks for time order too.
                     {{"-l", "-g", "-o", "-t", "-u", "--time-style=+%Y"}, text(R"(
total 0
-rw-r--r-- 1 0 2024 b
-rw-r--r-- 1 0 2023 d
-rw-r--r-- 1 0 2020 e
-rw-r--r-- 1 0 2019 a
-rw-r--r-- 1 0 2018 c
)")},
                     {{"-l", "-g", "-o", "-t", "--time-style=+%Y"}, text(R"(
total 0
-rw-r--r-- 1 0 2022 c
-rw-r--r-- 1 0 2021 b
-rw-r--r-- 1 0 2021 e
-rw-r--r-- 1 0 2021 a
-rw-r--r-- 1 0 2020 d
)")},
                 });
}

TEST(SortByTime, StatusChangeTime) {
    Fixture fx;
    fx.file("p").file("q").file("r");
    // Modification order is q, r, p and access order r, p, q. Together with the status order p, r,
    // q that makes three different results, so mixing up two of the times is caught.
    fx.times("p", utc(2002, 1, 1), utc(2001, 1, 1))
        .times("q", utc(2001, 1, 1), utc(2003, 1, 1))
        .times("r", utc(2003, 1, 1), utc(2002, 1, 1));
    // Setting the times changed the status; now change it again in this order.
    change_status_in_order(fx, {"q", "r", "p"});
    // Newest first, hence the reverse of the order in which the helper touched the files.
    const std::string by_ctime = lines({"p", "r", "q"});
    // Status-change times come from the clock and cannot be set to a fixed value, so the long
    // listings use the format +T, which prints a plain letter T and leaves only the order to
    // compare.
    expect_cases(vek_in(fx), {
                                 {{"-t"}, lines({"q", "r", "p"})},
                                 {{"-u"}, lines({"r", "p", "q"})},
                                 {{"-c"}, by_ctime},
                                 {{"-t", "-c"}, by_ctime},
                                 {{"--time=status", "--sort=time"}, by_ctime},
                                 {{"--time=ctime"}, by_ctime},
                                 {{"-c", "-r"}, lines({"q", "r", "p"})},
                                 {{"-l", "-g", "-o", "-c", "--time-style=+T"}, text(R"(
total 0
-rw-r--r-- 1 0 T p
-rw-r--r-- 1 0 T q
-rw-r--r-- 1 0 T r
)")},
                                 {{"-l", "-g", "-o", "-t", "-c", "--time-style=+T"}, text(R"(
total 0
-rw-r--r-- 1 0 T p
-rw-r--r-- 1 0 T r
-rw-r--r-- 1 0 T q
)")},
                             });
}

TEST(SortByExtension, FromTheLastDotNamesWithoutOneFirst) {
    Fixture fx;
    // m.old.c and x.tar.gz have two dots: counted from the first, their extensions would be .old.c
    // and .tar.gz and both would sort after .h.
    for (const char *n : {"b.h", "a.h", "z.c", "y", "x.tar.gz", "m.old.c", "w"})
        fx.file(n);
    // w and y have no extension and lead, ordered by name. Then come .c, .gz and .h, with names
    // settling the ties: m.old.c before z.c, a.h before b.h.
    const std::string by_extension = lines({"w", "y", "m.old.c", "z.c", "x.tar.gz", "a.h", "b.h"});
    expect_cases(vek_in(fx),
                 {
                     {{}, lines({"a.h", "b.h", "m.old.c", "w", "x.tar.gz", "y", "z.c"})},
                     {{"-X"}, by_extension},
                     {{"--sort=extension"}, by_extension},
                     {{"-X", "-r"}, lines({"b.h", "a.h", "x.tar.gz", "z.c", "m.old.c", "y", "w"})},
                 });
}

TEST(SortByExtension, SearchesTheWholeOperand) {
    Fixture fx;
    fx.file("a.z/f").file("b.y");
    // The extension of a.z/f is ".z/f", after ".y".
    expect_cases(vek_in(fx), {
                                 {{"a.z/f", "b.y"}, lines({"a.z/f", "b.y"})},
                                 {{"-X", "a.z/f", "b.y"}, lines({"b.y", "a.z/f"})},
                             });
}

TEST(SortByVersion, NumbersByValue) {
    Fixture fx;
    // The pairs ending in 9 and 10 change places between name and version order, because the
    // character 1 sorts before 9 but the value 10 follows 9. In a01 and a1 the values are equal
    // and the leading zero decides, with a01 first.
    for (const char *n : {"file-10.txt", "file-9.txt", "foo-1.10", "foo-1.9", "a1", "a01",
                          "libfoo.so.1.2.10", "libfoo.so.1.2.9"})
        fx.file(n);
    const std::string by_version = lines({"a01", "a1", "file-9.txt", "file-10.txt", "foo-1.9",
                                          "foo-1.10", "libfoo.so.1.2.9", "libfoo.so.1.2.10"});
    expect_cases(vek_in(fx), {
                                 {{},
                                  lines({"a01", "a1", "file-10.txt", "file-9.txt", "foo-1.10",
                                         "foo-1.9", "libfoo.so.1.2.10", "libfoo.so.1.2.9"})},
                                 {{"-v"}, by_version},
                                 {{"--sort=version"}, by_version},
                                 {{"--sort=v"}, by_version},
                                 {{"-v", "-r"},
                                  lines({"libfoo.so.1.2.10", "libfoo.so.1.2.9", "foo-1.10",
                                         "foo-1.9", "file-10.txt", "file-9.txt", "a1", "a01"})},
                             });
}

TEST(GroupDirectoriesFirst, EachGroupSortedLinksToDirectoriesOnlyWhenFollowed) {
    Fixture fx;
    // Extensions run against the names: directory b.z precedes d.a by name but follows it under
    // -X, and likewise for the files a.z and c.a. The link e.a points to a directory.
    fx.file("a.z").dir("b.z").file("c.a").dir("d.a").symlink("e.a", "b.z");
    // Reversal works inside each group and leaves the directories in front. With -L the link e.a
    // counts as a directory and joins the first group; without it, even as an operand under -d, it
    // sorts among the files.
    expect_cases(
        vek_in(fx),
        {
            {{}, lines({"a.z", "b.z", "c.a", "d.a", "e.a"})},
            {{"--group-directories-first"}, lines({"b.z", "d.a", "a.z", "c.a", "e.a"})},
            {{"--group-directories-first", "-r"}, lines({"d.a", "b.z", "e.a", "c.a", "a.z"})},
            {{"--group-directories-first", "-X"}, lines({"d.a", "b.z", "c.a", "e.a", "a.z"})},
            {{"--group-directories-first", "-X", "-r"}, lines({"b.z", "d.a", "a.z", "e.a", "c.a"})},
            {{"--group-directories-first", "-L"}, lines({"b.z", "d.a", "e.a", "a.z", "c.a"})},
            {{"--group-directories-first", "-d", "e.a", "c.a", "d.a"},
             lines({"d.a", "c.a", "e.a"})},
        });
}

TEST(SortNone, KeepsDirectoryOrderWhateverElseIsAsked) {
    Fixture fx;
    // Made in a scrambled order, so that neither creation order nor any
    // name order is likely to be the directory's own.
    for (int i = 0; i < 40; i++) {
        std::string name = "f";
        // 17 and 40 share no factor, so i * 17 % 40 gives each number from 0 to 39 once: 0, 17,
        // 34, 11 and so on. No name repeats, which the count of 41 below relies on.
        name += std::to_string(i * 17 % 40);
        fx.file(name);
    }
    fx.dir("sub");
    // Read only after the last entry is made, since adding one may change the order.
    const std::vector<std::string> order = directory_order(fx.root(), false);
    // 40 files and sub; the entries . and .. are not in this list.
    ASSERT_EQ(41u, order.size());
    std::vector<std::string> by_name = order;
    std::sort(by_name.begin(), by_name.end());
    // Without this difference the -U cases would pass even if the program sorted by name.
    ASSERT_NE(by_name, order) << "the directory happens to be in name order";
    const std::string listed = lines(order);
    // Under recursion the whole directory is read before it is printed.
    const std::string recursive = ".:\n" + listed + "\n./sub:\n";
    // Reversal and grouping have no effect once sorting is off. The directory sub is empty, so
    // under -R just its heading follows the listing.
    expect_cases(vek_in(fx), {
                                 {{"-U"}, listed},
                                 {{"--sort=none"}, listed},
                                 {{"-t", "-U"}, listed},
                                 {{"-U", "-r", "--group-directories-first"}, listed},
                                 {{"-U", "-R"}, recursive},
                                 {{"-U", "-R", "-r"}, recursive},
                                 {{"-U", "-R", "--group-directories-first"}, recursive},
                                 {{"-f"}, lines(directory_order(fx.root(), true))},
                             });
}

TEST(SortNone, OperandsInCommandLineOrder) {
    Fixture fx;
    fx.file("a").file("b").file("c");
    // Operands are sorted by name like directory entries unless -U is given, and then -r does not
    // turn them round either.
    expect_cases(vek_in(fx), {
                                 {{"c", "a", "b"}, lines({"a", "b", "c"})},
                                 {{"-U", "c", "a", "b"}, lines({"c", "a", "b"})},
                                 {{"-U", "-r", "c", "a", "b"}, lines({"c", "a", "b"})},
                             });
}

TEST(SortByName, RepeatedOperandsAreAllListed) {
    Fixture fx;
    fx.file("a").file("b");
    // Equal names are kept, not merged: two a and two b give four lines in each order.
    expect_cases(vek_in(fx), {
                                 {{"b", "a", "b", "a"}, lines({"a", "a", "b", "b"})},
                                 {{"-r", "b", "a", "b", "a"}, lines({"b", "b", "a", "a"})},
                                 {{"-U", "b", "a", "b", "a"}, lines({"b", "a", "b", "a"})},
                             });
}

TEST(SortByName, CollationFollowsTheLocale) {
    Fixture fx;
    for (const char *n : {"B", "a", "_c", "C"})
        fx.file(n);
    // Byte order: B is 0x42, C 0x43, the underscore 0x5f and a 0x61, so capitals come first and _c
    // falls between C and a.
    expect_cases(vek_in(fx).locale("C"), {
                                             {{}, lines({"B", "C", "_c", "a"})},
                                             {{"-r"}, lines({"a", "_c", "C", "B"})},
                                         });
    // The UTF-8 character set alone does not bring in language rules: the order is the same as in
    // the C locale.
    expect_case(vek_in(fx).locale("C.UTF-8"), {{}, lines({"B", "C", "_c", "a"})});
    // With the underscore passed over, _c compares as c and lands beside C, after a and B.
    expect_cases(vek_in(fx).locale("en_US.UTF-8"),
                 {
                     // Case is a late tie-break there, and the underscore is ignored at first.
                     {{}, lines({"a", "B", "_c", "C"})},
                     {{"-r"}, lines({"C", "_c", "B", "a"})},
                     // Version order never collates: letters by code, then other bytes.
                     {{"-v"}, lines({"B", "C", "a", "_c"})},
                 });
}

}  // namespace
}  // namespace vek::e2e
