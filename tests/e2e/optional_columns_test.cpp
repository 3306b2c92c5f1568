// The long listing's optional columns: the octal mode, the header line,
// relative time stamps (with a clock held still by faketime), extended
// attributes (set here with setxattr) and directory totals, checked
// against du.
#include <errno.h>
#include <glob.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// 2001-09-09 01:46:40 UTC: "Sep  9  2001" in the default style.
const timespec kOld = stamp(1000000000);

// The std::move makes the return move the Command that the chain hands back instead of copying it.
// With the working directory set to the fixture's root, relative operands such as t/a name the
// fixture's files, and the listings show those short names.
Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

// How diagnostics name vek when it runs through vek_unprivileged.
std::string unprivileged_name() {
    // As root the diagnostics carry the full path of the program, as any other user the bare name.
    // Expected messages are built from this, so the same test holds for both kinds of user.
    return geteuid() == 0 ? program("vek") : "vek";
}

// Empty files and a sparse one, of every kind of mode bit, and nothing
// whose size depends on the file system.
void mode_files(Fixture &fx, const std::string &dir) {
    // The leading octal digit carries the special bits: 4 is set-user-ID, 2 set-group-ID and 1
    // sticky. The mode text shows each in place of an x, so 04755 reads rwsr-xr-x, 02711 reads
    // rwx--s--x and 01777 reads rwxrwxrwt. The seven digits of e's size make the size column wider
    // than the zeros above it, which shows the right alignment.
    fx.file(dir + "/a", "", 0755)
        .file(dir + "/b", "", 04755)
        .file(dir + "/c", "", 01777)
        .file(dir + "/d", "", 02711)
        .sparse_file(dir + "/e", 1234567, 0644);
    // Dating comes after creation, since writing a file would move its modification time again. A
    // date this old is shown with its year, so the expected text does not depend on the day the
    // test runs.
    for (const char *name : {"a", "b", "c", "d", "e"})
        fx.times(dir + "/" + name, kOld);
}

// Why the sparse file takes blocks here, or an empty text.
std::string sparse_file_allocated(const Fixture &fx, const std::string &rel) {
    // The expected listings contain "total 0" and block counts of 0, which hold only if the sparse
    // file takes no blocks. Callers skip their test with the returned text when it is not empty.
    struct stat st;
    // A file that cannot be examined also gives a text, so the caller skips.
    if (stat(fx.path(rel).c_str(), &st) != 0) return "cannot stat " + rel;
    return st.st_blocks == 0 ? "" : "the file system allocates sparse files";
}

TEST(OctalPermissionsAndHeader, ColumnsInTheirAlignment) {
    Fixture fx;
    mode_files(fx, "t");
    if (const std::string why = sparse_file_allocated(fx, "t/e"); !why.empty()) GTEST_SKIP() << why;
    // Taken without the column options, this output is what the last case below must match, so the
    // test shows that they leave JSON alone without spelling the JSON out.
    const std::string json = run(vek_in(fx).args({"--json", "t"})).out;
    // The fields of a case are the arguments, the output, the diagnostics, the exit status and the
    // environment; those left out stand for a silent, successful run. The options -o and -g drop
    // the owner and group columns, whose names and widths would differ between machines. A column
    // is as wide as the wider of its header and its values: "size" is padded to seven places by
    // 1234567, while with t/a alone it keeps its own four.
    const Case cases[] = {
        {{"-log", "--octal-permissions", "t"}, text(R"(
total 0
0755 -rwxr-xr-x 1       0 Sep  9  2001 a
4755 -rwsr-xr-x 1       0 Sep  9  2001 b
1777 -rwxrwxrwt 1       0 Sep  9  2001 c
2711 -rwx--s--x 1       0 Sep  9  2001 d
0644 -rw-r--r-- 1 1234567 Sep  9  2001 e
)")},
        {{"-log", "--header", "t"}, text(R"(
total 0
permissions links    size modified     name
-rwxr-xr-x      1       0 Sep  9  2001 a
-rwsr-xr-x      1       0 Sep  9  2001 b
-rwxrwxrwt      1       0 Sep  9  2001 c
-rwx--s--x      1       0 Sep  9  2001 d
-rw-r--r--      1 1234567 Sep  9  2001 e
)")},
        {{"-logs", "--header", "--octal-permissions", "t"}, text(R"(
total 0
blocks octal permissions links    size modified     name
     0  0755 -rwxr-xr-x      1       0 Sep  9  2001 a
     0  4755 -rwsr-xr-x      1       0 Sep  9  2001 b
     0  1777 -rwxrwxrwt      1       0 Sep  9  2001 c
     0  2711 -rwx--s--x      1       0 Sep  9  2001 d
     0  0644 -rw-r--r--      1 1234567 Sep  9  2001 e
)")},
        // Stamps narrower than their header are padded to it.
        {{"-log", "--header", "--time-style=+%H", "t/a", "t/e"}, text(R"(
permissions links    size modified name
-rwxr-xr-x      1       0 01       t/a
-rw-r--r--      1 1234567 01       t/e
)")},
        {{"-logu", "--header", "--time-style=long-iso", "t/a"}, text(R"(
permissions links size accessed         name
-rwxr-xr-x      1    0 2001-09-09 01:46 t/a
)")},
        {{"-logc", "--header", "--time-style=+", "t/a"}, text(R"(
permissions links size changed name
-rwxr-xr-x      1    0         t/a
)")},
        // Under -R, after each directory's "total" line.
        {{"-logR", "--header", "--time-style=+", "t"}, text(R"(
t:
total 0
permissions links    size modified name
-rwxr-xr-x      1       0          a
-rwsr-xr-x      1       0          b
-rwxrwxrwt      1       0          c
-rwx--s--x      1       0          d
-rw-r--r--      1 1234567          e
)")},
        // Only with a long format, and never in JSON.
        {{"-1", "--header", "--octal-permissions", "t"}, "a\nb\nc\nd\ne\n"},
        {{"-s", "--header", "t"}, "total 0\n0 a\n0 b\n0 c\n0 d\n0 e\n"},
        {{"--json", "--header", "--octal-permissions", "t"}, json},
    };
    expect_cases(vek_in(fx), cases);
}

TEST(OctalPermissionsAndHeader, TranslatedHeaderWidensItsColumns) {
    Fixture fx;
    mode_files(fx, "t");
    if (const std::string why = sparse_file_allocated(fx, "t/e"); !why.empty()) GTEST_SKIP() << why;
    // Padding has to count characters, not bytes. "Größe" is five characters in seven bytes of
    // UTF-8 and gets two spaces to fill the seven places of the size column; "Geändert" is padded
    // to the sixteen places of a long-iso stamp. "Rechte" is shorter than the ten characters of a
    // mode, so here the values set the width.
    expect_case(vek_in(fx).locale("de_DE.UTF-8"),
                {{"-log", "--header", "--octal-permissions", "--time-style=long-iso", "t"}, text(R"(
insgesamt 0
Oktal Rechte     Links   Größe Geändert         Name
 0755 -rwxr-xr-x     1       0 2001-09-09 01:46 a
 4755 -rwsr-xr-x     1       0 2001-09-09 01:46 b
 1777 -rwxrwxrwt     1       0 2001-09-09 01:46 c
 2711 -rwx--s--x     1       0 2001-09-09 01:46 d
 0644 -rw-r--r--     1 1234567 2001-09-09 01:46 e
)")});
    // With only -o given, the owner column stays, and -n makes it a number. Its header has 12
    // characters, so the number is padded on the left to 12: the user ID 1000 gets eight spaces in
    // front. The ID is that of the test process, which created the file.
    expect_case(vek_in(fx).locale("fr_FR.UTF-8"),
                {{"-lo", "--header", "--time-style=long-iso", "-n", "t/a"},
                 "permissions liens propriétaire taille modifié          nom\n"
                 "-rwxr-xr-x      1 " +
                     std::string(12 - std::to_string(getuid()).size(), ' ') +
                     std::to_string(getuid()) + "      0 2001-09-09 01:46 t/a\n"});
}

TEST(OctalPermissionsAndHeader, EntriesWithoutStatus) {
    Fixture fx;
    // The file is made first, while its directory can still be entered. Mode 0644 then leaves the
    // directory readable but not searchable: the name x can be read, but the status call on u/x
    // fails. Hence the row of question marks, padded like real values, beside a diagnostic and
    // status 1. Root would pass these mode bits, so vek runs unprivileged here.
    fx.file("u/x").dir("u", 0644);
    expect_case(vek_unprivileged(fx),
                {{"-log", "--header", "--octal-permissions", "u"},
                 text(R"(
total 0
octal permissions links size modified     name
    ? -?????????      ?    ?            ? x
)"),
                 unprivileged_name() + ": cannot access u/x: Permission denied\n",
                 1});
}

// The libfaketime library, which holds the clock still, or empty.
std::string faketime_library() {
    // The wildcard stands for the directory named after the machine's architecture. The MT variant
    // of the library is the one meant for programs with threads.
    glob_t g;
    std::string found;
    if (glob("/usr/lib/*/faketime/libfaketimeMT.so.1", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
        found = g.gl_pathv[0];
    // The path was copied into a std::string above, because this call frees the array that
    // gl_pathv points to.
    globfree(&g);
    return found;
}

// 2025-01-01 00:00:00 UTC, the clock of the relative stamps.
constexpr time_t kNow = 1735689600;

// SPEC with the clock held at kNow.
Command at_now(Command spec, const std::string &library) {
    // The preloaded library answers the program's clock calls. An absolute date in FAKETIME holds
    // the clock at that second instead of letting it run on, so a slow run cannot turn "now" into
    // "1 second ago". The date and kNow must name the same moment; change them together.
    spec.env("LD_PRELOAD", library);
    spec.env("FAKETIME", "2025-01-01 00:00:00");
    // Only the calendar clock is held; the monotonic clock, which timeouts and waits rely on,
    // keeps running.
    spec.env("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    // Without this the library would also alter the time stamps that status calls return, and the
    // stamps set by stamp_files would not be seen as they are on disk.
    spec.env("NO_FAKE_STAT", "1");
    // A sanitizer build insists on coming first among the libraries.
    spec.env("ASAN_OPTIONS", "verify_asan_link_order=0");
    return spec;
}

// A file to create and its modification time. Despite the type's name, "when" is a complete time
// stamp, which the callers build as kNow plus or minus some seconds.
struct Offset {
    const char *name;
    timespec when;
};

void stamp_files(Fixture &fx, const std::string &dir, std::initializer_list<Offset> files) {
    // Each file exists before it is dated, since creating it later would replace the stamp with
    // the current time.
    for (const Offset &o : files)
        fx.file(dir + "/" + o.name);
    for (const Offset &o : files)
        fx.times(dir + "/" + o.name, o.when);
}

constexpr time_t kDay = 86400;
// A year is 365 days here, whatever the calendar says. As 2024 had 366 days, kNow - kYear falls on
// 2024-01-02 and still has to read "1 year ago".
constexpr time_t kYear = 365 * kDay;

TEST(RelativeTimes, LargestWholeUnitPastAndFuture) {
    const std::string library = faketime_library();
    if (library.empty()) GTEST_SKIP() << "faketime is not installed";
    Fixture fx;
    // The files sit in pairs on both sides of a unit's limit, and fractions are dropped towards
    // zero. The stamp of a01 lies half a second back and that of a02 just under a second ahead, so
    // both are "now"; a04 is 59.9 seconds old and reads 59 seconds. One second short of 30 days,
    // a12 counts 29 whole days, which is 4 weeks; a14 counts 364 days, which is 12 months of 30
    // days, as the year is not yet full.
    stamp_files(fx, "t",
                {
                    {"a01", stamp(kNow - 1, 500000000)},
                    {"a02", stamp(kNow, 999999999)},
                    {"a03", stamp(kNow - 1)},
                    {"a04", stamp(kNow - 60, 100000000)},
                    {"a05", stamp(kNow - 60)},
                    {"a06", stamp(kNow - 3599)},
                    {"a07", stamp(kNow - 3600)},
                    {"a08", stamp(kNow - kDay + 1)},
                    {"a09", stamp(kNow - kDay)},
                    {"a10", stamp(kNow - 7 * kDay + 1)},
                    {"a11", stamp(kNow - 7 * kDay)},
                    {"a12", stamp(kNow - 30 * kDay + 1)},
                    {"a13", stamp(kNow - 30 * kDay)},
                    {"a14", stamp(kNow - kYear + 1)},
                    {"a15", stamp(kNow - kYear)},
                    {"a16", stamp(kNow - 5 * kYear - 100)},
                    {"a17", stamp(kNow + 3 * kDay)},
                    {"a18", stamp(kNow + kYear)},
                    {"a19", stamp(kNow + 1)},
                    {"a20", stamp(kNow + 2 * 3600 + 5)},
                });
    // The texts are aligned to the left and padded to the longest, "59 seconds ago" with its 14
    // characters. The names are numbered so that the default order by name keeps the rows in the
    // order of the table above.
    const std::string all = text(R"(
total 0
-rw-r--r-- 1 0 now            a01
-rw-r--r-- 1 0 now            a02
-rw-r--r-- 1 0 1 second ago   a03
-rw-r--r-- 1 0 59 seconds ago a04
-rw-r--r-- 1 0 1 minute ago   a05
-rw-r--r-- 1 0 59 minutes ago a06
-rw-r--r-- 1 0 1 hour ago     a07
-rw-r--r-- 1 0 23 hours ago   a08
-rw-r--r-- 1 0 1 day ago      a09
-rw-r--r-- 1 0 6 days ago     a10
-rw-r--r-- 1 0 1 week ago     a11
-rw-r--r-- 1 0 4 weeks ago    a12
-rw-r--r-- 1 0 1 month ago    a13
-rw-r--r-- 1 0 12 months ago  a14
-rw-r--r-- 1 0 1 year ago     a15
-rw-r--r-- 1 0 5 years ago    a16
-rw-r--r-- 1 0 in 3 days      a17
-rw-r--r-- 1 0 in 1 year      a18
-rw-r--r-- 1 0 in 1 second    a19
-rw-r--r-- 1 0 in 2 hours     a20
)");
    // The first three cases reach the same listing by the option, by the environment and by both
    // at odds. In the last two, "in 3 days" is padded to the 11 characters of "in 1 second", and a
    // lone "now" to the 8 of its header "modified".
    const Case cases[] = {
        {{"--time-style=relative", "t"}, all},
        {{"t"}, all, "", 0, {{"TIME_STYLE", "relative"}}},
        // The option wins over the environment.
        {{"--time-style=relative", "t"}, all, "", 0, {{"TIME_STYLE", "long-iso"}}},
        // The column is as wide as its widest text, or its header.
        {{"--time-style=relative", "--header", "t/a17", "t/a19"}, text(R"(
permissions links size modified    name
-rw-r--r--      1    0 in 3 days   t/a17
-rw-r--r--      1    0 in 1 second t/a19
)")},
        {{"--time-style=relative", "--header", "t/a01"}, text(R"(
permissions links size modified name
-rw-r--r--      1    0 now      t/a01
)")},
    };
    expect_cases(at_now(vek_in(fx), library).args({"-log"}), cases);
}

TEST(RelativeTimes, PluralFormsOfEachLanguage) {
    const std::string library = faketime_library();
    if (library.empty()) GTEST_SKIP() << "faketime is not installed";
    Fixture fx;
    // Singular and plural are both wanted, in the past and in the future: 1 and 59 seconds, 1 and
    // 5 years, 3 days and 1 month ahead. The months need exactly 30 days to reach the singular.
    stamp_files(fx, "t",
                {
                    {"n1", stamp(kNow)},
                    {"n2", stamp(kNow - 1)},
                    {"n3", stamp(kNow - 59)},
                    {"n4", stamp(kNow - kYear)},
                    {"n5", stamp(kNow - 5 * kYear)},
                    {"n6", stamp(kNow + 3 * kDay)},
                    {"n7", stamp(kNow + 30 * kDay)},
                });
    // The arguments are complete here, so the cases below pass an empty list. Each one sets its
    // locale on a copy, which keeps the German setting out of the French run.
    const Command base = at_now(vek_in(fx), library).args({"-log", "--time-style=relative", "t"});
    expect_case(Command(base).locale("de_DE.UTF-8"), {{}, text(R"(
insgesamt 0
-rw-r--r-- 1 0 jetzt           n1
-rw-r--r-- 1 0 vor 1 Sekunde   n2
-rw-r--r-- 1 0 vor 59 Sekunden n3
-rw-r--r-- 1 0 vor 1 Jahr      n4
-rw-r--r-- 1 0 vor 5 Jahren    n5
-rw-r--r-- 1 0 in 3 Tagen      n6
-rw-r--r-- 1 0 in 1 Monat      n7
)")});
    // The width follows the language: "il y a 59 secondes" has 18 characters, where the German
    // column above needs 15.
    expect_case(Command(base).locale("fr_FR.UTF-8"), {{}, text(R"(
total 0
-rw-r--r-- 1 0 maintenant         n1
-rw-r--r-- 1 0 il y a 1 seconde   n2
-rw-r--r-- 1 0 il y a 59 secondes n3
-rw-r--r-- 1 0 il y a 1 an        n4
-rw-r--r-- 1 0 il y a 5 ans       n5
-rw-r--r-- 1 0 dans 3 jours       n6
-rw-r--r-- 1 0 dans 1 mois        n7
)")});
}

// Sets the attribute NAME of REL to VALUE; false where the file system
// refuses user attributes.
bool set_attribute(const Fixture &fx, const std::string &rel, const std::string &name,
                   const std::string &value) {
    // The length is passed on its own, so an empty value is stored as one of length 0 and no
    // terminating NUL is counted. The flags of 0 allow both creating an attribute and replacing
    // it.
    if (setxattr(fx.path(rel).c_str(), name.c_str(), value.data(), value.size(), 0) == 0)
        return true;
    // These two errors are taken as a refusal of user attributes, on which the caller skips its
    // test. Any other error is recorded as a failure as well, so that it does not pass for a mere
    // skip.
    if (errno != ENOTSUP && errno != EPERM) ADD_FAILURE() << "setxattr " << rel << ": " << errno;
    return false;
}

// Files with attributes: two, none, a name with a space, a name that is
// not UTF-8.
bool attribute_files(Fixture &fx) {
    fx.file("x/a").file("x/b").file("x/c d").file("x/e");
    // The chain stops at the first refusal. On x/a, user.b is set before user.a, while the
    // listings expect user.a first, so their order is not simply that of the calls. The empty
    // value of user.a covers a length of 0.
    const bool ok =
        set_attribute(fx, "x/a", "user.b", "xyz") && set_attribute(fx, "x/a", "user.a", "") &&
        set_attribute(fx, "x/c d", "user.x y", "12") && set_attribute(fx, "x/e", "user.\xff", "z");
    for (const char *name : {"a", "b", "c d", "e"})
        fx.times(std::string("x/") + name, kOld);
    return ok;
}

TEST(Xattrs, MarkerAndOneLineEachUnderTheName) {
    Fixture fx;
    if (!attribute_files(fx)) GTEST_SKIP() << "the file system refuses user attributes";
    // With -@ each mode is followed by one more place, "@" for a file with attributes and a space
    // for one without, which keeps the columns aligned. The attribute lines are indented to where
    // the name starts. The byte 0xff stands in an ordinary literal between two raw ones, because
    // raw strings take no escapes; under -b the same byte is printed as \377. With the marker a
    // mode has 11 characters, just as many as the header "permissions".
    const Case cases[] = {
        {{"-log", "-@", "x"},
         text(R"(
total 0
-rw-r--r--@ 1 0 Sep  9  2001 a
                             user.a (len 0)
                             user.b (len 3)
-rw-r--r--  1 0 Sep  9  2001 b
-rw-r--r--@ 1 0 Sep  9  2001 c d
                             user.x y (len 2)
-rw-r--r--@ 1 0 Sep  9  2001 e
                             user.)"
              "\xff"
              R"( (len 1)
)")},
        // Names are quoted as entry names are, and the header counts.
        {{"-log", "--xattrs", "--header", "-b", "x"}, text(R"(
total 0
permissions links size modified     name
-rw-r--r--@     1    0 Sep  9  2001 a
                                    user.a (len 0)
                                    user.b (len 3)
-rw-r--r--      1    0 Sep  9  2001 b
-rw-r--r--@     1    0 Sep  9  2001 c\ d
                                    user.x\ y (len 2)
-rw-r--r--@     1    0 Sep  9  2001 e
                                    user.\377 (len 1)
)")},
        {{"-log", "-@", "-Q", "x/b", "x/c d"}, text(R"(
-rw-r--r--  1 0 Sep  9  2001 "x/b"
-rw-r--r--@ 1 0 Sep  9  2001 "x/c d"
                             "user.x y" (len 2)
)")},
        // Without a long format, or without the option, nothing changes.
        {{"-1", "-@", "x"}, "a\nb\nc d\ne\n"},
        {{"-log", "x/a"}, "-rw-r--r-- 1 0 Sep  9  2001 x/a\n"},
    };
    expect_cases(vek_in(fx), cases);
}

// A long tree keeps the marker column over the whole tree. (The operand's
// size is its file system's, so only the entries' modes are compared.)
TEST(Xattrs, TreesMarkTheEntriesThatHaveThem) {
    Fixture fx;
    if (!attribute_files(fx)) GTEST_SKIP() << "the file system refuses user attributes";
    const Result r = run(vek_in(fx).args({"-log", "-@", "--tree", "x"}));
    EXPECT_EQ(0, r.status) << r;
    std::vector<std::string> modes;
    // The search starts at the first newline, so the operand's own row is passed over. Rows of
    // files begin with "-", which leaves out the lines that list attributes. Twelve characters
    // cover the ten of the mode, the marker and the space after it. At the closing newline at + 1
    // equals the size, which ends the loop.
    for (std::size_t at = r.out.find('\n'); at + 1 < r.out.size(); at = r.out.find('\n', at + 1))
        if (r.out[at + 1] == '-') modes.push_back(r.out.substr(at + 1, 12));
    EXPECT_EQ(
        (std::vector<std::string>{"-rw-r--r--@ ", "-rw-r--r--  ", "-rw-r--r--@ ", "-rw-r--r--@ "}),
        modes)
        << r.out;
}

TEST(Xattrs, JsonListsThemAlways) {
    Fixture fx;
    if (!attribute_files(fx)) GTEST_SKIP() << "the file system refuses user attributes";
    // There is no -@ here: JSON is expected to carry the attributes without being asked.
    const Result r = run(vek_in(fx).args({"--json", "x"}));
    EXPECT_EQ(0, r.status);
    EXPECT_BYTES_EQ("", r.err);
    std::vector<std::string> objects;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        objects.push_back(line);
    // One object per line and per file, in the order a, b, "c d", e. The assertion has to be fatal
    // because the checks below index the vector.
    ASSERT_EQ(4u, objects.size()) << r.out;
    // Cuts out the text from the "xattrs" member up to the "mtime" member, so it also pins that
    // the one comes directly before the other. An object without the member gives an empty string.
    const auto member = [](const std::string &object) {
        const std::size_t at = object.find(",\"xattrs\":");
        if (at == std::string::npos) return std::string();
        return object.substr(at, object.find(",\"mtime\"") - at);
    };
    EXPECT_BYTES_EQ(R"(,"xattrs":[{"name":"user.a","size":0},{"name":"user.b","size":3}])",
                    member(objects[0]));
    // A file without attributes has no such member at all, rather than one with an empty list.
    EXPECT_BYTES_EQ("", member(objects[1]));
    EXPECT_BYTES_EQ(R"(,"xattrs":[{"name":"user.x y","size":2}])", member(objects[2]));
    // JSON text must be valid UTF-8, which the byte 0xff is not. The readable name shows the
    // replacement character U+FFFD in its place, and a second member, absent for the names above,
    // keeps the bytes that this replacement loses.
    EXPECT_BYTES_EQ(
        ",\"xattrs\":[{\"name\":\"user.\xEF\xBF\xBD\",\"name_bytes\":\"dXNlci7/\","
        "\"size\":1}]",
        member(objects[3]));
}

TEST(Xattrs, UnreadableAttributesAreReported) {
    // Only root can create a file here that belongs to someone other than the user
    // vek_unprivileged switches to. For the owner, mode 0600 would be no obstacle.
    if (geteuid() != 0) GTEST_SKIP() << "needs a file whose attributes another user cannot read";
    Fixture fx;
    // The two files carry the same attribute and differ in their mode, so the missing marker in
    // the listing can come only from the mode. Reading attributes of the user class takes read
    // permission on the file.
    fx.file("x/secret", "", 0600).file("x/open", "", 0644);
    if (!set_attribute(fx, "x/secret", "user.k", "v") ||
        !set_attribute(fx, "x/open", "user.k", "v"))
        GTEST_SKIP() << "the file system refuses user attributes";
    for (const char *name : {"open", "secret"})
        fx.times(std::string("x/") + name, kOld);
    // The unreadable file keeps a complete row, as its status can still be read; just the marker
    // stays blank. The failure shows in the diagnostics and in status 1.
    expect_case(vek_unprivileged(fx),
                {{"-log", "-@", "x"},
                 text(R"(
total 0
-rw-r--r--@ 1 0 Sep  9  2001 open
                             user.k (len 1)
-rw-------  1 0 Sep  9  2001 secret
)"),
                 unprivileged_name() + ": cannot read extended attributes of x/secret: "
                                       "Permission denied\n",
                 1});
}

// Runs du as vek_unprivileged runs vek, in FX's root: the apparent size
// and the allocated bytes of REL, as "SIZE BLOCKS".
std::string du_of(const Fixture &fx, const std::string &rel) {
    std::string both;
    // The apparent size comes first, which gives the order "SIZE BLOCKS" that totals_shown builds
    // as well, so the two texts can be compared directly.
    for (const bool apparent : {true, false}) {
        Command du("/usr/bin/du");
        // Run as root, du would enter directories that are closed to the unprivileged vek and
        // count more. Both must meet the same barriers, hence the same change of user.
        if (geteuid() == 0) {
            du = Command("/usr/bin/setpriv");
            du.args({"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/du"});
        }
        du.cwd(fx.root()).args({"-s", "-B1"});
        if (apparent) du.arg("--apparent-size");
        du.args({"--", rel});
        // Only the output counts here. On a closed directory du reports an error and still prints
        // a total for what it could reach.
        const std::string out = run(du).out;
        // In du's line the number ends at a tab, before the name. Two runs might thus give "5000"
        // and "8192", joined as "5000 8192".
        both += (both.empty() ? "" : " ") + out.substr(0, out.find('\t'));
    }
    return both;
}

// The directories' "SIZE BLOCKS" as vek shows them in OUT, a listing with
// -sog --block-size=1 --time-style=+, by their names.
std::map<std::string, std::string> totals_shown(const std::string &out) {
    std::map<std::string, std::string> shown;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string blocks, mode, links, size, name;
        // Without owner and group and with an empty time format, a row has just five fields. A
        // "total" line has two, so reading it fails and it is skipped, as are rows of anything but
        // directories. Fields are split at white space, so this works only for names without
        // blanks.
        if (!(fields >> blocks >> mode >> links >> size >> name) || mode[0] != 'd') continue;
        // The row has the blocks first, the result has the size first, as in du_of.
        shown[name] = size + " " + std::to_string(std::stoull(blocks));
    }
    return shown;
}

// Hard links within a directory and across two, a sparse file, a link to
// a big tree (not followed), an empty directory, a directory that cannot
// be opened and one whose entries cannot be examined.
void total_tree(Fixture &fx) {
    // Files below t/lock and t/noexec are created before the modes close these directories. Mode 0
    // prevents opening t/lock at all, while 0644 lets the names in t/noexec be read but not their
    // status. The sparse file has a size of 10 MiB and few or no blocks, so mixing up sizes and
    // allocated bytes would show at once.
    fx.file("t/h/f", off_t{5000})
        .hardlink("t/h/g", "t/h/f")
        .hardlink("t/h/sub/k", "t/h/f")
        .hardlink("t/linked", "t/h/f")
        .sparse_file("t/s/sparse", 10 * 1024 * 1024)
        .file("t/s/small", "abc")
        .symlink("t/s/usr", "/usr")
        .dir("t/empty")
        .file("t/lock/in/y", "y")
        .dir("t/lock", 0)
        .file("t/noexec/x", "x")
        .dir("t/noexec", 0644);
}

TEST(TotalSize, AsDuCountsThem) {
    Fixture fx;
    total_tree(fx);
    const Result r = run(vek_unprivileged(fx).args(
        {"-sog", "--total-size", "--block-size=1", "--time-style=+", "t"}));
    // Each obstacle is reported exactly once, and the comparison covers the whole of the
    // diagnostics, so a second report would fail the test.
    EXPECT_BYTES_EQ(unprivileged_name() + ": cannot open directory t/lock: Permission denied\n" +
                        unprivileged_name() + ": cannot access t/noexec/x: Permission denied\n",
                    r.err);
    EXPECT_EQ(1, r.status);
    const std::map<std::string, std::string> shown = totals_shown(r.out);
    // The directories directly in t are empty, h, lock, noexec and s; the plain file "linked" is
    // filtered out by totals_shown.
    ASSERT_EQ(5u, shown.size()) << r.out;
    // Each du run gets a single directory. The file with four names therefore counts once in t/h,
    // even though one of its links lies outside.
    for (const auto &[name, total] : shown)
        EXPECT_EQ(du_of(fx, "t/" + name), total) << name;

    // -s alone and JSON give the same totals.
    const std::string h = du_of(fx, "t/h");
    // The text from du_of is "SIZE BLOCKS", split here at its space.
    const std::string h_size = h.substr(0, h.find(' ')), h_bytes = h.substr(h.find(' ') + 1);
    expect_case(vek_unprivileged(fx),
                {{"-1ds", "--total-size", "--block-size=1", "t/h"}, h_bytes + " t/h\n"});
    const Result d = run(vek_unprivileged(fx).args({"--json", "-d", "--total-size", "t/h"}));
    // JSON gives blocks in units of 512 bytes, whereas du was asked for bytes: 8192 allocated
    // bytes have to appear as 16.
    EXPECT_NE(std::string::npos, d.out.find("\"size\":" + h_size + ",\"blocks\":" +
                                            std::to_string(std::stoull(h_bytes) / 512) + ","))
        << d.out;
}

TEST(TotalSize, SortsBySizeWithTheTotals) {
    Fixture fx;
    total_tree(fx);
    const Result r = run(vek_unprivileged(fx).args({"-1S", "--total-size", "t"}));
    EXPECT_EQ(1, r.status);
    // The sparse file's directory is the biggest; the hard-linked file
    // (5000 bytes) outweighs the empty directory; without the totals every
    // directory is smaller than it.
    const std::string out = r.out;
    // With one name on each line, a smaller position in the output means an earlier place in the
    // order. The newline in the pattern ties the match to the end of a name.
    EXPECT_LT(out.find("s\n"), out.find("h\n")) << out;
    EXPECT_LT(out.find("h\n"), out.find("linked\n")) << out;
    const std::string plain = run(vek_unprivileged(fx).args({"-1S", "t"})).out;
    EXPECT_LT(plain.find("linked\n"), plain.find("h\n")) << plain;
}

TEST(TotalSize, OnceForEveryDirectoryUnderRecursion) {
    Fixture fx;
    fx.file("r/deep/a/b/f", "12345")
        .file("r/deep/a/.h/lock/x")
        .dir("r/deep/a/.h/lock", 0)
        .file("r/deep/lock/x")
        .dir("r/deep/lock", 0);
    // Recursion and totals meet here: r/deep/a is part of the total of r/deep and is later listed
    // with a total of its own.
    const Result r = run(vek_unprivileged(fx).args(
        {"-sRog", "--total-size", "--block-size=1", "--time-style=+", "r"}));
    // The hidden directory, which the recursion does not list, is reported
    // by the walk below r/deep, once: r/deep/a is not walked again when
    // r/deep is listed. The other is reported once, when it is listed.
    EXPECT_BYTES_EQ(
        unprivileged_name() + ": cannot open directory r/deep/a/.h/lock: Permission denied\n" +
            unprivileged_name() + ": cannot open directory r/deep/lock: Permission denied\n",
        r.err);
    std::map<std::string, std::string> shown;
    std::string dir;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        // A line ending in a colon is the heading of the next directory. It is remembered as the
        // prefix for the rows that follow.
        if (!line.empty() && line.back() == ':') {
            dir = line.substr(0, line.size() - 1);
            continue;
        }
        // Rows are passed on one at a time so that each name can be joined to the directory it was
        // listed under. A map of bare names would merge equal names from different directories.
        for (const auto &[name, total] : totals_shown(line + "\n"))
            shown[dir + "/" + name] = total;
    }
    // The four are r/deep, r/deep/a, r/deep/lock and r/deep/a/b. The hidden directory counts
    // towards the totals but has no row.
    ASSERT_EQ(4u, shown.size()) << r.out;
    for (const auto &[path, total] : shown)
        EXPECT_EQ(du_of(fx, path), total) << path;
}

// A tree drawn to a depth does not open what lies below it: there the walk
// reports what it could not read (status 1), once; within the depth the
// tree itself does (status 2), once.
TEST(TotalSize, TreesReportOnceWhatTheirDepthLeavesUnlisted) {
    Fixture fx;
    fx.file("t/d/lock/x").dir("t/d/lock", 0);
    const std::string message =
        unprivileged_name() + ": cannot open directory t/d/lock: Permission denied\n";
    // Seen from t, d is at depth 1, lock at 2 and the contents of lock at 3. Depth 2 draws lock
    // without opening it; depth 3, like no limit, has to open it and fails. Only the first pair is
    // spelled out, because the element type is deduced from it.
    for (const auto &[depth, status] :
         {std::pair{"--tree=1", 1}, {"--tree=2", 1}, {"--tree=3", 2}, {"--tree", 2}}) {
        const Result r = run(vek_unprivileged(fx).args({depth, "-s", "--total-size", "t"}));
        EXPECT_EQ(status, r.status) << depth << ": " << r;
        EXPECT_BYTES_EQ(message, r.err) << depth;
    }
}

// The walk goes down a deep tree within a small stack, on the main thread
// and on the workers.
TEST(TotalSize, DeepTreesFitInASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need a larger stack";
#endif
    Fixture fx;
    std::string deep = "t/d";
    // The result is 300 directories nested below t/d, with a single small file at the bottom.
    for (int i = 0; i < 300; i++)
        deep += "/x";
    fx.file(deep + "/f", "12345").dir("t/e");
    // The shell below looks vek up in PATH, so the directory part of the program's path goes in
    // front there.
    const std::string bin = program("vek").substr(0, program("vek").rfind('/'));
    for (const char *threads : {"1", "4"}) {
        // The limit is in KiB and is set inside a shell, so it does not touch the test process; it
        // survives the exec that replaces the shell with vek. The word "sh" after the script
        // becomes $0, and the rest arrives as "$@". By default glibc also takes the stack size of
        // new threads from this limit, which is how it can reach the workers.
        const Result r = run(Command("/bin/sh")
                                 .cwd(fx.root())
                                 .env("PATH", bin + ":/usr/bin:/bin")
                                 .env("VEK_THREADS", threads)
                                 .args({"-c", "ulimit -s 32 && exec vek \"$@\"", "sh", "-sog",
                                        "--total-size", "--block-size=1", "--time-style=+", "t"}));
        EXPECT_EQ(0, r.status) << threads << " threads: " << r;
        const std::map<std::string, std::string> shown = totals_shown(r.out);
        // The two are t/d and t/e. The check is fatal, though at() would also throw for a name
        // that is missing.
        ASSERT_EQ(2u, shown.size()) << r.out;
        EXPECT_EQ(du_of(fx, "t/d"), shown.at("d"));
        EXPECT_EQ(du_of(fx, "t/e"), shown.at("e"));
    }
}

// A tmpfs mounted in the fixture, unmounted before the fixture goes.
class Tmpfs {
  public:
    explicit Tmpfs(const std::string &at) : at_(at) {
        // Mounting takes privileges the test may lack. A failure is only remembered, for the test
        // to ask about with mounted().
        mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~Tmpfs() {
        // A lazy unmount succeeds even while something still uses the mount, so the fixture's
        // directory can be cleared afterwards. If the mount failed there is nothing to undo.
        if (mounted_) umount2(at_.c_str(), MNT_DETACH);
    }
    // An object stands for one mount. A copy would unmount the same place a second time.
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string at_;
    bool mounted_;
};

TEST(TotalSize, OtherFileSystemsAreIncluded) {
    Fixture fx;
    fx.file("m/own", off_t{100}).dir("m/mnt");
    // Declared after the fixture, this object is destroyed before it, which gives the order that
    // the class needs.
    Tmpfs tmpfs(fx.path("m/mnt"));
    if (!tmpfs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // These files are made after the mount, so they lie on the tmpfs and not in the directory
    // beneath it. The root of the mounted file system also brings its own mode, so the mode is set
    // here and not when the directory was made.
    fx.file("m/mnt/a", off_t{3000}).file("m/mnt/d/b", off_t{7000}).chmod("m/mnt", 0755);
    // With -d the operands themselves are listed, under the names as typed, which are the keys
    // looked up below. The second lies inside the first, yet each must show its full total, as du
    // does when run on each alone.
    const Result r = run(vek_unprivileged(fx).args(
        {"-dsog", "--total-size", "--block-size=1", "--time-style=+", "m", "m/mnt"}));
    EXPECT_BYTES_EQ("", r.err);
    const std::map<std::string, std::string> shown = totals_shown(r.out);
    ASSERT_EQ(2u, shown.size()) << r.out;
    EXPECT_EQ(du_of(fx, "m"), shown.at("m"));
    EXPECT_EQ(du_of(fx, "m/mnt"), shown.at("m/mnt"));
    struct stat own;
    ASSERT_EQ(0, stat(fx.path("m").c_str(), &own));
    // The two files on the tmpfs have 3000 + 7000 = 10000 bytes. Adding the size of m itself gives
    // a bound that the total passes only if the mounted files are included; m/own with its 100
    // bytes makes it strictly greater.
    EXPECT_GT(std::stoull(shown.at("m")), 10000u + static_cast<unsigned long long>(own.st_size));
}

}  // namespace
}  // namespace vek::e2e
