// The listing formats other than the long one: columns down and across,
// commas, the leading inode, size and context columns, and the line width and
// tab size that shape them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Each name becomes an empty file in DIR (the root when empty), or a
// directory when it ends in '/'.
void make_names(Fixture &fx, const std::vector<std::string> &names, const std::string &dir = "") {
    for (const auto &n : names) {
        const std::string rel = dir.empty() ? n : dir + "/" + n;
        if (!rel.empty() && rel.back() == '/')
            fx.dir(rel.substr(0, rel.size() - 1));
        else
            fx.file(rel);
    }
}

// PROG run in DIR.
Command in(const std::string &dir, const char *prog = "vek") {
    return std::move(Command(program(prog)).cwd(dir));
}

Env columns(const char *value) {
    return {{"COLUMNS", value}};
}

std::string padded(const std::string &text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::uintmax_t inode_of(const std::string &path) {
    struct stat st;
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st.st_ino;
}

std::uintmax_t blocks_of(const std::string &path) {
    struct stat st;
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return static_cast<std::uintmax_t>(st.st_blocks);
}

// Eight names whose layouts at widths 20 to 80 are worked out below.
const std::vector<std::string> alphabet = {"alpha", "bravo",   "charlie", "delta",
                                           "echo",  "foxtrot", "golf",    "hotel"};

// Down the columns. At 40 six columns fit (7+9+9+7+3+3 = 38, two of them
// empty), so two rows of four; at 30 the four-column layout is exactly 30
// wide and three columns are used.
const std::string down_80 = "alpha  bravo  charlie  delta  echo  foxtrot  golf  hotel\n";
const std::string down_40 = "alpha  charlie\techo\t golf\nbravo  delta\tfoxtrot  hotel\n";
const std::string down_30 = "alpha\t delta\t  golf\nbravo\t echo\t  hotel\ncharlie  foxtrot\n";
const std::string down_20 = "alpha\t echo\nbravo\t foxtrot\ncharlie  golf\ndelta\t hotel\n";
// Across the rows: five columns at 40 (9+7+9+7+4 = 36), three at 30 (the
// four-column layout is again exactly 30), two at 20.
const std::string across_40 = "alpha\t bravo\tcharlie  delta\techo\nfoxtrot  golf\thotel\n";
const std::string across_30 = "alpha  bravo  charlie\ndelta  echo   foxtrot\ngolf   hotel\n";
const std::string across_20 = "alpha\t bravo\ncharlie  delta\necho\t foxtrot\ngolf\t hotel\n";
const std::string one_per_line = "alpha\nbravo\ncharlie\ndelta\necho\nfoxtrot\ngolf\nhotel\n";

TEST(ColumnsWidth, TerminalColumnsAndOptionSettleTheWidth) {
    Fixture fx;
    make_names(fx, alphabet);
    // On a pipe COLUMNS or the option decides, and only for -C and -x.
    expect_cases(in(fx.root()), {
                                    {{}, one_per_line, "", 0, columns("40")},
                                    {{"-C"}, down_30, "", 0, columns("30")},
                                    {{"-C"}, down_30, "", 0, columns("0x1e")},
                                    {{"-C", "-w", "1"}, one_per_line},
                                    {{"-x"}, across_30, "", 0, columns("30")},
                                    {{"-x", "-w", "20"}, across_20},
                                });
    // The terminal's width wins over COLUMNS, the option over both.
    expect_cases(in(fx.root()).terminal(24, 40),
                 {
                     {{}, down_40, "", 0, columns("20")},
                     {{"-C", "-w", "20"}, down_20, "", 0, columns("30")},
                     {{"-1"}, one_per_line},
                     {{"-x"}, across_40},
                 });
    expect_case(in(fx.root()).terminal(24, 20), {{}, down_20});
    expect_case(in(fx.root()).terminal(24, 80), {{"-C", "--width=31"}, down_40});
    // vekcol lays out in columns on a pipe too; a width of 0 is refused with a
    // warning and the built-in 80 stays.
    expect_cases(in(fx.root(), "vekcol"),
                 {
                     {{}, down_80},
                     {{}, down_20, "", 0, columns("20")},
                     {{}, down_80, "", 0, columns("")},
                     {{},
                      down_80,
                      "vekcol: ignoring invalid width in environment variable COLUMNS: 0\n",
                      0,
                      columns("0")},
                 });
}

TEST(ColumnsLayout, FitsStrictlyBelowTheLineWidth) {
    const std::string a39(39, 'a'), b39(39, 'b'), b38(38, 'b'), x30(30, 'x');
    Fixture fx;
    make_names(fx, {"a", "b", "c", "d"}, "four");
    make_names(fx, {a39, b39}, "too-wide");
    make_names(fx, {a39, b38}, "wide");
    make_names(fx, {"a", "b", "c"}, "three");
    make_names(fx, {"a"}, "one");
    make_names(fx, {"a", "b", x30}, "longer-than-a-line");
    make_names(fx, {"a/", "b", "c/", "d"}, "slashes");
    // Three columns fit in 10 (3+3+3), but four entries fill only two rows
    // of two: the empty third column still counted.
    expect_cases(in(fx.path("four")), {
                                          {{"-C", "-w", "10"}, "a  c\nb  d\n"},
                                          {{"-x", "-w", "10"}, "a  b  c\nd\n"},
                                      });
    // Two columns summing to exactly 80 are refused, 79 accepted.
    expect_cases(in(fx.path("too-wide")), {
                                              {{"-C"}, a39 + "\n" + b39 + "\n"},
                                              {{"-x"}, a39 + "\n" + b39 + "\n"},
                                          });
    expect_cases(in(fx.path("wide")), {
                                          {{"-C"}, a39 + "  " + b38 + "\n"},
                                          {{"-x"}, a39 + "  " + b38 + "\n"},
                                      });
    // Three columns of the minimum width 3 fill a width of 9 exactly.
    expect_cases(in(fx.path("three")), {
                                           {{"-C", "-w", "9"}, "a  c\nb\n"},
                                           {{"-x", "-w", "9"}, "a  b\nc\n"},
                                           {{"-C", "-w", "10"}, "a  b  c\n"},
                                       });
    // One entry: one column, one line.
    expect_cases(in(fx.path("one")), {
                                         {{"-C"}, "a\n"},
                                         {{"-x", "-w", "1"}, "a\n"},
                                         {{"-m"}, "a\n"},
                                     });
    // A name wider than the line: one column, the name whole.
    expect_cases(in(fx.path("longer-than-a-line")), {
                                                        {{"-C", "-w", "20"}, "a\nb\n" + x30 + "\n"},
                                                        {{"-x", "-w", "20"}, "a\nb\n" + x30 + "\n"},
                                                    });
    // Indicators count in the widths: "a/" and "c/" make the first two
    // columns 4 wide, so three columns (4+4+3 = 11) no longer fit in 10.
    expect_case(in(fx.path("slashes")), {{"-p", "-C", "-w", "10"}, "a/  c/\nb   d\n"});
}

TEST(ColumnsIndent, TabsWhereTheNextStopDoesNotPassTheColumn) {
    // Across two columns: the first row moves from the end of its first name
    // (5 or 7) to the second column (17, 16 or 15), the second row from the
    // end of the long name (15, 14 or 13).
    const std::string c15(15, 'c'), c14(14, 'c'), c13(13, 'c');
    Fixture fx;
    make_names(fx, {"aaaaa", "b", c15, "d"}, "from5-to17");
    make_names(fx, {"aaaaaaa", "b", c14, "d"}, "from7-to16");
    make_names(fx, {"aaaaaaa", "b", c13, "d"}, "from7-to15");
    auto tabsize = [](const char *value) { return Env{{"TABSIZE", value}}; };
    expect_cases(in(fx.path("from5-to17")).args({"-x", "-w", "21"}),
                 {
                     {{}, "aaaaa\t\t b\n" + c15 + "  d\n"},
                     {{"-T", "4"}, "aaaaa\t\t\t b\n" + c15 + "  d\n"},
                     {{}, "aaaaa\t\t\t b\n" + c15 + "  d\n", "", 0, tabsize("4")},
                     {{"--tabsize=8"}, "aaaaa\t\t b\n" + c15 + "  d\n", "", 0, tabsize("4")},
                     {{}, "aaaaa            b\n" + c15 + "  d\n", "", 0, tabsize("0")},
                     {{"-T", "0"}, "aaaaa            b\n" + c15 + "  d\n"},
                     // Every tab advances a single column here, so the last one is a space.
                     {{"-T", "1"}, "aaaaa\t\t\t\t\t\t\t\t\t\t\t b\n" + c15 + "\t d\n"},
                 });
    expect_cases(in(fx.path("from7-to16")).args({"-x", "-w", "20"}),
                 {
                     {{}, "aaaaaaa\t\tb\n" + c14 + "\td\n"},
                     {{"-T", "4"}, "aaaaaaa\t\t\tb\n" + c14 + "\td\n"},
                 });
    // A tab from 7 would advance one column and the stop after it passes 15.
    expect_cases(in(fx.path("from7-to15")).args({"-x", "-w", "19"}),
                 {
                     {{}, "aaaaaaa        b\n" + c13 + "  d\n"},
                     {{"-T", "4"}, "aaaaaaa\t\t   b\n" + c13 + "  d\n"},
                 });
}

TEST(ColumnsWidth, WideCharactersCountByTheirColumns) {
    // Sorted by code point: x, y, then the three-character name (six columns,
    // nine bytes), then the two-character one (four columns, six bytes).
    Fixture fx;
    make_names(fx, {"x", "y", "\u4e2d\u6587\u5b57", "\u65e5\u672c"});
    expect_cases(in(fx.root()).locale("C.UTF-8"),
                 {
                     // 3 + 3 + 8 + 4 = 18 columns fit in 20; counted in bytes they would not.
                     {{"-x", "-w", "20"}, "x  y  \u4e2d\u6587\u5b57  \u65e5\u672c\n"},
                     {{"-x", "-w", "18"}, "x     y  \u4e2d\u6587\u5b57\n\u65e5\u672c\n"},
                     {{"-C", "-w", "18"}, "x  \u4e2d\u6587\u5b57\ny  \u65e5\u672c\n"},
                     {{"-m", "-w", "19"}, "x, y, \u4e2d\u6587\u5b57, \u65e5\u672c\n"},
                     {{"-m", "-w", "18"}, "x, y, \u4e2d\u6587\u5b57,\n\u65e5\u672c\n"},
                 });
}

TEST(ColumnsCommas, ALineTakesAnEntryWhileItStaysBelowTheWidth) {
    const std::string a8(8, 'a'), b8(8, 'b'), c8(8, 'c'), x30(30, 'x');
    Fixture fx;
    make_names(fx, {a8, b8, c8}, "eights");
    make_names(fx, {"a", "b", x30}, "long");
    make_names(fx, {"a", "b"}, "two");
    expect_cases(in(fx.path("eights")),
                 {
                     {{"-m", "-w", "20"}, a8 + ", " + b8 + ",\n" + c8 + "\n"},
                     {{"-m", "-w", "19"}, a8 + ", " + b8 + ",\n" + c8 + "\n"},
                     // 8 + 2 + 8 is not below 18.
                     {{"-m", "-w", "18"}, a8 + ",\n" + b8 + ",\n" + c8 + "\n"},
                     {{"-m", "-w", "80"}, a8 + ", " + b8 + ", " + c8 + "\n"},
                 });
    expect_case(in(fx.path("long")), {{"-m", "-w", "20"}, "a, b,\n" + x30 + "\n"});
    expect_case(in(fx.path("two")), {{"-m", "-w", "1"}, "a,\nb\n"});
}

// Entries a to d as "PREFIX NAME", the prefixes right-aligned to WIDTH, in
// two rows of two: what -C or -x prints without tabs at a width of
// 2 * WIDTH + 7, where two columns fit (2 * WIDTH + 6) and three do not.
std::string two_by_two(const std::vector<std::string> &prefixes, std::size_t width, bool down) {
    const char *names[] = {"a", "b", "c", "d"};
    auto entry = [&](int i) { return padded(prefixes[i], width) + " " + names[i]; };
    return down ? entry(0) + "  " + entry(2) + "\n" + entry(1) + "  " + entry(3) + "\n"
                : entry(0) + "  " + entry(1) + "\n" + entry(2) + "  " + entry(3) + "\n";
}

TEST(ColumnsFrills, InodeNumbersPaddedInColumnsNotWithCommas) {
    Fixture fx;
    const std::vector<std::string> operands = {"a", "b", "c", "d"};
    make_names(fx, operands);
    std::vector<std::string> inodes;
    std::size_t width = 0;
    for (const auto &n : operands) {
        inodes.push_back(std::to_string(inode_of(fx.path(n))));
        width = std::max(width, inodes.back().size());
    }
    const std::string line = std::to_string(2 * width + 7);
    std::string one_each;
    for (int i = 0; i < 4; i++)
        one_each += padded(inodes[i], width) + " " + operands[i] + "\n";
    expect_cases(
        in(fx.root()),
        {
            {{"-i", "-C", "-T0", "-w", line}, two_by_two(inodes, width, true)},
            {{"-i", "-x", "-T0", "-w", line}, two_by_two(inodes, width, false)},
            {{"-i", "-1"}, one_each},
            {{"-i", "-m", "-w", "200"},
             inodes[0] + " a, " + inodes[1] + " b, " + inodes[2] + " c, " + inodes[3] + " d\n"},
        },
        operands);
}

TEST(ColumnsFrills, BlockCountsPaddedInColumnsNotWithCommas) {
    Fixture fx;
    fx.file("a").file("b", off_t{1} << 20).file("c", off_t{4096}).file("d");
    const std::vector<std::string> operands = {"a", "b", "c", "d"};
    std::vector<std::string> blocks, inodes;
    std::size_t width = 0;
    for (const auto &n : operands) {
        // Counted in units of 1024 bytes, rounded up.
        blocks.push_back(std::to_string((blocks_of(fx.path(n)) + 1) / 2));
        inodes.push_back(std::to_string(inode_of(fx.path(n))));
        width = std::max(width, blocks.back().size());
    }
    ASSERT_EQ("0", blocks[0]);
    ASSERT_NE(blocks[0].size(), blocks[1].size()) << "the sizes should differ in width";
    const std::string line = std::to_string(2 * width + 7);
    std::string commas, with_inodes;
    for (int i = 0; i < 4; i++) {
        commas += (i ? ", " : "") + blocks[i] + " " + operands[i];
        with_inodes += (i ? ", " : "") + inodes[i] + " " + blocks[i] + " " + operands[i];
    }
    expect_cases(in(fx.root()),
                 {
                     {{"-s", "-C", "-T0", "-w", line}, two_by_two(blocks, width, true)},
                     {{"-s", "-x", "-T0", "-w", line}, two_by_two(blocks, width, false)},
                     {{"-s", "-m", "-w", "200"}, commas + "\n"},
                     {{"-i", "-s", "-m", "-w", "200"}, with_inodes + "\n"},
                 },
                 operands);
}

// N in decimal with groups of three digits joined by SEP.
std::string grouped(std::uintmax_t n, const std::string &sep, std::size_t *width) {
    std::string digits = std::to_string(n), out;
    *width = 0;
    for (std::size_t i = 0; i < digits.size(); i++) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += sep;
            ++*width;
        }
        out += digits[i];
        ++*width;
    }
    return out;
}

TEST(ColumnsFrills, GroupedBlockCountsAlignByDisplayWidth) {
    // The French thousands separator is U+202F, three bytes for one column.
    Fixture fx;
    fx.file("a").file("b", off_t{4096}).file("c", off_t{1} << 20);
    const std::vector<std::string> operands = {"a", "b", "c"};
    std::vector<std::string> texts;
    std::vector<std::size_t> widths;
    for (const auto &n : operands) {
        std::size_t w;
        texts.push_back(grouped(blocks_of(fx.path(n)) * 512, "\u202f", &w));
        widths.push_back(w);
    }
    ASSERT_GE(widths[2], 5u) << "the largest count should be grouped";
    const std::size_t width = *std::max_element(widths.begin(), widths.end());
    std::string expected;
    for (int i = 0; i < 3; i++)
        expected +=
            (i ? "  " : "") + std::string(width - widths[i], ' ') + texts[i] + " " + operands[i];
    expect_case(
        in(fx.root()).locale("fr_FR.UTF-8"),
        {{"-s", "--block-size='1", "-C", "-T0", "-w", "100", "a", "b", "c"}, expected + "\n"});
}

TEST(ColumnsFrills, EntriesWithoutStatusShowQuestionMarks) {
    // Dangling links followed with -L cannot be examined: those entries are
    // listed without status.
    Fixture fx;
    const std::string base = "top";
    const std::string x(250, 'x'), y(250, 'y');
    fx.file(base + "/mixed/ok").dir(base + "/failed");
    fx.symlink(base + "/mixed/" + x, "nowhere");
    fx.symlink(base + "/failed/" + x, "nowhere");
    fx.symlink(base + "/failed/" + y, "nowhere");
    const std::string mixed = base + "/mixed", failed = base + "/failed";
    auto dangling = [](const std::string &path) {
        return "vek: cannot access " + path + ": No such file or directory\n";
    };
    // One message per entry, in the order the directory yields them.
    std::string failed_err;
    for (const std::string &name : directory_order(fx.path(failed)))
        failed_err += dangling(failed + "/" + name);
    const std::string ino = std::to_string(inode_of(fx.path(base + "/mixed/ok")));
    const std::string q = padded("?", ino.size());
    expect_cases(in(fx.root()),
                 {
                     {{"-L", "-i", "-s", "-Z", "-C"},
                      "total 0\n" + ino + " 0 ? ok\n" + q + " ? ? " + x + "\n",
                      dangling(mixed + "/" + x),
                      1},
                     {{"-L", "-i", "-s", "-Z", "-m"},
                      "total 0\n" + ino + " 0 ? ok,\n? ? ? " + x + "\n",
                      dangling(mixed + "/" + x),
                      1},
                 },
                 {mixed});
    expect_cases(in(fx.root()),
                 {
                     {{"-L", "-i", "-s", "-Z", "-C"},
                      "total 0\n? ? ? " + x + "\n? ? ? " + y + "\n",
                      failed_err,
                      1},
                     {{"-L", "-Z", "-m", "-w", "600"}, "? " + x + ", ? " + y + "\n", failed_err, 1},
                     // Each "?" is a column wide even when no entry has status: two
                     // entries of 252 columns need a width above 506.
                     {{"-L", "-i", "-x", "-w", "506"}, "? " + x + "\n? " + y + "\n", failed_err, 1},
                     {{"-L", "-i", "-x", "-w", "507"}, "? " + x + "  ? " + y + "\n", failed_err, 1},
                 },
                 {failed});
}

TEST(ColumnsStorage, SeveralDirectoriesInOneRunLayOutAfresh) {
    // Two entries, then five, then thirty (the layout records grow twice),
    // then three again: no widths carry over from the wider listing.
    Fixture fx;
    make_names(fx,
               {"d1/a", "d1/b", "d2/p", "d2/q", "d2/r", "d2/s", "d2/t", "d4/x", "d4/y", "d4/z"});
    for (int i = 0; i < 30; i++)
        fx.file("d3/n" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    // Thirty names of three columns: sixteen columns fit in 80 (15 * 5 + 3),
    // the last one empty when they run down.
    const std::string small = "d1:\na  b\n\nd2:\np  q  r  s  t\n\nd3:\n";
    const std::string last = "\nd4:\nx  y  z\n";
    const std::string down =
        small + "n00  n02  n04  n06  n08  n10  n12  n14\tn16  n18  n20  n22  n24  n26  n28\n" +
        "n01  n03  n05  n07  n09  n11  n13  n15\tn17  n19  n21  n23  n25  n27  n29\n" + last;
    const std::string across =
        small + "n00  n01  n02  n03  n04  n05  n06  n07\tn08  n09  n10  n11  n12  n13  n14  n15\n" +
        "n16  n17  n18  n19  n20  n21  n22  n23\tn24  n25  n26  n27  n28  n29\n" + last;
    expect_cases(in(fx.root()), {
                                    {{"-C", "d1", "d2", "d3", "d4"}, down},
                                    {{"-x", "d1", "d2", "d3", "d4"}, across},
                                });
    expect_case(in(fx.root(), "vekcol"), {{"d4", "d3", "d2", "d1"}, down});
}

TEST(ColumnsStorage, HugeWidthsKeepMemoryBounded) {
    // 20000 names of six columns. A line width far beyond the names must not
    // cost memory by the square of the entry count: each run gets 512 MiB of
    // address space (not under the address sanitizer, which reserves more).
    Fixture fx;
    std::vector<std::string> names;
    for (int i = 0; i < 20000; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "f%05d", i);
        names.push_back(name);
        fx.file("d/" + names.back());
    }
    auto joined = [&](std::size_t first, std::size_t step, std::size_t end) {
        std::string line;
        for (std::size_t i = first; i < end; i += step)
            line += (line.empty() ? "" : "  ") + names[i];
        return line + "\n";
    };
    // All on one line: 20000 * 8 - 2 = 159998 columns.
    const std::string one_line = joined(0, 1, 20000);
    // At 80000 the widest layout that fits has 10000 columns of two rows
    // (9999 * 8 + 6 = 79998); one more column adds at least an empty one.
    const std::string down = joined(0, 2, 20000) + joined(1, 2, 20000);
    const std::string across = joined(0, 1, 10000) + joined(10000, 1, 20000);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const char *script = "ulimit -v 524288 && exec \"$0\" \"$@\"";
#else
    const char *script = "exec \"$0\" \"$@\"";
#endif
    expect_cases(Command("/bin/sh").cwd(fx.root()).args({"-c", script, program("vek")}),
                 {
                     {{"-C", "-T", "0", "-w", "18446744073709551615", "d"}, one_line},
                     {{"-x", "-T", "0", "-w", "18446744073709551615", "d"}, one_line},
                     {{"-C", "-T", "0", "-w", "159999", "d"}, one_line},
                     {{"-C", "-T", "0", "-w", "80000", "d"}, down},
                     {{"-x", "-T", "0", "-w", "80000", "d"}, across},
                 });
}

}  // namespace
}  // namespace vek::e2e
