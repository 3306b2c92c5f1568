// Options, their interplay, the environment variables read around them, and
// the diagnostics for bad keywords, numbers and options.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "option_table.h"

namespace vek::e2e {
namespace {

// The name picks one of the programs whose defaults the Personality tests compare; most tests use
// the default. The std::move hands the Command over without a copy.
Command in(const Fixture &fx, const char *name = "vek") {
    return std::move(Command(program(name)).cwd(fx.root()));
}

// The word struct is needed because stat is also the name of a function. A symbolic link is
// examined itself, not its target. If the call fails, the test is marked as failed and a zeroed
// status comes back, so callers need no check of their own.
struct stat status_of(const Fixture &fx, const std::string &rel) {
    struct stat st {};
    EXPECT_EQ(0, lstat(fx.path(rel).c_str(), &st)) << rel;
    return st;
}

// The owner and group columns of REL in the long format, as the user and
// group databases name them.
std::string owner_and_group(const Fixture &fx, const std::string &rel) {
    const struct stat st = status_of(fx, rel);
    // An ID without an entry in the database gives a null pointer, and the number is then used as
    // text. The names are copied into strings at once, because the library may reuse the storage
    // behind these pointers in later calls.
    const passwd *pw = getpwuid(st.st_uid);
    std::string owner = pw ? pw->pw_name : std::to_string(st.st_uid);
    const group *gr = getgrgid(st.st_gid);
    std::string grp = gr ? gr->gr_name : std::to_string(st.st_gid);
    // The closing space lets the result go straight between the link count and the size. A test
    // below also relies on the form "OWNER GROUP " when it splits the text at its first space.
    return owner + " " + grp + " ";
}

const timespec old_stamp = utc(2020, 1, 1);

// Four empty files a to d dated 2020-01-01.
void four_files(Fixture &fx) {
    // The date is fixed and old, so the long format shows "Jan  1  2020" whenever the test runs.
    for (const char *name : {"a", "b", "c", "d"})
        fx.file(name).times(name, old_stamp);
}

// Four names whose comma layout tells the line width exactly: 79 gives four
// lines, 80 three, 81 two (a line keeps an entry while the entry and its
// ", " stay strictly below the width).
const std::string w1 = "a" + std::string(39, 'x'), w2 = "b" + std::string(36, 'x'),
                  w3 = "c" + std::string(39, 'x'), w4 = "d" + std::string(37, 'x');
// The names are 40, 37, 40 and 38 characters long. The first two with ", " between them take 40 +
// 2 + 37 = 79 columns, which is not below 79, so at this width each name has its own line. They
// share a line from width 80 on. The last two take 40 + 2 + 38 = 80 columns and need width 81. A
// width that is off by one thus changes the number of lines.
const std::string width_79 = w1 + ",\n" + w2 + ",\n" + w3 + ",\n" + w4 + "\n";
const std::string width_80 = w1 + ", " + w2 + ",\n" + w3 + ",\n" + w4 + "\n";
const std::string width_81 = w1 + ", " + w2 + ",\n" + w3 + ", " + w4 + "\n";

void width_probe(Fixture &fx) {
    for (const std::string &name : {w1, w2, w3, w4})
        fx.file(name);
}

// Names whose two-column layout at width 20 moves "c" from column 1 to 14:
// with tab stops every 8 columns a tab and six spaces, every 4 three tabs
// and two spaces, without tabs thirteen spaces.
const std::string tabs_8 = "a\t      c\nbbbbbbbbbbbb  d\n";
// The first column is the 12 characters of the long name plus a gap of two. From column 1, three
// tabs lead to columns 4, 8 and 12; a fourth would overshoot 14, so two spaces finish the gap. In
// the second row the text ends at column 12, where the next stop is 16 for either tab size, so its
// gap is always two spaces.
const std::string tabs_4 = "a\t\t\t  c\nbbbbbbbbbbbb  d\n";
const std::string no_tabs = "a             c\nbbbbbbbbbbbb  d\n";

void tab_probe(Fixture &fx) {
    fx.file("a").file("bbbbbbbbbbbb").file("c").file("d");
}

TEST(OptionFormats, EachFormatAndTheLastOneWins) {
    Fixture fx;
    four_files(fx);
    // All four files are made by the same process in the same directory, so the columns read for
    // one of them serve for all.
    const std::string og = owner_and_group(fx, "a");
    std::string long_lines;
    for (const char *name : {"a", "b", "c", "d"})
        long_lines += "-rw-r--r-- 1 " + og + "0 Jan  1  2020 " + name + "\n";
    // In the comma layout "a, b, c" takes 7 columns. Another ", " and "d" would make 10, which is
    // not below the width of 10, so d moves to the next line.
    const std::string single = "a\nb\nc\nd\n", columns = "a  c\nb  d\n", across = "a  b  c\nd\n",
                      commas = "a, b, c,\nd\n";
    // Width 10 allows three columns of three: down the columns that makes two
    // rows of two, across it makes a row of three.
    Command base = in(fx).args({"-w", "10"});
    // The last format normally wins, with one exception that the cases pin: -1 does not undo the
    // long format, whether that came from -l or from --format=long, but it does undo -C. A keyword
    // may be shortened as long as it stays unambiguous, as with "s" and "c". The names in the
    // final list are operands common to all cases.
    expect_cases(base,
                 {
                     {{}, single},
                     {{"-C"}, columns},
                     {{"-x"}, across},
                     {{"-m"}, commas},
                     {{"-l"}, long_lines},
                     {{"-C", "-1"}, single},
                     {{"--format=vertical"}, columns},
                     {{"--format=horizontal"}, across},
                     {{"--format=across"}, across},
                     {{"--format=commas"}, commas},
                     {{"--format=single-column"}, single},
                     {{"--format=long"}, long_lines},
                     {{"--format=verbose"}, long_lines},
                     {{"--format=s"}, single},
                     {{"--format", "c"}, commas},
                     {{"-l", "-1"}, long_lines},
                     {{"-1", "-l"}, long_lines},
                     {{"--format=long", "-1"}, long_lines},
                     {{"-l", "-C"}, columns},
                     {{"-l", "-x"}, across},
                     {{"-l", "-m"}, commas},
                     {{"-l", "--format=commas"}, commas},
                     {{"-o", "-C"}, columns},
                     {{"-C", "-x"}, across},
                     {{"-x", "-C"}, columns},
                     {{"-m", "-l"}, long_lines},
                 },
                 {"a", "b", "c", "d"});
}

TEST(OptionFormats, OwnerAndGroupColumnsOnlyEverTurnOff) {
    Fixture fx;
    fx.file("a").times("a", old_stamp);
    const struct stat st = status_of(fx, "a");
    const std::string og = owner_and_group(fx, "a");
    // The split leaves the space with the owner, so "root root " gives "root " twice. Either part,
    // or an empty text for neither, then fits into the line built below.
    const std::string owner = og.substr(0, og.find(' ') + 1), group = og.substr(owner.size());
    const std::string ids = std::to_string(st.st_uid) + " " + std::to_string(st.st_gid) + " ";
    auto line = [](const std::string &columns) {
        return "-rw-r--r-- 1 " + columns + "0 Jan  1  2020 a\n";
    };
    // The option -g removes the owner, while -o and -G remove the group, and a later -l brings
    // neither back. On their own, -g, -o and -n also select the long format, as their cases have
    // no -l.
    expect_cases(in(fx).arg("a"),
                 {
                     {{"-l"}, line(og)},
                     {{"-g"}, line(group)},
                     {{"-o"}, line(owner)},
                     {{"-l", "-G"}, line(owner)},
                     {{"--no-group", "-l"}, line(owner)},
                     {{"-g", "-o"}, line("")},
                     {{"-g", "-l"}, line(group)},
                     {{"-o", "-l"}, line(owner)},
                     {{"-n"}, line(ids)},
                     {{"--numeric-uid-gid", "-G"}, line(ids.substr(0, ids.find(' ') + 1))},
                 });
}

TEST(OptionFormats, DirectoryOptionListsTheOperandItself) {
    Fixture fx;
    fx.file("d/x");
    // Without -d the operand stands for its contents, with it for the directory itself. The last
    // case shows that an option name may be shortened like a keyword.
    expect_cases(in(fx), {
                             {{"d"}, "x\n"},
                             {{"-d", "d"}, "d\n"},
                             {{"--directory", "d"}, "d\n"},
                             {{"--dir", "d"}, "d\n"},
                         });
}

TEST(OptionFormats, NimbeWithoutLongFormatWritesNoRecord) {
    Fixture fx;
    fx.file("a").file("b");
    // It is the final format that counts, not whether -l was given: in the third case the later -m
    // replaces the long format, and the output again has nothing but the names.
    expect_cases(in(fx), {
                             {{"-D"}, "a\nb\n"},
                             {{"--nimbe", "-C"}, "a  b\n"},
                             {{"-D", "-l", "-m"}, "a, b\n"},
                         });
}

TEST(OptionFilters, UnsortedListingShowsEveryName) {
    Fixture fx;
    fx.file("a").file(".h");
    // The order of an unsorted listing belongs to the file system, so it cannot be written down
    // here; it is read from the directory itself at run time.
    const std::string all = lines(directory_order(fx.root(), true));
    // "-A" never weakens an earlier "-f".
    expect_cases(in(fx), {
                             {{"-f"}, all},
                             {{"-f", "-A"}, all},
                             {{"-A", "-f"}, all},
                             {{"-a", "-f"}, all},
                         });
}

TEST(OptionFilters, LaterOptionsUndoPartsOfUnsorted) {
    Fixture fx;
    // File a is the newer one, so sorting by time gives a before b, the reverse of the order in
    // which the operands are given. Only a listing that is left unsorted shows b first.
    fx.file("a").file("b").times("a", utc(2021, 1, 1)).times("b", old_stamp);
    const std::string og = owner_and_group(fx, "a");
    // What counts is the position relative to -f. It cancels an earlier -t, -l or -s, while the
    // same options given after it take effect again. The file is empty, so -s puts a block count
    // of 0 in front of it.
    expect_cases(in(fx), {
                             {{"b", "a"}, "a\nb\n"},
                             {{"-f", "b", "a"}, "b\na\n"},
                             {{"-t", "b", "a"}, "a\nb\n"},
                             {{"-t", "-f", "b", "a"}, "b\na\n"},
                             {{"-f", "-t", "b", "a"}, "a\nb\n"},
                             {{"-l", "-f", "a"}, "a\n"},
                             {{"-f", "-l", "a"}, "-rw-r--r-- 1 " + og + "0 Jan  1  2021 a\n"},
                             {{"-s", "-f", "a"}, "a\n"},
                             {{"-f", "-s", "a"}, "0 a\n"},
                         });
}

// Three files whose name, modification-time, access-time and size orders
// all differ.
TEST(OptionTimes, AccessTimeSortsUnlessLongFormat) {
    Fixture fx;
    // The contents have 3, 1 and 2 bytes, so sorting by size, largest first, gives a, c, b, an
    // order that no other key produces here.
    fx.file("a", "aaa").file("b", "b").file("c", "cc");
    // The first stamp is the access time and the second the modification time, as the expected
    // rows below show.
    fx.times("a", utc(2019, 2, 1), utc(2021, 1, 1))
        .times("b", utc(2019, 1, 1), utc(2023, 1, 1))
        .times("c", utc(2019, 3, 1), utc(2022, 1, 1));
    // The newest comes first: 2023, 2022, 2021 for the modification times, and March, February,
    // January 2019 for the access times.
    const std::string by_mtime = "b\nc\na\n", by_atime = "c\na\nb\n";
    const std::string a_used = "-rw-r--r-- 1 3 Feb  1  2019 a\n",
                      b_used = "-rw-r--r-- 1 1 Jan  1  2019 b\n",
                      c_used = "-rw-r--r-- 1 2 Mar  1  2019 c\n";
    const std::string a_mod = "-rw-r--r-- 1 3 Jan  1  2021 a\n",
                      b_mod = "-rw-r--r-- 1 1 Jan  1  2023 b\n",
                      c_mod = "-rw-r--r-- 1 2 Jan  1  2022 c\n";
    // Outside the long format -u both selects the access time and sorts by it. In the long format
    // it changes only the time shown, and the rows stay in order of name until -t or --sort=time
    // is added. Keywords can be shortened here as well, as in "ti" and "a".
    expect_cases(in(fx),
                 {
                     {{}, "a\nb\nc\n"},
                     {{"-t"}, by_mtime},
                     {{"--sort=time"}, by_mtime},
                     {{"--sort=ti"}, by_mtime},
                     {{"-u"}, by_atime},
                     {{"--time=atime"}, by_atime},
                     {{"--time=access"}, by_atime},
                     {{"--time=use"}, by_atime},
                     {{"--time=a"}, by_atime},
                     {{"-u", "-t"}, by_atime},
                     // A sort option given anywhere cancels the implicit time sort.
                     {{"-S", "-u"}, "a\nc\nb\n"},
                     {{"-u", "--sort=size"}, "a\nc\nb\n"},
                     {{"-go", "-u"}, a_used + b_used + c_used},
                     {{"-go", "-u", "-t"}, c_used + a_used + b_used},
                     {{"-go", "--time=atime", "--sort=time"}, c_used + a_used + b_used},
                     {{"-go", "-t"}, b_mod + c_mod + a_mod},
                     {{"-go"}, a_mod + b_mod + c_mod},
                 },
                 {"a", "b", "c"});
}

// A program cannot set a change time to a value of its choice, so the tests read back what the
// file system recorded.
timespec ctime_of(const Fixture &fx, const std::string &rel) {
    return status_of(fx, rel).st_ctim;
}

bool later(const timespec &x, const timespec &y) {
    // The nanoseconds decide only when the seconds are equal. Two equal stamps give false, so
    // change_status_after keeps waiting until the times really differ.
    return x.tv_sec != y.tv_sec ? x.tv_sec > y.tv_sec : x.tv_nsec > y.tv_nsec;
}

// Changes the status of REL until its change time is later than that of
// EARLIER: the file system clock may tick coarsely.
void change_status_after(const Fixture &fx, const std::string &rel, const std::string &earlier) {
    // The limit of 10000 rounds with a pause of a millisecond each allows about ten seconds before
    // giving up.
    for (int i = 0; i < 10000; i++) {
        // Setting a mode updates the change time even when the mode stays the same, so nothing
        // else about the file is altered.
        ASSERT_EQ(0, ::chmod(fx.path(rel).c_str(), 0644));
        if (later(ctime_of(fx, rel), ctime_of(fx, earlier))) return;
        usleep(1000);
    }
    // The fatal assertions leave just this function, not the test that called it; they also
    // require that it returns void.
    FAIL() << "the change time of " << rel << " does not move";
}

TEST(OptionTimes, ChangeTimeSortsUnlessLongFormat) {
    Fixture fx;
    fx.file("a").file("b").file("c");
    // By modification time the order is a, c, b, which differs from the order by change time, so a
    // listing shows which of the two was used. Setting these times changes the status too, so it
    // has to come before the steps that follow.
    fx.times("a", utc(2022, 1, 1)).times("b", old_stamp).times("c", utc(2021, 1, 1));
    // Status changed in the order a, c, b.
    ASSERT_EQ(0, ::chmod(fx.path("a").c_str(), 0644));
    // Each call waits until its file is later than the previous one, first c after a and then b
    // after c. That gives b, c, a with the newest first. Swapping the two calls, or touching a
    // file after them, would break this order.
    change_status_after(fx, "c", "a");
    change_status_after(fx, "b", "c");
    // The change time is a moment during the test run, so the expected text cannot be fixed. The
    // style +%Y limits it to the year, taken from the file's own status and not from the clock,
    // which keeps it right when the run crosses into a new year. The field tm_year counts from
    // 1900.
    auto year_line = [&](const std::string &rel) {
        const time_t when = ctime_of(fx, rel).tv_sec;
        tm broken{};
        gmtime_r(&when, &broken);
        return "-rw-r--r-- 1 0 " + std::to_string(broken.tm_year + 1900) + " " + rel + "\n";
    };
    const std::string by_ctime = "b\nc\na\n";
    // As with -u, the change time sorts outside the long format and is merely shown within it
    // until -t is added. In the case with -X the sort by extension takes over, and as no name has
    // an extension, the names decide.
    expect_cases(
        in(fx),
        {
            {{"-t"}, "a\nc\nb\n"},
            {{"-c"}, by_ctime},
            {{"--time=ctime"}, by_ctime},
            {{"--time=status"}, by_ctime},
            {{"-c", "-X"}, "a\nb\nc\n"},
            {{"-go", "--time-style=+%Y", "-c"}, year_line("a") + year_line("b") + year_line("c")},
            {{"-go", "--time-style=+%Y", "-c", "-t"},
             year_line("b") + year_line("c") + year_line("a")},
            {{"-go", "--time-style=+%Y", "-t"},
             "-rw-r--r-- 1 0 2022 a\n-rw-r--r-- 1 0 2021 c\n-rw-r--r-- 1 0 2020 b\n"},
        },
        {"a", "b", "c"});
}

// Block counts round up to the unit; the size column is in bytes unless the
// block-size option or the environment scales it as well.
TEST(OptionSizes, KibibytesBlockSizeAndEnvironment) {
    Fixture fx;
    fx.file("f", off_t{5000}).times("f", old_stamp);
    // How many blocks a file of 5000 bytes takes depends on the file system, so the expected
    // counts are computed from its status. The field st_blocks is in units of 512 bytes.
    const unsigned long long blocks = status_of(fx, "f").st_blocks, bytes = blocks * 512;
    // Adding the unit less one before dividing rounds up. If the file takes 8192 bytes, the four
    // counts are 16, 8, 9 and 8192.
    const std::string in_512 = std::to_string(blocks),
                      in_1024 = std::to_string((bytes + 1023) / 1024),
                      in_1000 = std::to_string((bytes + 999) / 1000),
                      in_bytes = std::to_string(bytes);
    auto line = [](const std::string &blocks_text, const std::string &size) {
        return blocks_text + " -rw-r--r-- 1 " + size + " Jan  1  2020 f\n";
    };
    // The operand follows each case's options: with POSIXLY_CORRECT set the
    // parser stops at the first operand.
    const Env posix = {{"POSIXLY_CORRECT", "1"}};
    // Sizes are rounded up as well: 5000 bytes are 10 units of 512 and exactly 5 of 1000. With
    // POSIXLY_CORRECT the blocks are counted in units of 512 by default, and -k returns them to
    // 1024. The option -k concerns the block counts alone, so together with VEK_BLOCK_SIZE=1000
    // the blocks are in units of 1024 while the size still reads 5.
    expect_cases(
        in(fx).arg("-sgo"),
        {
            {{}, line(in_1024, "5000")},
            {{}, line(in_512, "5000"), "", 0, posix},
            {{"-k"}, line(in_1024, "5000"), "", 0, posix},
            {{"--kibibytes"}, line(in_1024, "5000"), "", 0, posix},
            // "-k" gives way to a block size anywhere on the command line.
            {{"-k", "--block-size=512"}, line(in_512, "10"), "", 0, posix},
            {{"--block-size=512", "-k"}, line(in_512, "10"), "", 0, posix},
            {{"--block-size=1000", "-k"}, line(in_1000, "5")},
            {{"--block-size=1"}, line(in_bytes, "5000")},
            {{}, line(in_1000, "5"), "", 0, {{"VEK_BLOCK_SIZE", "1000"}}},
            {{"-k"}, line(in_1024, "5"), "", 0, {{"VEK_BLOCK_SIZE", "1000"}}},
            {{"--block-size=1"}, line(in_bytes, "5000"), "", 0, {{"VEK_BLOCK_SIZE", "1000"}}},
            {{}, line(in_1000, "5"), "", 0, {{"BLOCK_SIZE", "1000"}}},
            // BLOCKSIZE scales the block counts only.
            {{}, line(in_1000, "5000"), "", 0, {{"BLOCKSIZE", "1000"}}},
        },
        {"f"});
    // The same defaults hold outside the long format, where the count stands directly before the
    // name.
    expect_cases(in(fx).arg("-s"),
                 {
                     {{}, in_1024 + " f\n"},
                     {{}, in_512 + " f\n", "", 0, posix},
                     {{"-k"}, in_1024 + " f\n", "", 0, posix},
                 },
                 {"f"});
}

TEST(OptionSizes, BadBlockSizeEndsTheRun) {
    Fixture fx;
    fx.file("f");
    // Three kinds of error are told apart: a number followed by an unknown suffix, a number too
    // large for 64 bits, and a text that is no positive number at all. Each ends the run with
    // status 2 before anything is listed, although the operand f exists.
    expect_cases(
        in(fx).arg("f"),
        {
            {{"--block-size=1X"}, "", "vek: invalid suffix in --block-size argument '1X'\n", 2},
            {{"--block-size=99999999999999999999"},
             "",
             "vek: --block-size argument '99999999999999999999' too large\n",
             2},
            {{"--block-size=X"}, "", "vek: invalid --block-size argument 'X'\n", 2},
            {{"--block-size=0"}, "", "vek: invalid --block-size argument '0'\n", 2},
            {{"--block-size=-1"}, "", "vek: invalid --block-size argument '-1'\n", 2},
            // An abbreviated option is reported under its full name.
            {{"--block=2x"}, "", "vek: invalid suffix in --block-size argument '2x'\n", 2},
        });
}

TEST(OptionWidths, LineWidthArgument) {
    Fixture fx;
    width_probe(fx);
    // The number is read as in C: 0x50 and 0120 are both 80, and 0x51 is 81. Text after the number
    // is ignored, so 80abc counts as 80. When the option is repeated, the last one holds.
    expect_cases(in(fx).arg("-m"), {
                                       {{}, width_80},
                                       {{"-w", "80"}, width_80},
                                       {{"-w", "79"}, width_79},
                                       {{"-w", "81"}, width_81},
                                       {{"-w", "0x50"}, width_80},
                                       {{"-w", "0120"}, width_80},
                                       {{"-w", "80abc"}, width_80},
                                       {{"--width=0x51"}, width_81},
                                       {{"-w79", "-w81"}, width_81},
                                   });
    const std::string huge = "99999999999999999999999";
    // A width has to be a positive number that fits its type. Unlike a bad COLUMNS variable, which
    // is reported and ignored, a bad argument ends the run with status 2 and no listing.
    expect_cases(in(fx).arg("-m"),
                 {
                     {{"-w", "0"}, "", "vek: invalid line width: 0\n", 2},
                     {{"-w", "-5"}, "", "vek: invalid line width: -5\n", 2},
                     {{"-w", "abc"}, "", "vek: invalid line width: abc\n", 2},
                     {{"-w", ""}, "", "vek: invalid line width: \n", 2},
                     {{"--width=" + huge}, "", "vek: invalid line width: " + huge + "\n", 2},
                 });
}

TEST(OptionWidths, TabSizeArgumentAndColour) {
    Fixture fx;
    tab_probe(fx);
    // A tab size of 0 turns tabs off and is valid, while a line width of 0 is not. The output goes
    // to no terminal here, so "auto", and "t" as a short form of its synonym "tty", leave colour
    // off and the tabs in place. With colour on, neither an earlier -T nor the TABSIZE variable
    // keeps the tabs.
    expect_cases(in(fx).args({"-C", "-w", "20"}),
                 {
                     {{}, tabs_8},
                     {{"-T", "0"}, no_tabs},
                     {{"-T", "4"}, tabs_4},
                     {{"--tabsize=0x4"}, tabs_4},
                     {{"-T", "-1"}, "", "vek: invalid tab size: -1\n", 2},
                     {{"-T", "x"}, "", "vek: invalid tab size: x\n", 2},
                     {{"--tabsize="}, "", "vek: invalid tab size: \n", 2},
                     // Colour that is turned on aligns with spaces only; a later -T
                     // brings tabs back.
                     {{"--color=always"}, no_tabs},
                     {{"--color"}, no_tabs},
                     {{"--color=al"}, no_tabs},
                     {{"--color=force"}, no_tabs},
                     {{"--color=always", "-T", "8"}, tabs_8},
                     {{"-T", "4", "--color=always"}, no_tabs},
                     {{"--color=always"}, no_tabs, "", 0, {{"TABSIZE", "4"}}},
                     {{"--color=auto"}, tabs_8},
                     {{"--color=t"}, tabs_8},
                     {{"--color=never"}, tabs_8},
                     {{"--color=n"}, tabs_8},
                 });
}

TEST(OptionEnvironment, ColumnsVariable) {
    Fixture fx;
    width_probe(fx);
    const std::string warning = "vek: ignoring invalid width in environment variable COLUMNS: ";
    auto columns = [](const std::string &value) { return Env{{"COLUMNS", value}}; };
    // A bad value costs a warning but not the run: the width falls back to 80 and the status stays
    // 0. An empty value counts as not set and gives no warning. Hexadecimal 0x51 and octal 0121
    // are both 81. The last case shows that the variable is examined, and complained about, even
    // when -w decides the width.
    expect_cases(in(fx).arg("-m"), {
                                       {{}, width_81, "", 0, columns("81")},
                                       {{}, width_79, "", 0, columns("79")},
                                       {{}, width_81, "", 0, columns("0x51")},
                                       {{}, width_81, "", 0, columns("0121")},
                                       // What follows the number is not examined.
                                       {{}, width_81, "", 0, columns("81x")},
                                       {{}, width_81, "", 0, columns(" 81 ")},
                                       {{}, width_80, "", 0, columns("")},
                                       {{}, width_80, warning + "0\n", 0, columns("0")},
                                       {{}, width_80, warning + "wide\n", 0, columns("wide")},
                                       {{}, width_80, warning + "-81\n", 0, columns("-81")},
                                       {{},
                                        width_80,
                                        warning + "99999999999999999999999\n",
                                        0,
                                        columns("99999999999999999999999")},
                                       {{"-w", "79"}, width_79, "", 0, columns("81")},
                                       {{"-w", "81"}, width_81, warning + "0\n", 0, columns("0")},
                                   });
}

TEST(OptionEnvironment, TerminalWidthWinsOverColumns) {
    Fixture fx;
    width_probe(fx);
    // The widths 79, 80 and 81 each give a different layout, so the output tells where the width
    // came from: the terminal, the variable or the default. The first two runs swap the values,
    // which rules out that simply the larger or the smaller one wins.
    expect_case(in(fx).arg("-m").terminal(24, 81), {{}, width_81, "", 0, {{"COLUMNS", "79"}}});
    expect_case(in(fx).arg("-m").terminal(24, 79), {{}, width_79, "", 0, {{"COLUMNS", "81"}}});
    // The terminal supplies the width, yet a bad COLUMNS is still reported.
    expect_case(in(fx).arg("-m").terminal(24, 79),
                {{},
                 width_79,
                 "vek: ignoring invalid width in environment variable COLUMNS: x\n",
                 0,
                 {{"COLUMNS", "x"}}});
    // An explicit -w beats both the terminal and the variable; all three name different widths
    // here.
    expect_case(in(fx).args({"-m", "-w", "80"}).terminal(24, 81),
                {{}, width_80, "", 0, {{"COLUMNS", "79"}}});
}

TEST(OptionEnvironment, TabsizeVariable) {
    Fixture fx;
    tab_probe(fx);
    const std::string warning = "vek: ignoring invalid tab size in environment variable TABSIZE: ";
    auto tabsize = [](const std::string &value) { return Env{{"TABSIZE", value}}; };
    // The number is read as with -T, up to the first character that does not belong to it, so 4e3
    // means 4. A size of 0 is valid and turns tabs off. Unlike COLUMNS, an empty TABSIZE is
    // reported, and as with any bad value the default of 8 then applies.
    expect_cases(in(fx).args({"-C", "-w", "20"}),
                 {
                     {{}, tabs_4, "", 0, tabsize("4")},
                     {{}, tabs_4, "", 0, tabsize("0x4")},
                     {{}, tabs_4, "", 0, tabsize("4e3")},
                     {{}, no_tabs, "", 0, tabsize("0")},
                     {{}, tabs_8, warning + "\n", 0, tabsize("")},
                     {{}, tabs_8, warning + "x\n", 0, tabsize("x")},
                     {{}, tabs_8, warning + "-4\n", 0, tabsize("-4")},
                     {{"-T", "0"}, no_tabs, "", 0, tabsize("4")},
                 });
}

// VEK_THREADS says how many threads may share the status calls and sorts
// and read directories ahead under -R; the listing is the same whatever it
// says. It takes plain decimal digits, 1 to 1024, and nothing else: any other
// value is reported and ignored. (An empty value counts as unset.)
TEST(OptionEnvironment, ThreadsVariable) {
    Fixture fx;
    // The directories are nested and the files are created out of order, so the run has both
    // sorting and recursion to do.
    fx.file("b").file("a").file("d/e/f").file("d/g");
    const std::string warning = "vek: ignoring invalid value of environment variable VEK_THREADS: ";
    const std::string listed = ".:\na\nb\nd\n\n./d:\ne\ng\n\n./d/e:\nf\n";
    // Each value with whether it is accepted. The valid ones include leading zeros, even a row of
    // them longer than any number in range, so the value counts and not the length of the text. On
    // either side of the limits stand 0 and 1, and 1024 and 1025. Signs, blanks, hexadecimal and
    // trailing text are refused, although COLUMNS and TABSIZE allow some of these.
    struct Threads {
        std::string value;
        bool valid;
    } const values[] = {
        {"1", true},
        {"4", true},
        {"010", true},
        {"16", true},
        {"", true},
        {"0", false},
        {"x", false},
        {"-2", false},
        {"-1", false},
        {"+4", false},
        {"1e3", false},
        {"1x", false},
        {"4 ", false},
        {" 4", false},
        {"0x8", false},
        {"0x10", false},
        {"1024", true},
        {"1025", false},
        {"99999999999999999999", false},
        {"00000000000000000000000000004", true},
    };
    std::vector<Case> cases;
    // Every case expects the same listing and status 0. Only the diagnostics differ: nothing for a
    // valid value, or the warning with the value exactly as it was given.
    for (const auto &[value, valid] : values)
        cases.push_back(
            {{}, listed, valid ? "" : warning + value + "\n", 0, {{"VEK_THREADS", value}}});
    expect_cases(in(fx).args({"-1R", "."}), cases);
}

TEST(OptionEnvironment, QuotingStyleVariable) {
    Fixture fx;
    fx.file("c d");
    const std::string warning =
        "vek: ignoring invalid value of environment variable QUOTING_STYLE: ";
    auto style = [](const std::string &value) { return Env{{"QUOTING_STYLE", value}}; };
    // The blank in the name makes the styles differ visibly. An unambiguous short form such as
    // "shell-a" is accepted, and -N or --quoting-style overrides the variable without any message.
    // A bad value leaves the program's default style in force, as the next check also shows for a
    // program whose default is another one.
    expect_cases(in(fx), {
                             {{}, "c d\n"},
                             {{}, "'c d'\n", "", 0, style("shell")},
                             {{}, "'c d'\n", "", 0, style("shell-a")},
                             {{}, "\"c d\"\n", "", 0, style("c")},
                             {{}, "c\\ d\n", "", 0, style("escape")},
                             {{}, "c d\n", warning + "bogus\n", 0, style("bogus")},
                             // The empty word is ambiguous.
                             {{}, "c d\n", warning + "\n", 0, style("")},
                             {{"-N"}, "c d\n", "", 0, style("c")},
                             {{"--quoting-style=shell"}, "'c d'\n", "", 0, style("c")},
                         });
    // The value in a warning is quoted in the default style as it stands.
    expect_case(in(fx, "vekcol"),
                {{},
                 "c\\ d\n",
                 "vekcol: ignoring invalid value of environment variable QUOTING_STYLE: bo\\tgus\n",
                 0,
                 style("bo\tgus")});
    expect_case(in(fx, "vekcol"), {{}, "c d\n", "", 0, style("literal")});
    // The quoting style applies to warnings as well: the bad COLUMNS value appears in quotes
    // because QUOTING_STYLE asks for them. So it has to be known before the width is reported.
    expect_case(in(fx), {{"-1"},
                         "'c d'\n",
                         "vek: ignoring invalid width in environment variable COLUMNS: 'wide'\n",
                         0,
                         {{"QUOTING_STYLE", "shell-always"}, {"COLUMNS", "wide"}}});
}

TEST(OptionTimeStyle, StylesAndTheirSources) {
    Fixture fx;
    // The nanoseconds are set so that full-iso has nine distinct digits to show; the other styles
    // leave them out.
    fx.file("a").times("a", utc(2020, 1, 1, 0, 0, 0, 123456789));
    auto line = [](const std::string &stamp) { return "-rw-r--r-- 1 0 " + stamp + " a\n"; };
    // The iso stamp of an old file ends in a space of its own, so two spaces stand before the
    // name.
    const std::string locale = line("Jan  1  2020"), long_iso = line("2020-01-01 00:00"),
                      full_iso = line("2020-01-01 00:00:00.123456789 +0000"),
                      iso = line("2020-01-01 ");
    auto env = [](const std::string &value) { return Env{{"TIME_STYLE", value}}; };
    // Between --full-time and --time-style the later one wins, and either beats the variable. A
    // style may be shortened, as "full" shows. The word after "posix-" is not even checked in the
    // C locale, which is why posix-bogus passes without a diagnostic.
    expect_cases(in(fx).args({"-go", "a"}),
                 {
                     {{}, locale},
                     {{"--time-style=long-iso"}, long_iso},
                     {{"--time-style=full-iso"}, full_iso},
                     {{"--time-style=full"}, full_iso},
                     {{"--time-style=iso"}, iso},
                     {{"--time-style=locale"}, locale},
                     {{"--time-style=+%Y/%m"}, line("2020/01")},
                     {{"--full-time"}, full_iso},
                     {{"--full-time", "--time-style=long-iso"}, long_iso},
                     {{"--time-style=long-iso", "--full-time"}, full_iso},
                     {{}, long_iso, "", 0, env("long-iso")},
                     {{"--time-style=iso"}, iso, "", 0, env("long-iso")},
                     // In the C locale a posix- style keeps the default formats.
                     {{"--time-style=posix-iso"}, locale},
                     {{}, locale, "", 0, env("posix-long-iso")},
                     {{}, locale, "", 0, env("posix-bogus")},
                 });
    // "--full-time" alone selects the long format.
    expect_case(in(fx).arg("a"), {{"--full-time", "-g", "-G"}, full_iso});
    // Outside the long format the time style is never looked at.
    expect_cases(in(fx).arg("a"), {
                                      {{}, "a\n", "", 0, env("bogus")},
                                      {{}, "a\n", "", 0, env("+%Y\n%m\n%d")},
                                      {{"-C"}, "a\n", "", 0, env("lo")},
                                  });
}

TEST(OptionTimeStyle, PosixPrefixOutsideTheCLocale) {
    Fixture fx;
    fx.file("a").times("a", old_stamp);
    auto line = [](const std::string &stamp) { return "-rw-r--r-- 1 0 " + stamp + " a\n"; };
    // In a locale other than C the prefix is dropped and the rest names the style. The second case
    // shows that a repeated prefix is dropped as well.
    expect_cases(in(fx).args({"-go", "a"}).locale("en_US.UTF-8"),
                 {
                     {{"--time-style=posix-iso"}, line("2020-01-01 ")},
                     {{"--time-style=posix-posix-long-iso"}, line("2020-01-01 00:00")},
                     {{}, line("2020-01-01 00:00"), "", 0, {{"TIME_STYLE", "posix-long-iso"}}},
                     {{"--time-style=posix-locale"}, line("Jan  1  2020")},
                 });
}

TEST(OptionTimeStyle, FormatWithOldAndRecentParts) {
    Fixture fx;
    // An hour back is recent enough for the part of the format meant for recent files. The other
    // file, from 2020, gets the part for old ones.
    const time_t recent = time(nullptr) - 3600;
    fx.file("new").file("old").times("new", stamp(recent)).times("old", old_stamp);
    tm broken{};
    gmtime_r(&recent, &broken);
    char hhmm[8];
    // The expected time is made from the same moment the file was dated with, in UTC. The result,
    // such as 14:05, needs six bytes with its terminator.
    strftime(hhmm, sizeof hhmm, "%H:%M", &broken);
    // The newline in the format separates the part for old files, before it, from the part for
    // recent ones, after it. So old shows %Y and new shows %H:%M. The two stamps differ in length
    // and are not padded to a common width here.
    expect_case(in(fx).args({"-go", "--time-style=+%Y\n%H:%M", "new", "old"}),
                {{}, std::string("-rw-r--r-- 1 0 ") + hhmm + " new\n-rw-r--r-- 1 0 2020 old\n"});
    // The variable takes the same two-part format as the option.
    expect_case(in(fx).args({"-go", "new", "old"}),
                {{},
                 std::string("-rw-r--r-- 1 0 ") + hhmm + " new\n-rw-r--r-- 1 0 2020 old\n",
                 "",
                 0,
                 {{"TIME_STYLE", "+%Y\n%H:%M"}}});
}

TEST(OptionTimeStyle, BadStylesEndTheRun) {
    Fixture fx;
    fx.file("a");
    const std::string valid = text(R"(
Valid arguments are:
  - [posix-]full-iso
  - [posix-]long-iso
  - [posix-]iso
  - [posix-]locale
  - [posix-]relative
  - +FORMAT (e.g., +%H:%M) for a 'tymo'-style format
Try 'vek --help' for more information.
)");
    // The short form "lo" fits both long-iso and locale, so it is ambiguous, while "bogus" fits
    // nothing. A format may hold one newline at most: a second one is an error even when nothing
    // follows it. The message gives the format without its plus sign and with newlines written as
    // \n. The same words and formats fail alike when they come from TIME_STYLE.
    expect_cases(
        in(fx).args({"-l", "a"}),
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
            {{"--time-style=+%Y\n%H:%M\nX"},
             "",
             "vek: invalid time style format '%Y\\n%H:%M\\nX'\n",
             2},
            {{}, "", "vek: invalid time style format '%Y\\n\\n'\n", 2, {{"TIME_STYLE", "+%Y\n\n"}}},
        });
}

TEST(OptionKeywords, BadWordsListTheValidOnes) {
    Fixture fx;
    fx.file("a");
    const std::string hint = "Try 'vek --help' for more information.\n";
    // Words that share a line are synonyms. The hint is appended because it closes every one of
    // these messages.
    const std::string colors = text(R"(
Valid arguments are:
  - 'always', 'yes', 'force'
  - 'never', 'no', 'none'
  - 'auto', 'tty', 'if-tty'
)") + hint;
    // A short form is ambiguous when it fits words of different meaning: "a" fits always and auto,
    // "v" fits verbose and vertical, "sh" fits shell and shell-always. An empty word fits them
    // all. These errors end with status 1, whereas a bad time style or an unknown option gives 2.
    // In the last case the unknown option is not mentioned, since the run has ended before it is
    // reached.
    expect_cases(in(fx).arg("a"),
                 {
                     {{"--color=a"}, "", "vek: ambiguous argument 'a' for '--color'\n" + colors, 1},
                     {{"--color="}, "", "vek: ambiguous argument '' for '--color'\n" + colors, 1},
                     {{"--color=sometimes"},
                      "",
                      "vek: invalid argument 'sometimes' for '--color'\n" + colors,
                      1},
                     {{"--format=v"},
                      "",
                      "vek: ambiguous argument 'v' for '--format'\n" + text(R"(
Valid arguments are:
  - 'verbose', 'long'
  - 'commas'
  - 'horizontal', 'across'
  - 'vertical'
  - 'single-column'
)") + hint,
                      1},
                     // There is no word for sorting by name.
                     {{"--sort=name"},
                      "",
                      "vek: invalid argument 'name' for '--sort'\n" + text(R"(
Valid arguments are:
  - 'none'
  - 'time'
  - 'size'
  - 'extension'
  - 'version'
)") + hint,
                      1},
                     {{"--time=mtime"},
                      "",
                      "vek: invalid argument 'mtime' for '--time'\n" + text(R"(
Valid arguments are:
  - 'atime', 'access', 'use'
  - 'ctime', 'status'
)") + hint,
                      1},
                     {{"--indicator-style=dir"},
                      "",
                      "vek: invalid argument 'dir' for '--indicator-style'\n" + text(R"(
Valid arguments are:
  - 'none'
  - 'slash'
  - 'file-type'
  - 'classify'
)") + hint,
                      1},
                     {{"--quoting-style=sh"},
                      "",
                      "vek: ambiguous argument 'sh' for '--quoting-style'\n" + text(R"(
Valid arguments are:
  - 'literal'
  - 'shell'
  - 'shell-always'
  - 'c'
  - 'c-maybe'
  - 'escape'
  - 'locale'
  - 'clocale'
)") + hint,
                      1},
                     // Options are handled in order: the first bad one ends the run.
                     {{"--sort=x", "--bogus"},
                      "",
                      "vek: invalid argument 'x' for '--sort'\n" + text(R"(
Valid arguments are:
  - 'none'
  - 'time'
  - 'size'
  - 'extension'
  - 'version'
)") + hint,
                      1},
                 });
}

TEST(OptionErrors, UnknownOptionsAndMissingArguments) {
    Fixture fx;
    const std::string hint = "Try 'vek --help' for more information.\n";
    // Short options are quoted as a bare letter, long ones with their dashes. These errors give
    // status 2 and end with the hint, and the fixture needs no files since nothing gets listed.
    // The last case is the counterpart to the one in the keyword test: with the unknown option
    // first, it is the one reported.
    expect_cases(
        in(fx), {
                    {{"-y"}, "", "vek: invalid option -- 'y'\n" + hint, 2},
                    {{"--bogus"}, "", "vek: unrecognized option '--bogus'\n" + hint, 2},
                    {{"-w"}, "", "vek: option requires an argument -- 'w'\n" + hint, 2},
                    {{"-T"}, "", "vek: option requires an argument -- 'T'\n" + hint, 2},
                    {{"--width"}, "", "vek: option '--width' requires an argument\n" + hint, 2},
                    {{"--sort"}, "", "vek: option '--sort' requires an argument\n" + hint, 2},
                    {{"--all=x"}, "", "vek: option '--all' doesn't allow an argument\n" + hint, 2},
                    {{"--bogus", "--sort=x"}, "", "vek: unrecognized option '--bogus'\n" + hint, 2},
                });
    // The hint names the program as it was invoked.
    expect_case(in(fx).argv0("/usr/local/bin/vek"),
                {{"-y"},
                 "",
                 "/usr/local/bin/vek: invalid option -- 'y'\n"
                 "Try '/usr/local/bin/vek --help' for more information.\n",
                 2});
}

TEST(OptionParsing, OperandsAbbreviationsAndDoubleDash) {
    Fixture fx;
    fx.file("a").file("b");
    // In --fo=comm both the option and its word are shortened. After "--" the text -m is an
    // operand, so it is looked up as a file. As --color takes its word only after "=", "never" is
    // an operand too: it is reported missing with status 2, and a is still listed.
    expect_cases(in(fx),
                 {
                     // Options may follow operands.
                     {{"a", "b", "-m"}, "a, b\n"},
                     {{"--fo=comm", "a", "b"}, "a, b\n"},
                     {{"--", "-m"}, "", "vek: cannot access -m: No such file or directory\n", 2},
                     // The colour word is taken only in the attached form.
                     {{"--color", "never", "a"},
                      "a\n",
                      "vek: cannot access never: No such file or directory\n",
                      2},
                 });
}

// The three programs differ in their default format and quoting style only.
TEST(Personality, DefaultFormatAndQuoting) {
    Fixture fx;
    for (const char *name : {"a", "b", "c d"})
        fx.file(name).times(name, old_stamp);
    const std::string og = owner_and_group(fx, "a");
    // These programs escape the blank in the last name with a backslash, which makes the default
    // quoting visible in the same listing as the default format.
    const std::string long_lines = "-rw-r--r-- 1 " + og + "0 Jan  1  2020 a\n" + "-rw-r--r-- 1 " +
                                   og + "0 Jan  1  2020 b\n" + "-rw-r--r-- 1 " + og +
                                   "0 Jan  1  2020 c\\ d\n";
    // By default this program writes one name per line and leaves names as they are when the
    // output is no terminal.
    expect_cases(in(fx, "vek"), {
                                    {{}, "a\nb\nc d\n"},
                                    {{"-C"}, "a  b  c d\n"},
                                });
    // This program writes columns and escapes names. Options change one without the other: -1
    // keeps the escapes, -N keeps the columns.
    expect_cases(in(fx, "vekcol"), {
                                       {{}, "a  b  c\\ d\n"},
                                       {{"-1"}, "a\nb\nc\\ d\n"},
                                       {{"-N"}, "a  b  c d\n"},
                                   });
    // The long format is the default of this program, and as elsewhere -1 does not undo it, while
    // -C does. The files are named one by one because listing the directory would add a "total"
    // line.
    expect_cases(in(fx, "veklong"), {
                                        {{"a", "b", "c d"}, long_lines},
                                        {{"-1", "a", "b", "c d"}, long_lines},
                                        {{"-C", "a", "b", "c d"}, "a  b  c\\ d\n"},
                                    });
    // On a terminal the default format of this program becomes columns, without any option.
    expect_case(in(fx, "vek").terminal(24, 80), {{}, "a  b  c d\n"});
}

TEST(Personality, ControlCharactersOnATerminal) {
    Fixture fx;
    // A hexadecimal escape takes in all hexadecimal digits that follow it; y is none, so the name
    // is x, the byte 1 and y.
    fx.file("x\x01y");
    // The five runs separate the influences. Away from a terminal the byte goes out raw unless -q
    // asks for a question mark. On a terminal the question mark is the default, and
    // --show-control-chars restores the byte. A program that escapes names needs no question mark
    // and writes the byte as \001.
    expect_case(in(fx), {{}, "x\x01y\n"});
    expect_case(in(fx), {{"-q"}, "x?y\n"});
    expect_case(in(fx).terminal(24, 80), {{}, "x?y\n"});
    expect_case(in(fx).terminal(24, 80), {{"--show-control-chars"}, "x\x01y\n"});
    expect_case(in(fx, "vekcol").terminal(24, 80), {{}, "x\\001y\n"});
}

// Every row of the option table, by each of its names, is accepted with an
// argument its kind allows and rejected as its kind says otherwise.  Driven
// by the rows: a new row is covered as soon as it is in the table, and a new
// kind of argument does not compile here until it is given its cases.
TEST(OptionRows, EveryRowAcceptsWhatItsKindAllowsAndRejectsTheRest) {
    Fixture fx;
    fx.file("a");
    const std::string hint = "Try 'vek --help' for more information.\n";
    // The command with ARGS after the operand; -l makes the time style count.
    auto with = [&fx](std::vector<std::string> args) {
        Command spec = in(fx).args({"-l", "a"});
        spec.args(args);
        return run(spec);
    };
    // Accepted means that the run succeeds and says nothing: a warning alone would fail the check.
    auto accepted = [&](std::vector<std::string> args) {
        const Result r = with(args);
        EXPECT_EQ(0, r.status) << escaped(args[0]) << " " << r;
        EXPECT_EQ("", r.err) << escaped(args[0]);
    };
    // Messages are checked only at both ends, because the list of valid words in the middle
    // differs from row to row. The size test makes sure that the two ends do not overlap in a
    // message that is too short.
    auto rejected = [&](std::vector<std::string> args, int status, const std::string &start,
                        const std::string &end) {
        const Result r = with(args);
        EXPECT_EQ(status, r.status) << escaped(args[0]) << " " << r;
        EXPECT_EQ(0u, r.err.find(start)) << escaped(args[0]) << " " << r;
        EXPECT_TRUE(r.err.size() >= start.size() + end.size() &&
                    r.err.compare(r.err.size() - end.size(), end.size(), end) == 0)
            << escaped(args[0]) << " " << r;
    };
    // Both counters serve the check at the end of the test.
    std::size_t rows = 0, words = 0;
    for (const Option &row : option_rows) {
        rows++;
        // A row may lack one of its names; that form is then an empty string and is left untested.
        const std::string long_form = row.long_name ? std::string("--") + row.long_name : "";
        const std::string short_form = row.short_name ? std::string("-") + row.short_name : "";
        std::vector<std::string> forms;  // each name as typed
        if (row.long_name) forms.push_back(long_form);
        if (row.short_name) forms.push_back(short_form);
        ASSERT_FALSE(forms.empty());
        // Every word of a keyword table, and an abbreviation of the first.
        std::vector<std::string> valid;
        // The list of words ends with a null pointer, and rows without keywords have no list at
        // all, so both are tested for.
        for (const char *const *w = row.keywords.words; w && *w; w++)
            valid.push_back(*w);
        // Dropping the last letter gives an abbreviation, so "always" becomes "alway". This relies
        // on the shortened form not fitting a second word with another meaning.
        if (!valid.empty()) valid.push_back(valid[0].substr(0, valid[0].size() - 1));
        std::vector<std::string> invalid;
        // These are the values for most kinds of argument: status 2 and a message that ends with
        // its line. The keyword kinds replace both, and the time style replaces the ending.
        int bad_status = 2;
        std::string bad_start, bad_end = "\n";
        switch (row.argument) {
            case Argument::none:
                for (const std::string &form : forms)
                    accepted({form});
                if (row.long_name)
                    rejected({long_form + "=x"}, 2,
                             "vek: option '" + long_form + "' doesn't allow an argument\n", hint);
                // There is no argument to vary, so the loops after the switch do not apply and the
                // next row follows.
                continue;
            // The start of the message depends on the word and is completed in the loop over the
            // invalid words below.
            case Argument::keyword:
            case Argument::optional_keyword:
                // An empty word abbreviates them all.
                invalid = {"no-such-word", ""};
                bad_status = 1;
                bad_start = "vek: ";
                bad_end = hint;
                break;
            case Argument::time_style:
                for (std::size_t i = 0, n = valid.size() - 1; i < n; i++)
                    valid.push_back("posix-" + valid[i]);
                valid.pop_back();  // no abbreviations of time styles
                valid.push_back("+%Y %H");
                invalid = {"no-such-word"};
                bad_start =
                    "vek: invalid argument 'no-such-word' for 'time style'\n"
                    "Valid arguments are:\n";
                bad_end = hint;
                break;
            // The text after "invalid" differs between options of this kind, such as "line width"
            // and "tab size", so only the common start is checked. The number 0 is in neither
            // list, because a tab size may be 0 and a line width may not.
            case Argument::count:
                valid = {"8", "0x10"};
                invalid = {"x", "-5"};
                bad_start = "vek: invalid ";
                break;
            // This kind is stricter than the one before: 0x10 is valid there and refused here, and
            // so is an empty argument.
            case Argument::optional_count:
                // Plain decimal digits, and not 0.
                valid = {"3", "12"};
                invalid = {"x", "0", "-5", "0x10", ""};
                bad_start = "vek: invalid ";
                break;
            case Argument::size:
                valid = {"1K", "1000"};
                invalid = {"x"};
                bad_start = "vek: invalid --block-size argument ";
                break;
            // The list of invalid words stays empty, so the loop over them does nothing for such
            // rows.
            case Argument::pattern:
                valid = {"*.o", ""};  // any text is a pattern
                break;
        }
        for (const std::string &word : valid) {
            words++;
            // The attached form works for every kind that takes an argument, whether it is
            // required or not.
            if (row.long_name) accepted({long_form + "=" + word});
            // An optional argument is recognised only when attached. As a separate word it would
            // be taken for an operand, here a file that does not exist.
            if (row.argument == Argument::optional_keyword ||
                row.argument == Argument::optional_count)
                continue;
            // A required argument may also follow as a word of its own, after the long name as
            // well as after the letter.
            for (const std::string &form : forms)
                accepted({form, word});
        }
        for (const std::string &word : invalid) {
            std::string start = bad_start;
            // The message names the option by its long form even when the letter was typed, so the
            // same start serves both checks below. The empty word is expected to be ambiguous and
            // not invalid, as it is a short form of all of them.
            if (row.argument == Argument::keyword || row.argument == Argument::optional_keyword)
                start += std::string(word.empty() ? "ambiguous" : "invalid") + " argument '" +
                         word + "' for '" + long_form + "'\nValid arguments are:\n";
            if (row.long_name) rejected({long_form + "=" + word}, bad_status, start, bad_end);
            if (row.short_name) rejected({short_form, word}, bad_status, start, bad_end);
        }
        if (row.argument == Argument::optional_keyword ||
            row.argument == Argument::optional_count) {
            // Here the bare option is complete, while for the other kinds it is an error, with one
            // wording for the long name and another for the letter.
            accepted({long_form});  // the argument may be left out
        } else {
            // The argument is required.
            if (row.long_name)
                rejected({long_form}, 2, "vek: option '" + long_form + "' requires an argument\n",
                         hint);
            if (row.short_name)
                rejected(
                    {short_form}, 2,
                    std::string("vek: option requires an argument -- '") + row.short_name + "'\n",
                    hint);
        }
    }
    // The checks above run inside loops over the table, so an empty or truncated table would let
    // the test pass without testing anything. These lower bounds prevent that.
    EXPECT_GT(rows, 50u);
    EXPECT_GT(words, 50u);
}

}  // namespace
}  // namespace vek::e2e
