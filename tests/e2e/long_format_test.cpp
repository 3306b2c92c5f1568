// The long format: permission strings, link counts, owners, sizes and device
// numbers, time stamps in every style and zone, link targets, block-size
// scaling and the "total" line.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// 2001-09-09 01:46:40 UTC: an old stamp, "Sep  9  2001" in the default style.
const timespec kOld = stamp(1000000000);
// Half a mean Gregorian year: the limit of "recent".
constexpr time_t kSixMonths = 15778476;

// Builds the command that most tests extend with arguments and environment. Running in the
// fixture's root lets operands and error messages carry short relative names such as k/l-dang, so
// the expected text does not depend on where the fixture lives.
Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// One expected result of lstat: a path relative to the fixture's root, with the size and space it
// must have for the figures in a test to hold.
struct Alloc {
    const char *rel;
    off_t size;
    // Counted in units of 512 bytes, as st_blocks is on Linux: one 4 KiB block is 8 here and adds
    // 4 to a "total" line counted in KiB.
    blkcnt_t blocks;
};

// The figures below assume a file system that gives small files and
// directories one 4 KiB block (ext4, tmpfs); elsewhere the test is skipped.
// Returns what differs, or an empty text.
std::string allocation_differs(const Fixture &fx, std::initializer_list<Alloc> want) {
    for (const Alloc &a : want) {
        struct stat st;
        // lstat measures a symbolic link itself, which the long-target test relies on. A path that
        // cannot be examined counts as a difference, so the caller skips rather than fails.
        if (lstat(fx.path(a.rel).c_str(), &st) != 0) return std::string("cannot stat ") + a.rel;
        // Both figures must match, and the first mismatch ends the check, so the skip message
        // names just one file.
        if (st.st_size != a.size || st.st_blocks != a.blocks)
            return std::string(a.rel) + " has size " + std::to_string(st.st_size) + " and " +
                   std::to_string(st.st_blocks) + " blocks";
    }
    return {};
}

// Gives an entry away without following it if it is a link. A failure is recorded but does not
// stop the calling test, so the listing is still compared. Setting an owner changes the
// status-change time and not the modification time, so it may follow the call that stamps the
// file.
void own(const Fixture &fx, const std::string &rel, uid_t uid, gid_t gid) {
    if (lchown(fx.path(rel).c_str(), uid, gid) != 0) ADD_FAILURE() << "cannot chown " << rel;
}

// The stamp T as the C library's calendar gives it in UTC.
std::string utc_text(time_t t, const char *format) {
    struct tm tm;
    char buf[64];
    // The calendar comes from the C library and not from vek, so the expected text is worked out
    // independently. gmtime_r ignores the zone of the test process.
    gmtime_r(&t, &tm);
    // The result must fit in 64 bytes with its terminator, because strftime's return value is not
    // examined; the formats passed here stay far below that.
    strftime(buf, sizeof buf, format, &tm);
    return buf;
}

TEST(LongFormat, EveryFileTypeModeBitAndLinkCount) {
    Fixture fx;
    // Each subdirectory's ".." is one more link to t/dir: its own name, its "." and ten children
    // make the 12 in the expected listing, which also makes the link column two wide.
    for (char d = '0'; d <= '9'; d++)
        fx.dir(std::string("t/dir/") + d);
    // t/file has three names, two of them in t and one down in t/dir/0, so the count of 3 shows
    // links that the listing itself does not contain. The names ending in "-" carry a special bit
    // without the execute bit that belongs to it.
    fx.file("t/exec", "#!/bin/sh\n", 0755)
        .fifo("t/fifo")
        .file("t/file", "hello world\n")
        .hardlink("t/hard", "t/file")
        .hardlink("t/dir/0/third", "t/file")
        .symlink("t/link", "file")
        .file("t/sgid", "", 02755)
        .file("t/sgid-", "", 02644)
        .socket("t/sock")
        .dir("t/sticky", 01777)
        .dir("t/sticky-", 01776)
        .file("t/suid", "", 04755)
        .file("t/suid-", "", 04644)
        .sparse_file("t/zbig", 1234567, 0600);
    // Stamping waits until everything exists, since creating an entry updates the modification
    // time of its directory. t/hard is absent from the list because it shares its inode, and so
    // its stamp, with t/file.
    for (const char *rel : {"t/dir", "t/exec", "t/fifo", "t/file", "t/link", "t/sgid", "t/sgid-",
                            "t/sock", "t/sticky", "t/sticky-", "t/suid", "t/suid-", "t/zbig"})
        fx.times(rel, kOld);
    // These are the entries with space of their own behind the "total 24" below: dir, exec, file,
    // hard, sticky and sticky- at 4 KiB each. The hard link is counted again although it shares
    // its blocks with file; the sparse and empty files add nothing.
    const std::string odd = allocation_differs(
        fx, {{"t/dir", 4096, 8}, {"t/exec", 10, 8}, {"t/file", 12, 8}, {"t/sticky", 4096, 8}});
    if (!odd.empty()) GTEST_SKIP() << odd;

    // A special bit prints in lower case over an execute bit and in upper case without one: 02755
    // gives r-s for the group, 02644 gives r-S, and 01776 ends in rwT. With -F the "*" likewise
    // needs an execute bit, so suid- gets none, while an executable socket gets "=" and not "*".
    const Case cases[] = {
        {{"-log", "t"}, text(R"(
total 24
drwxr-xr-x 12    4096 Sep  9  2001 dir
-rwxr-xr-x  1      10 Sep  9  2001 exec
prw-r--r--  1       0 Sep  9  2001 fifo
-rw-r--r--  3      12 Sep  9  2001 file
-rw-r--r--  3      12 Sep  9  2001 hard
lrwxrwxrwx  1       4 Sep  9  2001 link -> file
-rwxr-sr-x  1       0 Sep  9  2001 sgid
-rw-r-Sr--  1       0 Sep  9  2001 sgid-
srwxr-xr-x  1       0 Sep  9  2001 sock
drwxrwxrwt  2    4096 Sep  9  2001 sticky
drwxrwxrwT  2    4096 Sep  9  2001 sticky-
-rwsr-xr-x  1       0 Sep  9  2001 suid
-rwSr--r--  1       0 Sep  9  2001 suid-
-rw-------  1 1234567 Sep  9  2001 zbig
)")},
        {{"-logF", "t"}, text(R"(
total 24
drwxr-xr-x 12    4096 Sep  9  2001 dir/
-rwxr-xr-x  1      10 Sep  9  2001 exec*
prw-r--r--  1       0 Sep  9  2001 fifo|
-rw-r--r--  3      12 Sep  9  2001 file
-rw-r--r--  3      12 Sep  9  2001 hard
lrwxrwxrwx  1       4 Sep  9  2001 link -> file
-rwxr-sr-x  1       0 Sep  9  2001 sgid*
-rw-r-Sr--  1       0 Sep  9  2001 sgid-
srwxr-xr-x  1       0 Sep  9  2001 sock=
drwxrwxrwt  2    4096 Sep  9  2001 sticky/
drwxrwxrwT  2    4096 Sep  9  2001 sticky-/
-rwsr-xr-x  1       0 Sep  9  2001 suid*
-rwSr--r--  1       0 Sep  9  2001 suid-
-rw-------  1 1234567 Sep  9  2001 zbig
)")},
        // Command-line files: no "total" line; widths cover only what is listed.
        {{"-log", "t/sock", "t/file", "t/fifo"}, text(R"(
prw-r--r-- 1  0 Sep  9  2001 t/fifo
-rw-r--r-- 3 12 Sep  9  2001 t/file
srwxr-xr-x 1  0 Sep  9  2001 t/sock
)")},
    };
    expect_cases(vek_in(fx), cases);
}

TEST(LongFormat, DevicesShowMajorAndMinorInTheSizeColumn) {
    Fixture fx;
    // The first device doubles as the test for privilege. Once it has been made, a failure to make
    // the others is a real error, hence the assertions that follow.
    if (!fx.device("a/blk", Device::block, 8, 1)) GTEST_SKIP() << "no privilege to make devices";
    ASSERT_TRUE(fx.device("a/chr", Device::character, 1, 3));
    ASSERT_TRUE(fx.device("b/blk", Device::block, 8, 1));
    // Major 136 and minor 10 are each wider than the 8 and 1 of b/blk, so both halves of the
    // column must grow: "136, 10" sets seven columns and the other device becomes "  8,  1".
    ASSERT_TRUE(fx.device("b/tty", Device::character, 136, 10, 0620));
    // The seven digits of a/big are wider than "8, 1", which takes four columns, so the devices in
    // a are padded by three blanks in front of the major number.
    fx.sparse_file("a/big", 1234567).file("a/z").file("b/z");
    for (const char *rel : {"a/blk", "a/chr", "a/big", "a/z", "b/blk", "b/tty", "b/z"})
        fx.times(rel, kOld);
    // A wider size pads the major number; wider device numbers widen the column.
    expect_cases(vek_in(fx), {
                                 {{"-logF", "a"}, text(R"(
total 0
-rw-r--r-- 1 1234567 Sep  9  2001 big
brw-r--r-- 1    8, 1 Sep  9  2001 blk
crw-r--r-- 1    1, 3 Sep  9  2001 chr
-rw-r--r-- 1       0 Sep  9  2001 z
)")},
                                 {{"-log", "b"}, text(R"(
total 0
brw-r--r-- 1   8,  1 Sep  9  2001 blk
crw--w---- 1 136, 10 Sep  9  2001 tty
-rw-r--r-- 1       0 Sep  9  2001 z
)")},
                             });
}

TEST(LongFormat, OwnerGroupAndAuthorColumns) {
    // Handing a file to another user takes privilege, and the ids used below belong to nobody, so
    // the test cannot fall back on the caller's own ids.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    // The result may live in static storage that the next getpwuid call overwrites. The condition
    // below therefore compares the root names first and only then looks up 4000000 and 4000001, an
    // order that the short-circuiting operators guarantee.
    const passwd *root_user = getpwuid(0);
    const group *root_group = getgrgid(0);
    if (!root_user || std::string(root_user->pw_name) != "root" || !root_group ||
        std::string(root_group->gr_name) != "root" || getpwuid(4000000) || getgrgid(4000001))
        GTEST_SKIP() << "expects uid and gid 0 named root, and no names for 4000000, 4000001";
    Fixture fx;
    fx.file("o/r").file("o/u").times("o/r", kOld).times("o/u", kOld);
    own(fx, "o/r", 0, 0);
    // Ids without a name must print as numbers even where names are asked for. Their seven digits
    // set the width of each owner and group column.
    own(fx, "o/u", 4000000, 4000001);

    // R and U are the columns between the link count and the size.
    auto listing = [](const std::string &r, const std::string &u) {
        // Each column text brings its own trailing separator, so an empty text stands for no
        // column at all: with -og the line runs "1 0 Sep" without a double blank.
        return "total 0\n-rw-r--r-- 1 " + r + "0 Sep  9  2001 r\n-rw-r--r-- 1 " + u +
               "0 Sep  9  2001 u\n";
    };
    // Names are aligned left and numbers right: "root" is followed by three blanks of padding and
    // the separator, while under -n the 0 has six blanks before it. The author repeats the owner
    // and comes after whatever owner and group columns remain, so -g --author shows the group
    // first and then the author.
    expect_cases(
        vek_in(fx),
        {
            {{"-l"}, listing("root    root    ", "4000000 4000001 ")},
            {{"-n"}, listing("      0       0 ", "4000000 4000001 ")},
            {{"-g"}, listing("root    ", "4000001 ")},
            {{"-o"}, listing("root    ", "4000000 ")},
            {{"-lG"}, listing("root    ", "4000000 ")},
            {{"-l", "--author"}, listing("root    root    root    ", "4000000 4000001 4000000 ")},
            {{"-g", "--author"}, listing("root    root    ", "4000001 4000000 ")},
            {{"-n", "--author"}, listing("      0       0       0 ", "4000000 4000001 4000000 ")},
            {{"-og"}, listing("", "")},
        },
        {"o"});
}

TEST(LongFormat, AclMarkerColumnOnlyWhenSomeEntryHasOne) {
    Fixture fx;
    fx.file("d/a").file("d/b").file("d/c").symlink("d/l", "b");
    // The entry grants read only, which the group already has, so the ACL mask stays "r" and the
    // mode still prints as rw-r--r--. Only the "+" can tell d/b from its neighbours.
    Result acl = run(Command("/usr/bin/setfacl").args({"-m", "u:4000000:r", fx.path("d/b")}));
    // A file system without ACL support makes setfacl fail; that says nothing about vek, so the
    // test is skipped with setfacl's own message.
    if (acl.status != 0) GTEST_SKIP() << "cannot set an ACL here: " << acl.err;
    // The stamps are set on the link d/l too, whose line must show its own time and no marker
    // although it points at d/b. The second case leaves d/b out, and the marker column must then
    // vanish for the others.
    for (const char *rel : {"d/a", "d/b", "d/c", "d/l"})
        fx.times(rel, kOld);
    // A link never shows its target's ACL.
    expect_cases(vek_in(fx), {
                                 {{"-log", "d"}, text(R"(
total 0
-rw-r--r--  1 0 Sep  9  2001 a
-rw-r--r--+ 1 0 Sep  9  2001 b
-rw-r--r--  1 0 Sep  9  2001 c
lrwxrwxrwx  1 1 Sep  9  2001 l -> b
)")},
                                 {{"-log", "d/a", "d/l"}, text(R"(
-rw-r--r-- 1 0 Sep  9  2001 d/a
lrwxrwxrwx 1 1 Sep  9  2001 d/l -> b
)")},
                             });
}

TEST(LongFormat, LinkTargetsAndTheirIndicators) {
    Fixture fx;
    // The links in k cover a missing target, a directory, an executable and a plain file, one for
    // each indicator outcome. Those in s reach the same executable by a relative and by an
    // absolute path.
    fx.dir("k/dir")
        .file("k/exe", "", 0755)
        .file("k/target", "hello\n")
        .symlink("k/l-dang", "nowhere")
        .symlink("k/l-dir", "dir")
        .symlink("k/l-exe", "exe")
        .symlink("k/l-file", "target")
        .file("s/x", "", 0755)
        .symlink("s/l-x", "x")
        .symlink("s/l-abs", fx.path("s/x"));
    for (const char *rel : {"k/dir", "k/exe", "k/target", "k/l-dang", "k/l-dir", "k/l-exe",
                            "k/l-file", "s/x", "s/l-x", "s/l-abs"})
        fx.times(rel, kOld);
    // k/dir and k/target make up "total 8" at 4 KiB each. The size of s itself matters as well:
    // its four digits widen the size column of the table that lists s/l-x.
    const std::string odd =
        allocation_differs(fx, {{"k/dir", 4096, 8}, {"k/target", 6, 8}, {"s", 4096, 8}});
    if (!odd.empty()) GTEST_SKIP() << odd;

    // The absolute target's length sets the width of the size column in s.
    const std::string abs_size = std::to_string(fx.path("s/x").size());
    // The sizes 1 and 0 in s have one digit, so they need one blank less than the width of the
    // absolute target's size. The fixture's path, and with it this width, can differ from run to
    // run.
    const std::string pad(abs_size.size() - 1, ' ');
    // A link's size is the byte length of its target. The "*" belongs to the target, an
    // executable, because this line is expected under -F.
    const std::string abs_line =
        "lrwxrwxrwx 1 " + abs_size + " Sep  9  2001 l-abs -> " + fx.path("s/x") + "*\n";

    // The cases run over the same files so that only the indicators differ. -F marks directories
    // and executables, --file-type drops the "*", and -p puts a slash on dir itself but none on
    // the target in "l-dir -> dir". The dangling link stays bare throughout.
    const Case cases[] = {
        {{"-log", "k"}, text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir
-rwxr-xr-x 1    0 Sep  9  2001 exe
lrwxrwxrwx 1    7 Sep  9  2001 l-dang -> nowhere
lrwxrwxrwx 1    3 Sep  9  2001 l-dir -> dir
lrwxrwxrwx 1    3 Sep  9  2001 l-exe -> exe
lrwxrwxrwx 1    6 Sep  9  2001 l-file -> target
-rw-r--r-- 1    6 Sep  9  2001 target
)")},
        // The indicator after the target tells the target's type.
        {{"-logF", "k"}, text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir/
-rwxr-xr-x 1    0 Sep  9  2001 exe*
lrwxrwxrwx 1    7 Sep  9  2001 l-dang -> nowhere
lrwxrwxrwx 1    3 Sep  9  2001 l-dir -> dir/
lrwxrwxrwx 1    3 Sep  9  2001 l-exe -> exe*
lrwxrwxrwx 1    6 Sep  9  2001 l-file -> target
-rw-r--r-- 1    6 Sep  9  2001 target
)")},
        {{"-log", "--file-type", "k"}, text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir/
-rwxr-xr-x 1    0 Sep  9  2001 exe
lrwxrwxrwx 1    7 Sep  9  2001 l-dang -> nowhere
lrwxrwxrwx 1    3 Sep  9  2001 l-dir -> dir/
lrwxrwxrwx 1    3 Sep  9  2001 l-exe -> exe
lrwxrwxrwx 1    6 Sep  9  2001 l-file -> target
-rw-r--r-- 1    6 Sep  9  2001 target
)")},
        // With slashes only, a link's target is not examined.
        {{"-logp", "k"}, text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir/
-rwxr-xr-x 1    0 Sep  9  2001 exe
lrwxrwxrwx 1    7 Sep  9  2001 l-dang -> nowhere
lrwxrwxrwx 1    3 Sep  9  2001 l-dir -> dir
lrwxrwxrwx 1    3 Sep  9  2001 l-exe -> exe
lrwxrwxrwx 1    6 Sep  9  2001 l-file -> target
-rw-r--r-- 1    6 Sep  9  2001 target
)")},
        // A relative target is looked up beside its link.  The directory
        // operand, listed later, still widens the first table's size column.
        {{"-logF", "s/l-x", "s"},
         "lrwxrwxrwx 1    1 Sep  9  2001 s/l-x -> x*\n\ns:\ntotal 0\n" + abs_line +
             "lrwxrwxrwx 1 " + pad + "1 Sep  9  2001 l-x -> x*\n" + "-rwxr-xr-x 1 " + pad +
             "0 Sep  9  2001 x*\n"},
    };
    expect_cases(vek_in(fx), cases);
}

TEST(LongFormat, DereferencedDanglingLinkShowsQuestionMarks) {
    Fixture fx;
    fx.dir("k/dir")
        .file("k/exe", "", 0755)
        .symlink("k/l-dang", "nowhere")
        .symlink("k/l-dir", "dir")
        .symlink("k/l-exe", "exe");
    // The links are stamped as well as their targets, but under -L the lines of l-dir and l-exe
    // show the target's status. The 8 in the total is k/dir counted twice, once by name and once
    // through l-dir.
    for (const char *rel : {"k/dir", "k/exe", "k/l-dang", "k/l-dir", "k/l-exe"})
        fx.times(rel, kOld);
    const std::string odd = allocation_differs(fx, {{"k/dir", 4096, 8}});
    if (!odd.empty()) GTEST_SKIP() << odd;

    // Every field that needs the status is "?"; the time's "?" takes the
    // width of an old stamp; a link whose target is unknown gets no indicator.
    const std::string dangling = "vek: cannot access k/l-dang: No such file or directory\n";
    // One entry without status does not stop the listing: the rest is printed, the message goes to
    // standard error and the exit status is 1. The "?" for the time ends where the stamps end,
    // after 12 columns in the default style and after 35 with --full-time.
    expect_cases(vek_in(fx), {
                                 {{"-logL", "k"},
                                  text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir
-rwxr-xr-x 1    0 Sep  9  2001 exe
l????????? ?    ?            ? l-dang
drwxr-xr-x 2 4096 Sep  9  2001 l-dir
-rwxr-xr-x 1    0 Sep  9  2001 l-exe
)"),
                                  dangling,
                                  1},
                                 {{"-logLF", "k"},
                                  text(R"(
total 8
drwxr-xr-x 2 4096 Sep  9  2001 dir/
-rwxr-xr-x 1    0 Sep  9  2001 exe*
l????????? ?    ?            ? l-dang
drwxr-xr-x 2 4096 Sep  9  2001 l-dir/
-rwxr-xr-x 1    0 Sep  9  2001 l-exe*
)"),
                                  dangling,
                                  1},
                                 {{"-logLs", "--full-time", "k"},
                                  text(R"(
total 8
4 drwxr-xr-x 2 4096 2001-09-09 01:46:40.000000000 +0000 dir
0 -rwxr-xr-x 1    0 2001-09-09 01:46:40.000000000 +0000 exe
? l????????? ?    ?                                   ? l-dang
4 drwxr-xr-x 2 4096 2001-09-09 01:46:40.000000000 +0000 l-dir
0 -rwxr-xr-x 1    0 2001-09-09 01:46:40.000000000 +0000 l-exe
)"),
                                  dangling,
                                  1},
                             });
}

TEST(LongFormat, LinkTargetOfThreeThousandBytes) {
    Fixture fx;
    std::string target;
    // 300 repetitions of ten bytes make exactly the 3000 that the size column shows.
    for (int i = 0; i < 300; i++)
        target += "abcdefghi/";
    fx.symlink("d/long", target).times("d/long", kOld);
    // A target this long does not fit in the inode, so the link is expected to occupy a block,
    // which gives "total 4". Where it is stored otherwise the test is skipped.
    const std::string odd = allocation_differs(fx, {{"d/long", 3000, 8}});
    if (!odd.empty()) GTEST_SKIP() << odd;
    const std::string listing = "total 4\nlrwxrwxrwx 1 3000 Sep  9  2001 long -> " + target + "\n";
    // Both cases share one text: the target does not exist, so -F has no type to show and adds
    // nothing after it.
    expect_cases(vek_in(fx), {
                                 {{"-log", "d"}, listing},
                                 {{"-logF", "d"}, listing},
                             });
}

TEST(LongFormat, InodeAndBlockColumns) {
    Fixture fx;
    fx.file("d/a", "x").file("d/e").times("d/a", kOld).times("d/e", kOld);
    const std::string odd = allocation_differs(fx, {{"d/a", 1, 8}, {"d/e", 0, 0}});
    if (!odd.empty()) GTEST_SKIP() << odd;
    struct stat a, e;
    // Inode numbers are known only once the files exist, so the expected listing is built from
    // lstat. A failure has to end the test here, since the structures would otherwise be read
    // unset.
    ASSERT_EQ(0, lstat(fx.path("d/a").c_str(), &a));
    ASSERT_EQ(0, lstat(fx.path("d/e").c_str(), &e));
    std::string ia = std::to_string(a.st_ino), ie = std::to_string(e.st_ino);
    // The inode column is as wide as the longer of the two numbers, and the shorter is padded on
    // the left. Numbers of 99 and 100, for example, give a width of 3 and one blank before the 99.
    const std::size_t width = std::max(ia.size(), ie.size());
    ia.insert(0, width - ia.size(), ' ');
    ie.insert(0, width - ie.size(), ' ');
    expect_case(vek_in(fx), {{"-logis", "d"},
                             "total 4\n" + ia + " 4 -rw-r--r-- 1 1 Sep  9  2001 a\n" + ie +
                                 " 0 -rw-r--r-- 1 0 Sep  9  2001 e\n"});
}

// Block counts (the "total" line, -s) and sizes under every scaling.
TEST(LongFormatSizes, EveryScalingOption) {
    Fixture fx;
    // The sizes sit on the edges of rounding: 1536 is exactly 1.5K, 5000 needs a second block, and
    // 1048575 is one byte short of 1 MiB. The last two files are sparse, so large sizes can be
    // tested while the total stays small.
    fx.file("s/a", off_t{1})
        .file("s/b", off_t{1536})
        .file("s/c", off_t{5000})
        .sparse_file("s/d", 1048575)
        .sparse_file("s/e", 123456789);
    for (const char *rel : {"s/a", "s/b", "s/c", "s/d", "s/e"})
        fx.times(rel, kOld);
    // The blocks add up to 8 + 8 + 16 = 32 units of 512 bytes, or 16384 bytes. That is 32 in the
    // POSIX unit, 16 in KiB and, rounded up, 17 in units of 1000.
    const std::string odd = allocation_differs(fx, {{"s/a", 1, 8},
                                                    {"s/b", 1536, 8},
                                                    {"s/c", 5000, 16},
                                                    {"s/d", 1048575, 0},
                                                    {"s/e", 123456789, 0}});
    if (!odd.empty()) GTEST_SKIP() << odd;

    const std::vector<std::string> bytes = {"        1", "     1536", "     5000", "  1048575",
                                            "123456789"};
    // Scaled sizes are rounded up: one byte is already 1K, 1048575 bytes are 1024K and not 1023K,
    // and 123456789 / 1024 = 120563.3 becomes 120564K.
    const std::vector<std::string> kibibytes = {"     1K", "     2K", "     5K", "  1024K",
                                                "120564K"};
    // The unit is chosen for each size, with one decimal below ten, still rounded up: 5000 / 1024
    // = 4.88 gives 4.9K. For 1048575 the rounding reaches 1024K and so carries over into 1.0M.
    const std::vector<std::string> human = {"   1", "1.5K", "4.9K", "1.0M", "118M"};
    const Env posix = {{"POSIXLY_CORRECT", "1"}};
    // The total, the sizes of a to e, right-aligned, and with -s their block counts.
    auto listing = [](const std::string &total, const std::vector<std::string> &sizes,
                      const std::vector<std::string> &blocks = {}) {
        std::string expected = "total " + total + "\n";
        // A non-empty list of block counts must have as many entries as the sizes, since both are
        // read with the same index. The index also gives the file's name, so the sizes must be in
        // the order a to e.
        for (std::size_t i = 0; i < sizes.size(); i++)
            expected += (blocks.empty() ? "" : blocks[i] + " ") + "-rw-r--r-- 1 " + sizes[i] +
                        " Sep  9  2001 " + char('a' + i) + "\n";
        return expected;
    };
    // Expected figures follow the same rounding in decimal units: 1536 / 1000 becomes 1.6k and
    // 4096 becomes 4.1k under --si but 5kB with a fixed block size. VEK_BLOCK_SIZE wins over
    // BLOCK_SIZE where both are set. Each case adds its options to -log and lists the directory s.
    expect_cases(
        vek_in(fx).arg("-log"),
        {
            {{}, listing("16", bytes)},
            {{"-h"}, listing("16K", human)},
            {{"--human-readable"}, listing("16K", human)},
            {{"--si"}, listing("17k", {"   1", "1.6k", "5.0k", "1.1M", "124M"})},
            {{"--block-size=K"}, listing("16K", kibibytes)},
            {{"--block-size=KiB"},
             listing("16KiB", {"     1KiB", "     2KiB", "     5KiB", "  1024KiB", "120564KiB"})},
            {{"--block-size=KB"},
             listing("17kB", {"     1kB", "     2kB", "     5kB", "  1049kB", "123457kB"})},
            {{"--block-size=1000"},
             listing("17", {"     1", "     2", "     5", "  1049", "123457"})},
            // A leading quote asks for the locale's digit grouping; C has none.
            {{"--block-size='1k"},
             listing("16", {"     1", "     2", "     5", "  1024", "120564"})},
            {{"-k"}, listing("16", bytes)},
            {{}, listing("32", bytes), "", 0, posix},
            {{"-k"}, listing("16", bytes), "", 0, posix},
            {{}, listing("16K", kibibytes), "", 0, {{"VEK_BLOCK_SIZE", "K"}}},
            {{}, listing("16K", kibibytes), "", 0, {{"BLOCK_SIZE", "K"}}},
            // BLOCKSIZE scales the block counts only.
            {{}, listing("16K", bytes), "", 0, {{"BLOCKSIZE", "K"}}},
            {{},
             listing("16K", kibibytes),
             "",
             0,
             {{"VEK_BLOCK_SIZE", "K"}, {"BLOCK_SIZE", "1000"}}},
            // -k resets the block counts, not the sizes the environment scaled.
            {{"-k"}, listing("16", kibibytes), "", 0, {{"VEK_BLOCK_SIZE", "K"}}},
            // An option wins over the environment.
            {{"-h"}, listing("16K", human), "", 0, {{"VEK_BLOCK_SIZE", "KB"}}},
            {{"-s"}, listing("16", bytes, {"4", "4", "8", "0", "0"})},
            {{"-s"}, listing("32", bytes, {" 8", " 8", "16", " 0", " 0"}), "", 0, posix},
            {{"-sh"}, listing("16K", human, {"4.0K", "4.0K", "8.0K", "   0", "   0"})},
            {{"-s", "--si"},
             listing("17k", {"   1", "1.6k", "5.0k", "1.1M", "124M"},
                     {"4.1k", "4.1k", "8.2k", "   0", "   0"})},
            {{"-s", "--block-size=KB"},
             listing("17kB", {"     1kB", "     2kB", "     5kB", "  1049kB", "123457kB"},
                     {"5kB", "5kB", "9kB", "0kB", "0kB"})},
        },
        {"s"});
}

TEST(LongFormatSizes, DigitGroupingOfTheLocale) {
    Fixture fx;
    fx.file("s/a", off_t{1536}).sparse_file("s/e", 123456789);
    fx.times("s/a", kOld).times("s/e", kOld);
    const std::string odd = allocation_differs(fx, {{"s/a", 1536, 8}, {"s/e", 123456789, 0}});
    if (!odd.empty()) GTEST_SKIP() << odd;
    // A block size of one byte leaves the numbers whole, so the 8 blocks of 512 appear as 4,096.
    // The separators count towards the column widths: 1,536 is padded to the eleven columns of
    // 123,456,789.
    expect_case(vek_in(fx).locale("en_US.UTF-8"), {{"-logs", "--block-size='1", "s"}, text(R"(
total 4,096
4,096 -rw-r--r-- 1       1,536 Sep  9  2001 a
    0 -rw-r--r-- 1 123,456,789 Sep  9  2001 e
)")});
}

// Two stamps: f at 2001-09-09 01:46:40.123456789 UTC, g at 2001-09-09 20:00 UTC,
// which is already the 10th five and a half hours east.
TEST(LongFormatTime, EveryStyleInTwoZones) {
    Fixture fx;
    // The second stamp lies 65600 seconds after the first: 01:46:40 is 6400 seconds into the day,
    // and 6400 + 65600 = 72000 is 20:00. Only the first has nanoseconds, so the other must show
    // nine zeros.
    fx.file("f").file("g").times("f", stamp(1000000000, 123456789)).times("g", stamp(1000065600));
    // A POSIX zone counts its offset westwards, so "-5:30" lies five and a half hours east of UTC.
    // The angle brackets allow an abbreviation that contains a sign and digits, which %Z must then
    // print as it stands.
    const std::string utc = "UTC", east = "XYZ-5:30", east_numeric = "<+0530>-5:30";
    // The listing of f and g with the stamps F and G.
    auto two = [](const std::string &f, const std::string &g) {
        // The blanks on both sides of the stamp belong to the line, not to the style. An empty
        // stamp therefore leaves two blanks before the name, and the iso style's own trailing
        // blank does the same.
        return "-rw-r--r-- 1 0 " + f + " f\n-rw-r--r-- 1 0 " + g + " g\n";
    };
    // Where two style options are given, the later one decides, also when the earlier one is
    // --full-time.
    expect_cases(
        vek_in(fx).env("TZ", utc).arg("-log"),
        {
            {{}, two("Sep  9  2001", "Sep  9  2001")},
            {{"--time-style=locale"}, two("Sep  9  2001", "Sep  9  2001")},
            {{"--time-style=full-iso"},
             two("2001-09-09 01:46:40.123456789 +0000", "2001-09-09 20:00:00.000000000 +0000")},
            {{"--full-time"},
             two("2001-09-09 01:46:40.123456789 +0000", "2001-09-09 20:00:00.000000000 +0000")},
            {{"--time-style=full"},
             two("2001-09-09 01:46:40.123456789 +0000", "2001-09-09 20:00:00.000000000 +0000")},
            {{"--time-style=long-iso"}, two("2001-09-09 01:46", "2001-09-09 20:00")},
            // The old iso format ends in a space of its own.
            {{"--time-style=iso"}, two("2001-09-09 ", "2001-09-09 ")},
            {{"--time-style=+%Y%m%d %H%M%S %Z"}, two("20010909 014640 UTC", "20010909 200000 UTC")},
            {{"--time-style=+%s.%N"}, two("1000000000.123456789", "1000065600.000000000")},
            {{"--time-style=+%%b %b"}, two("%b Sep", "%b Sep")},
            // Nothing at all is a stamp too; one too long for 1000 bytes is shown
            // in seconds.
            {{"--time-style=+"}, two("", "")},
            {{"--time-style=+%1001Y"}, two("1000000000", "1000065600")},
            // Without a locale of their own the posix- styles keep the defaults.
            {{"--time-style=posix-long-iso"}, two("Sep  9  2001", "Sep  9  2001")},
            {{"--time-style=long-iso", "--time-style=iso"}, two("2001-09-09 ", "2001-09-09 ")},
            {{"--full-time", "--time-style=long-iso"}, two("2001-09-09 01:46", "2001-09-09 20:00")},
        },
        {"f", "g"});
    // The zone moves the first stamp to 07:16 on the same day and the second to 01:30 on the next,
    // so the date has to be taken after the shift. %s counts seconds since the epoch and must not
    // move.
    expect_cases(
        vek_in(fx).env("TZ", east).arg("-log"),
        {
            {{}, two("Sep  9  2001", "Sep 10  2001")},
            {{"--time-style=full-iso"},
             two("2001-09-09 07:16:40.123456789 +0530", "2001-09-10 01:30:00.000000000 +0530")},
            {{"--time-style=long-iso"}, two("2001-09-09 07:16", "2001-09-10 01:30")},
            {{"--time-style=iso"}, two("2001-09-09 ", "2001-09-10 ")},
            {{"--time-style=+%H:%M %Z %:z %::z"},
             two("07:16 XYZ +05:30 +05:30:00", "01:30 XYZ +05:30 +05:30:00")},
            {{"--time-style=+%s"}, two("1000000000", "1000065600")},
        },
        {"f", "g"});
    expect_case(
        vek_in(fx).env("TZ", east_numeric).arg("-log"),
        {{"--time-style=+%F %R %Z"}, two("2001-09-09 07:16 +0530", "2001-09-10 01:30 +0530")},
        {"f", "g"});
}

// Entries that share a day, a minute or a second share parts of their time
// text, and never more than their format shows: the same day at other hours,
// the same minute at other seconds, the same second at other nanoseconds.
TEST(LongFormatTime, StampsThatShareADayKeepTheirOwnText) {
    Fixture fx;
    // 1000000000 % 86400 is 6400, so this steps back from 01:46:40 to midnight, and the offsets
    // below can be read as times of day.
    const time_t day = 1000000000 - 1000000000 % 86400;  // 2001-09-09 00:00 UTC
    // A file and its modification time. The names are in sorted order because the expected listing
    // is written in the order of this table.
    struct Entry {
        const char *name;
        timespec when;
    } const entries[] = {
        {"a", stamp(day + 3600, 1)}, {"b", stamp(day + 3600, 2)},  {"c", stamp(day + 3601, 0)},
        {"d", stamp(day + 3660, 0)}, {"e", stamp(day + 7200, 0)},  {"f", stamp(day + 86400, 0)},
        {"g", stamp(day + 3600, 1)}, {"h", stamp(day + 86399, 5)},
    };
    for (const Entry &e : entries)
        fx.file(e.name).times(e.name, e.when);
    // The formats differ in the finest unit they show, from a whole day to a nanosecond. Text
    // reused from a neighbouring entry would be right under %F and wrong under %T.%N.
    for (const char *format : {"%F", "%e %b %H:%M", "%T", "%T.%N", "%s", "%F %R %z"}) {
        std::string expected = "total 0\n";
        for (const Entry &e : entries) {
            std::string text = utc_text(e.when.tv_sec, format);
            // strftime has no nanoseconds; this relies on the C library copying the unknown %N
            // through unchanged, so that it can be found and replaced here.
            const std::string::size_type at = text.find("%N");
            if (at != std::string::npos) {
                // A nanosecond count is below 1000000000, so nine digits and the terminator fit.
                // The zeros in front matter: 1 must read 000000001.
                char ns[16];
                snprintf(ns, sizeof ns, "%09ld", e.when.tv_nsec);
                text.replace(at, 2, ns);
            }
            expected += "-rw-r--r-- 1 0 " + text + " " + e.name + "\n";
        }
        // No operand is given, so vek lists the fixture's root itself; that is why the expected
        // text starts with a "total" line and the names carry no directory.
        expect_case(vek_in(fx).env("TZ", "UTC").arg("-log"),
                    {{std::string("--time-style=+") + format}, expected});
    }
}

TEST(LongFormatTime, TimeStyleFromTheEnvironment) {
    Fixture fx;
    fx.file("f").times("f", kOld);
    // Makes the environment of a single case, so that a style set for one case does not carry over
    // into the next.
    auto time_style = [](const char *value) { return Env{{"TIME_STYLE", value}}; };
    // The variable takes the same values as the option, a +FORMAT included, and gives way to both
    // --time-style and --full-time on the command line.
    expect_cases(
        vek_in(fx),
        {
            {{"-log"}, "-rw-r--r-- 1 0 2001-09-09 01:46 f\n", "", 0, time_style("long-iso")},
            {{"-log"}, "-rw-r--r-- 1 0 2001 f\n", "", 0, time_style("+%Y")},
            {{"-log", "--time-style=iso"},
             "-rw-r--r-- 1 0 2001-09-09  f\n",
             "",
             0,
             time_style("long-iso")},
            {{"-log", "--full-time"},
             "-rw-r--r-- 1 0 2001-09-09 01:46:40.000000000 +0000 f\n",
             "",
             0,
             time_style("long-iso")},
            // Only the long format reads it, so a bad value elsewhere is harmless.
            {{"-1"}, "f\n", "", 0, time_style("bogus")},
        },
        {"f"});
}

TEST(LongFormatTime, InvalidStyles) {
    Fixture fx;
    fx.file("f");
    // The list of styles follows the first line of the message for a name that is ambiguous or
    // unknown, but not for a format with too many lines.
    const std::string valid =
        "Valid arguments are:\n"
        "  - [posix-]full-iso\n"
        "  - [posix-]long-iso\n"
        "  - [posix-]iso\n"
        "  - [posix-]locale\n"
        "  - [posix-]relative\n"
        "  - +FORMAT (e.g., +%H:%M) for a 'tymo'-style format\n"
        "Try 'vek --help' for more information.\n";
    // "lo" begins both long-iso and locale, hence ambiguous and not invalid. A format may hold one
    // newline, between the form for old stamps and that for recent ones; a second is refused, and
    // the message shows the newlines as \n to stay on one line. All of these exit with 2.
    expect_cases(
        vek_in(fx).arg("-l"),
        {
            {{"--time-style=lo"}, "", "vek: ambiguous argument 'lo' for 'time style'\n" + valid, 2},
            {{"--time-style=bogus"},
             "",
             "vek: invalid argument 'bogus' for 'time style'\n" + valid,
             2},
            {{},
             "",
             "vek: invalid argument 'bogus' for 'time style'\n" + valid,
             2,
             {{"TIME_STYLE", "bogus"}}},
            {{"--time-style=+%Y\n%m\nx"}, "", "vek: invalid time style format '%Y\\n%m\\nx'\n", 2},
        },
        {"f"});
}

TEST(LongFormatTime, PosixStylesInALocaleOfTheirOwn) {
    Fixture fx;
    fx.file("f").times("f", kOld);
    auto line = [](const std::string &stamp) { return "-rw-r--r-- 1 0 " + stamp + " f\n"; };
    // Here the prefix is taken off and the rest obeyed, even when it is repeated or stands before
    // a +FORMAT, whereas in the test of every style above posix-long-iso shows the default stamp.
    expect_cases(vek_in(fx).locale("en_US.UTF-8").arg("-log"),
                 {
                     {{"--time-style=posix-iso"}, line("2001-09-09 ")},
                     {{"--time-style=posix-posix-long-iso"}, line("2001-09-09 01:46")},
                     {{"--time-style=posix-locale"}, line("Sep  9  2001")},
                     {{"--time-style=locale"}, line("Sep  9  2001")},
                     {{"--time-style=posix-+%Y"}, line("2001")},
                 },
                 {"f"});
}

TEST(LongFormatTime, MonthNamesPaddedToTheWidestOfTheLocale) {
    Fixture fx;
    // The two months differ in length, and "févr." has six bytes in UTF-8 but five columns, so
    // padding counted in bytes would put the years out of line.
    fx.file("a").file("b").times("a", utc(2001, 2, 9)).times("b", utc(2001, 5, 9));
    // "févr." and "mai" take five columns each; only the plain %b is padded.
    // The locale style's formats are the French catalogue's, day first.
    expect_cases(vek_in(fx).locale("fr_FR.UTF-8"), {
                                                       {{"-log", "a", "b"}, text(R"(
-rw-r--r-- 1 0  9 févr.  2001 a
-rw-r--r-- 1 0  9 mai    2001 b
)")},
                                                       {{"-log", "--time-style=+[%b|%-b|%%b]", "b"},
                                                        "-rw-r--r-- 1 0 [mai  |mai|%b] b\n"},
                                                   });
}

// Makes the locale NAME in DIR from a locale source whose LC_TIME has the
// month abbreviations ABMON (in the source's <Uxxxx> notation) and whose
// other categories are those of en_US; false when it cannot be made.
bool make_month_locale(const std::string &dir, const std::string &name, const std::string &abmon) {
    // With "/" as the escape character a line is continued by a final "/" and a real slash is
    // written "//", as in d_fmt below. Since "%" starts a comment, percent signs inside strings
    // have to be written as <U0025>.
    std::string source = "escape_char /\ncomment_char %\n";
    // localedef wants the other categories too, so each is copied whole from en_US; only LC_TIME
    // is written out below.
    for (const char *category :
         {"LC_CTYPE", "LC_COLLATE", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
          "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
        source += std::string(category) + "\ncopy \"en_US\"\nEND " + category + "\n";
    source += text(R"(
LC_TIME
abday "Sun";"Mon";"Tue";"Wed";"Thu";"Fri";"Sat"
day "Sunday";"Monday";"Tuesday";"Wednesday";"Thursday";"Friday";"Saturday"
mon "January";"February";"March";"April";"May";"June";"July";"August";"September";/
    "October";"November";"December"
d_t_fmt "<U0025>a <U0025>b <U0025>e <U0025>H:<U0025>M:<U0025>S <U0025>Y"
d_fmt "<U0025>m//<U0025>d//<U0025>y"
t_fmt "<U0025>H:<U0025>M:<U0025>S"
am_pm "AM";"PM"
t_fmt_ampm "<U0025>I:<U0025>M:<U0025>S <U0025>p"
)") + "abmon " +
              abmon + "\nEND LC_TIME\n";
    const std::string source_file = dir + "/" + name + ".source";
    std::FILE *out = std::fopen(source_file.c_str(), "w");
    if (!out) return false;
    const bool written = std::fputs(source.c_str(), out) >= 0;
    // The file is closed before the result of the write is looked at, so it is not left open after
    // a failed write. Buffered text may reach the disk only on closing, which is why fclose has to
    // succeed as well.
    if (std::fclose(out) != 0 || !written) return false;
    // The output name contains a slash, which makes localedef write a directory of that name and
    // leave the system's locale archive alone.
    Result r = run(Command("/usr/bin/localedef")
                       .args({"-i", source_file, "-f", "UTF-8", dir + "/" + name})
                       .timeout(std::chrono::minutes(2)));
    struct stat st;
    // Success is judged by what was produced: localedef must not have been ended by a signal and
    // the LC_TIME file must be there. Its exit status is not consulted.
    return !r.signaled && stat((dir + "/" + name + "/LC_TIME").c_str(), &st) == 0;
}

// Month names are text, never conversions: a '%' in them prints as itself,
// whether the name is padded into the format or left to the formatter.
TEST(LongFormatTime, PercentInMonthNamesPrintsAsItself) {
    const std::string name = "vekpct.UTF-8";
    Fixture locales;
    // The first five names look like conversions or end in a lone "%", and the fourth is "%%",
    // which a formatter would shorten to one. The rest are ordinary, so June serves as a control.
    if (!make_month_locale(locales.root(), name,
                           "\"<U0025>s\";\"<U0025>n\";\"1<U0025>\";\"<U0025><U0025>\";"
                           "\"<U0025>Y<U0025>\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";\"Oct\";"
                           "\"Nov\";\"Dec\""))
        GTEST_SKIP() << "localedef cannot make " << name;
    auto in_locale = [&](const Fixture &fx) {
        // LOCPATH sends the C library to the freshly made locale, and LC_ALL selects it over the
        // other locale variables. The fixture that holds it must outlive each command run this
        // way.
        return vek_in(fx).env("LOCPATH", locales.root()).env("LC_ALL", name);
    };
    Fixture fx;
    // The file named N is dated the 9th of month N, so each line can be matched to its entry in
    // the list of names above.
    for (int month = 1; month <= 6; month++)
        fx.file(std::to_string(month)).times(std::to_string(month), utc(2001, month, 9));
    // The widest name has three columns, so "%s" gets one blank of padding while "%Y%" gets none.
    // Expanding any of them would put seconds, a line break or a year in the listing.
    EXPECT_BYTES_EQ(text(R"(
-rw-r--r-- 1 0 %s   9  2001 1
-rw-r--r-- 1 0 %n   9  2001 2
-rw-r--r-- 1 0 1%   9  2001 3
-rw-r--r-- 1 0 %%   9  2001 4
-rw-r--r-- 1 0 %Y%  9  2001 5
-rw-r--r-- 1 0 Jun  9  2001 6
)"),
                    run(in_locale(fx).args({"-log", "1", "2", "3", "4", "5", "6"})).out);
    // In one format %b takes the padded path and %-b the unpadded one, so both ways of printing
    // the name are checked on the same line.
    EXPECT_BYTES_EQ(
        text(R"(
-rw-r--r-- 1 0 [%s |%s] 1
-rw-r--r-- 1 0 [%Y%|%Y%] 5
)"),
        run(in_locale(fx).args({"-log", "--time-style=+[%b|%-b]", "1", "5"})).out);
}

TEST(LongFormatTime, RecentMeansWithinSixMonthsBeforeNow) {
    Fixture fx;
    const time_t now = time(nullptr);
    // The stamps next to the limit keep ten minutes of distance on either side, because vek reads
    // the clock later than this test does. A stamp exactly on the limit could change sides between
    // the two readings.
    const time_t future = now + 86400, in = now - (kSixMonths - 600),
                 out = now - (kSixMonths + 600), recent = now - 3600;
    fx.file("future").file("in").file("old").file("out").file("recent");
    fx.times("future", stamp(future))
        .times("in", stamp(in))
        .times("old", kOld)
        .times("out", stamp(out))
        .times("recent", stamp(recent));
    // A future stamp is not recent.
    expect_case(vek_in(fx),
                {{"-log", "--time-style=+O\nR", "future", "in", "old", "out", "recent"}, text(R"(
-rw-r--r-- 1 0 O future
-rw-r--r-- 1 0 R in
-rw-r--r-- 1 0 O old
-rw-r--r-- 1 0 O out
-rw-r--r-- 1 0 R recent
)")});

    auto line = [](const std::string &stamp_text, const char *name) {
        return "-rw-r--r-- 1 0 " + stamp_text + " " + name + "\n";
    };
    // Both forms of a style have the same width, which explains the iso style's trailing blank:
    // "2001-09-09 " and "09-09 01:46" both take 11 columns. Expected text for the moving stamps
    // comes from utc_text, since it depends on when the test runs.
    expect_cases(
        vek_in(fx).arg("-log"),
        {
            {{"--time-style=locale"},
             line(utc_text(future, "%b %e  %Y"), "future") +
                 line(utc_text(in, "%b %e %H:%M"), "in") + line("Sep  9  2001", "old") +
                 line(utc_text(recent, "%b %e %H:%M"), "recent")},
            {{"--time-style=iso"},
             line(utc_text(future, "%Y-%m-%d "), "future") +
                 line(utc_text(in, "%m-%d %H:%M"), "in") + line("2001-09-09 ", "old") +
                 line(utc_text(recent, "%m-%d %H:%M"), "recent")},
            {{"--time-style=long-iso"},
             line(utc_text(future, "%Y-%m-%d %H:%M"), "future") +
                 line(utc_text(in, "%Y-%m-%d %H:%M"), "in") + line("2001-09-09 01:46", "old") +
                 line(utc_text(recent, "%Y-%m-%d %H:%M"), "recent")},
        },
        {"future", "in", "old", "recent"});
}

TEST(LongFormatTime, ShowsTheChosenTime) {
    Fixture fx;
    // The first stamp is the access time and the second the modification time. The two fall on
    // different sides of the six-month limit, so the single letter O or R tells which one was
    // used.
    fx.file("f").times("f", kOld, stamp(time(nullptr) - 3600));
    const std::string recent = "-rw-r--r-- 1 0 R f\n", old = "-rw-r--r-- 1 0 O f\n";
    // The status-change time cannot be set; the kernel puts it at the moment the file was made and
    // stamped, so -c and --time=status must come out recent.
    expect_cases(vek_in(fx).args({"-log", "--time-style=+O\nR"}),
                 {
                     {{}, recent},  // modification
                     {{"-u"}, old},
                     {{"--time=atime"}, old},
                     {{"-c"}, recent},  // status change: just now
                     {{"--time=status"}, recent},
                 },
                 {"f"});
}

TEST(LongFormat, PositionsCountEveryColumn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    Fixture fx;
    fx.file("d/a").symlink("d/l", "a").times("d/a", kOld).times("d/l", kOld);
    // Owner and group are fixed at 0 and shown as numbers by -n, which makes each of those columns
    // exactly one wide. The byte positions below depend on that.
    own(fx, "d/a", 0, 0);
    own(fx, "d/l", 0, 0);
    // "  total 0\n" is 10 bytes, each line's name starts 34 bytes into it.
    const std::string listing = text(R"(
  total 0
  -rw-r--r-- 1 0 0 0 Sep  9  2001 a
  lrwxrwxrwx 1 0 0 1 Sep  9  2001 l -> a
//NIMBE// 44 45 80 81
//NIMBE-OPTIONS// --quoting-style=literal
)");
    // These assertions tie the literal numbers to the text: the first name starts at 10 + 34 = 44,
    // and its line of 36 bytes puts the second at 46 + 34 = 80. The ends 45 and 81 follow as the
    // names have one byte. The link's target has no position of its own.
    ASSERT_EQ(listing.find(" a\n") + 1, 44u);
    ASSERT_EQ(listing.find(" l ") + 1, 80u);
    expect_case(vek_in(fx), {{"-lnD", "d"}, listing});
}

TEST(LongFormat, LongPersonality) {
    Fixture fx;
    fx.file("d/a b", "xyz").times("d/a b", kOld);
    const std::string odd = allocation_differs(fx, {{"d/a b", 3, 8}});
    if (!odd.empty()) GTEST_SKIP() << odd;
    expect_case(Command(program("veklong")).cwd(fx.root()),
                {{"-og", "d"}, "total 4\n-rw-r--r-- 1 3 Sep  9  2001 a\\ b\n"});
}

TEST(LongFormat, ContextOfAnEntryWithoutStatusIsUnknown) {
    // No context is looked up for an entry whose status failed: the column
    // shows "?" like the columns formats do, never a number.
    Fixture fx;
    fx.file("k/f").symlink("k/l-dang", "nowhere").times("k/f", kOld);
    // The context column stands between the link count and the size. Even f, whose status is
    // known, is expected to show "?" there, so the dangling link differs only in its other fields
    // and in the message and exit status.
    expect_case(vek_in(fx), {{"-logLZ", "k"},
                             text(R"(
total 0
-rw-r--r-- 1 ? 0 Sep  9  2001 f
l????????? ? ? ?            ? l-dang
)"),
                             "vek: cannot access k/l-dang: No such file or directory\n",
                             1});
}

}  // namespace
}  // namespace vek::e2e
