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

// Each name becomes an empty file, or a directory when it ends in '/'.
void make_names(Fixture &fx, const std::vector<std::string> &names) {
    for (const auto &n : names) {
        if (!n.empty() && n.back() == '/')
            fx.dir(n.substr(0, n.size() - 1));
        else
            fx.file(n);
    }
}

Command in(const Fixture &fx, const char *prog, const std::vector<std::string> &args) {
    Command spec(program(prog));
    spec.cwd(fx.root());
    for (const auto &a : args)
        spec.arg(a);
    return spec;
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
    struct Case {
        const char *prog;
        std::vector<std::string> args;
        const char *columns;      // null: unset
        unsigned short tty_cols;  // 0: a pipe
        std::string expected;
    } const cases[] = {
        {"vek", {}, "40", 0, one_per_line},
        {"vek", {}, "20", 40, down_40},
        {"vek", {}, nullptr, 20, down_20},
        {"vek", {"-C"}, "30", 0, down_30},
        {"vek", {"-C"}, "0x1e", 0, down_30},
        {"vek", {"-C", "-w", "20"}, "30", 40, down_20},
        {"vek", {"-C", "--width=31"}, nullptr, 80, down_40},
        {"vek", {"-C", "-w", "1"}, nullptr, 0, one_per_line},
        {"vek", {"-1"}, nullptr, 40, one_per_line},
        {"vek", {"-x"}, nullptr, 40, across_40},
        {"vek", {"-x"}, "30", 0, across_30},
        {"vek", {"-x", "-w", "20"}, nullptr, 0, across_20},
        {"vekcol", {}, nullptr, 0, down_80},
        {"vekcol", {}, "20", 0, down_20},
        {"vekcol", {}, "", 0, down_80},
    };
    for (const auto &c : cases) {
        Command spec = in(fx, c.prog, c.args);
        if (c.columns) spec.env("COLUMNS", c.columns);
        if (c.tty_cols) spec.terminal(24, c.tty_cols);
        Result r = run(spec);
        const std::string what = std::string(c.prog) + " COLUMNS=" + (c.columns ? c.columns : "-") +
                                 " tty=" + std::to_string(c.tty_cols) +
                                 (c.args.empty() ? "" : " " + c.args[0]);
        EXPECT_BYTES_EQ(c.expected, r.out) << what;
        EXPECT_EQ("", r.err) << what;
        EXPECT_EQ(0, r.status) << what;
    }

    // A width of 0 is refused with a warning; the built-in 80 stays.
    Result r = run(in(fx, "vekcol", {}).env("COLUMNS", "0"));
    EXPECT_BYTES_EQ(down_80, r.out);
    EXPECT_BYTES_EQ("vekcol: ignoring invalid width in environment variable COLUMNS: 0\n", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(ColumnsLayout, FitsStrictlyBelowTheLineWidth) {
    const std::string a39(39, 'a'), b39(39, 'b'), b38(38, 'b'), x30(30, 'x');
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        // Three columns fit in 10 (3+3+3), but four entries fill only two rows
        // of two: the empty third column still counted.
        {{"a", "b", "c", "d"}, {"-C", "-w", "10"}, "a  c\nb  d\n"},
        {{"a", "b", "c", "d"}, {"-x", "-w", "10"}, "a  b  c\nd\n"},
        // Two columns summing to exactly 80 are refused, 79 accepted.
        {{a39, b39}, {"-C"}, a39 + "\n" + b39 + "\n"},
        {{a39, b38}, {"-C"}, a39 + "  " + b38 + "\n"},
        {{a39, b39}, {"-x"}, a39 + "\n" + b39 + "\n"},
        {{a39, b38}, {"-x"}, a39 + "  " + b38 + "\n"},
        // Three columns of the minimum width 3 fill a width of 9 exactly.
        {{"a", "b", "c"}, {"-C", "-w", "9"}, "a  c\nb\n"},
        {{"a", "b", "c"}, {"-x", "-w", "9"}, "a  b\nc\n"},
        {{"a", "b", "c"}, {"-C", "-w", "10"}, "a  b  c\n"},
        // One entry: one column, one line.
        {{"a"}, {"-C"}, "a\n"},
        {{"a"}, {"-x", "-w", "1"}, "a\n"},
        {{"a"}, {"-m"}, "a\n"},
        // A name wider than the line: one column, the name whole.
        {{"a", "b", x30}, {"-C", "-w", "20"}, "a\nb\n" + x30 + "\n"},
        {{"a", "b", x30}, {"-x", "-w", "20"}, "a\nb\n" + x30 + "\n"},
        // Indicators count in the widths: "a/" and "c/" make the first two
        // columns 4 wide, so three columns (4+4+3 = 11) no longer fit in 10.
        {{"a/", "b", "c/", "d"}, {"-p", "-C", "-w", "10"}, "a/  c/\nb   d\n"},
    };
    for (const auto &c : cases) {
        Fixture fx;
        make_names(fx, c.names);
        Result r = run(in(fx, "vek", c.args));
        const std::string what = c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : "") + " " +
                                 std::to_string(c.names.size()) + " names";
        EXPECT_BYTES_EQ(c.expected, r.out) << what;
        EXPECT_EQ("", r.err) << what;
        EXPECT_EQ(0, r.status) << what;
    }
}

TEST(ColumnsIndent, TabsWhereTheNextStopDoesNotPassTheColumn) {
    // Across two columns: the first row moves from the end of its first name
    // (5 or 7) to the second column (17, 16 or 15), the second row from the
    // end of the long name (15, 14 or 13).
    const std::vector<std::string> from5_to17 = {"aaaaa", "b", std::string(15, 'c'), "d"};
    const std::vector<std::string> from7_to16 = {"aaaaaaa", "b", std::string(14, 'c'), "d"};
    const std::vector<std::string> from7_to15 = {"aaaaaaa", "b", std::string(13, 'c'), "d"};
    const std::string c15(15, 'c'), c14(14, 'c'), c13(13, 'c');
    struct Case {
        const std::vector<std::string> *names;
        const char *width;
        std::vector<std::string> args;
        const char *tabsize_env;  // null: unset
        std::string expected;
    } const cases[] = {
        {&from5_to17, "21", {}, nullptr, "aaaaa\t\t b\n" + c15 + "  d\n"},
        {&from5_to17, "21", {"-T", "4"}, nullptr, "aaaaa\t\t\t b\n" + c15 + "  d\n"},
        {&from5_to17, "21", {}, "4", "aaaaa\t\t\t b\n" + c15 + "  d\n"},
        {&from5_to17, "21", {"--tabsize=8"}, "4", "aaaaa\t\t b\n" + c15 + "  d\n"},
        {&from5_to17, "21", {}, "0", "aaaaa            b\n" + c15 + "  d\n"},
        {&from5_to17, "21", {"-T", "0"}, nullptr, "aaaaa            b\n" + c15 + "  d\n"},
        // Every tab advances a single column here, so the last one is a space.
        {&from5_to17,
         "21",
         {"-T", "1"},
         nullptr,
         "aaaaa\t\t\t\t\t\t\t\t\t\t\t b\n" + c15 + "\t d\n"},
        {&from7_to16, "20", {}, nullptr, "aaaaaaa\t\tb\n" + c14 + "\td\n"},
        {&from7_to16, "20", {"-T", "4"}, nullptr, "aaaaaaa\t\t\tb\n" + c14 + "\td\n"},
        // A tab from 7 would advance one column and the stop after it passes 15.
        {&from7_to15, "19", {}, nullptr, "aaaaaaa        b\n" + c13 + "  d\n"},
        {&from7_to15, "19", {"-T", "4"}, nullptr, "aaaaaaa\t\t   b\n" + c13 + "  d\n"},
    };
    for (const auto &c : cases) {
        Fixture fx;
        make_names(fx, *c.names);
        std::vector<std::string> args = {"-x", "-w", c.width};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Command spec = in(fx, "vek", args);
        if (c.tabsize_env) spec.env("TABSIZE", c.tabsize_env);
        Result r = run(spec);
        const std::string what = std::string("width ") + c.width +
                                 " TABSIZE=" + (c.tabsize_env ? c.tabsize_env : "-") + " " +
                                 (c.args.empty() ? "" : c.args[0] + c.args.back());
        EXPECT_BYTES_EQ(c.expected, r.out) << what;
        EXPECT_EQ("", r.err) << what;
    }
}

TEST(ColumnsWidth, WideCharactersCountByTheirColumns) {
    // Sorted by code point: x, y, then the three-character name (six columns,
    // nine bytes), then the two-character one (four columns, six bytes).
    Fixture fx;
    make_names(fx, {"x", "y", "\u4e2d\u6587\u5b57", "\u65e5\u672c"});
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        // 3 + 3 + 8 + 4 = 18 columns fit in 20; counted in bytes they would not.
        {{"-x", "-w", "20"}, "x  y  \u4e2d\u6587\u5b57  \u65e5\u672c\n"},
        {{"-x", "-w", "18"}, "x     y  \u4e2d\u6587\u5b57\n\u65e5\u672c\n"},
        {{"-C", "-w", "18"}, "x  \u4e2d\u6587\u5b57\ny  \u65e5\u672c\n"},
        {{"-m", "-w", "19"}, "x, y, \u4e2d\u6587\u5b57, \u65e5\u672c\n"},
        {{"-m", "-w", "18"}, "x, y, \u4e2d\u6587\u5b57,\n\u65e5\u672c\n"},
    };
    for (const auto &c : cases) {
        Result r = run(in(fx, "vek", c.args).locale("C.UTF-8"));
        EXPECT_BYTES_EQ(c.expected, r.out) << c.args[0] << " " << c.args[2];
        EXPECT_EQ("", r.err);
    }
}

TEST(ColumnsCommas, ALineTakesAnEntryWhileItStaysBelowTheWidth) {
    const std::string a8(8, 'a'), b8(8, 'b'), c8(8, 'c'), x30(30, 'x');
    struct Case {
        std::vector<std::string> names;
        const char *width;
        std::string expected;
    } const cases[] = {
        {{a8, b8, c8}, "20", a8 + ", " + b8 + ",\n" + c8 + "\n"},
        {{a8, b8, c8}, "19", a8 + ", " + b8 + ",\n" + c8 + "\n"},
        // 8 + 2 + 8 is not below 18.
        {{a8, b8, c8}, "18", a8 + ",\n" + b8 + ",\n" + c8 + "\n"},
        {{a8, b8, c8}, "80", a8 + ", " + b8 + ", " + c8 + "\n"},
        {{"a", "b", x30}, "20", "a, b,\n" + x30 + "\n"},
        {{"a", "b"}, "1", "a,\nb\n"},
    };
    for (const auto &c : cases) {
        Fixture fx;
        make_names(fx, c.names);
        Result r = run(in(fx, "vek", {"-m", "-w", c.width}));
        EXPECT_BYTES_EQ(c.expected, r.out) << "width " << c.width;
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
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
    make_names(fx, {"a", "b", "c", "d"});
    std::vector<std::string> inodes;
    std::size_t width = 0;
    for (const char *n : {"a", "b", "c", "d"}) {
        inodes.push_back(std::to_string(inode_of(fx.path(n))));
        width = std::max(width, inodes.back().size());
    }
    const std::string line = std::to_string(2 * width + 7);
    const std::vector<std::string> operands = {"a", "b", "c", "d"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), operands.begin(), operands.end());
        return run(in(fx, "vek", args));
    };
    EXPECT_BYTES_EQ(two_by_two(inodes, width, true), with({"-i", "-C", "-T0", "-w", line}).out);
    EXPECT_BYTES_EQ(two_by_two(inodes, width, false), with({"-i", "-x", "-T0", "-w", line}).out);
    std::string one_each;
    for (int i = 0; i < 4; i++)
        one_each += padded(inodes[i], width) + " " + operands[i] + "\n";
    EXPECT_BYTES_EQ(one_each, with({"-i", "-1"}).out);
    EXPECT_BYTES_EQ(
        inodes[0] + " a, " + inodes[1] + " b, " + inodes[2] + " c, " + inodes[3] + " d\n",
        with({"-i", "-m", "-w", "200"}).out);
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
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), operands.begin(), operands.end());
        return run(in(fx, "vek", args));
    };
    EXPECT_BYTES_EQ(two_by_two(blocks, width, true), with({"-s", "-C", "-T0", "-w", line}).out);
    EXPECT_BYTES_EQ(two_by_two(blocks, width, false), with({"-s", "-x", "-T0", "-w", line}).out);
    std::string commas;
    for (int i = 0; i < 4; i++)
        commas += (i ? ", " : "") + blocks[i] + " " + operands[i];
    EXPECT_BYTES_EQ(commas + "\n", with({"-s", "-m", "-w", "200"}).out);
    commas.clear();
    for (int i = 0; i < 4; i++)
        commas += (i ? ", " : "") + inodes[i] + " " + blocks[i] + " " + operands[i];
    EXPECT_BYTES_EQ(commas + "\n", with({"-i", "-s", "-m", "-w", "200"}).out);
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
    Result r = run(in(fx, "vek", {"-s", "--block-size='1", "-C", "-T0", "-w", "100", "a", "b", "c"})
                       .locale("fr_FR.UTF-8"));
    EXPECT_BYTES_EQ(expected + "\n", r.out);
    EXPECT_EQ("", r.err);
}

TEST(ColumnsFrills, EntriesWithoutStatusShowQuestionMarks) {
    // A directory path so long that adding a 250-byte name exceeds the
    // system's path limit: those entries are listed without status.
    Fixture fx;
    std::string base;
    while (base.size() < 3800)
        base += std::string(199, 'p') + "/";
    base += std::string(3880 - base.size(), 'q');
    const std::string x(250, 'x'), y(250, 'y');
    fx.file(base + "/mixed/ok").dir(base + "/failed");
    for (const auto &[dir, name] : {std::pair{"/mixed", &x}, {"/failed", &x}, {"/failed", &y}}) {
        int dfd = open(fx.path(base + dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_LE(0, dfd);
        int fd = openat(dfd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_LE(0, fd);
        close(fd);
        close(dfd);
    }
    // Paths in messages are shown with the long base as "BASE".
    const std::string x_err = "vek: cannot access BASE/failed/" + x + ": File name too long\n";
    const std::string y_err = "vek: cannot access BASE/failed/" + y + ": File name too long\n";
    const std::string ino = std::to_string(inode_of(fx.path(base + "/mixed/ok")));
    const std::string q = padded("?", ino.size());
    struct Case {
        const char *dir;
        std::vector<std::string> args;
        std::string expected;
    } const cases[] = {
        {"/mixed",
         {"-i", "-s", "-Z", "-C"},
         "total 0\n" + ino + " 0 ? ok\n" + q + " ? ? " + x + "\n"},
        {"/mixed", {"-i", "-s", "-Z", "-m"}, "total 0\n" + ino + " 0 ? ok,\n? ? ? " + x + "\n"},
        {"/failed", {"-i", "-s", "-Z", "-C"}, "total 0\n? ? ? " + x + "\n? ? ? " + y + "\n"},
        {"/failed", {"-Z", "-m", "-w", "600"}, "? " + x + ", ? " + y + "\n"},
        // Each "?" is a column wide even when no entry has status: two
        // entries of 252 columns need a width above 506.
        {"/failed", {"-i", "-x", "-w", "506"}, "? " + x + "\n? " + y + "\n"},
        {"/failed", {"-i", "-x", "-w", "507"}, "? " + x + "  ? " + y + "\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(base + c.dir);
        Result r = run(in(fx, "vek", args));
        const std::string what = c.dir + (" " + c.args.back());
        EXPECT_BYTES_EQ(c.expected, r.out) << what;
        std::string err = r.err;
        for (std::size_t at; (at = err.find(base)) != std::string::npos;)
            err.replace(at, base.size(), "BASE");
        // One message per entry, in the order the directory yields them.
        if (c.dir == std::string("/mixed"))
            EXPECT_BYTES_EQ("vek: cannot access BASE/mixed/" + x + ": File name too long\n", err)
                << what;
        else
            EXPECT_TRUE(err == x_err + y_err || err == y_err + x_err) << what << "\n" << err;
        EXPECT_EQ(1, r.status) << what;
    }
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
    EXPECT_BYTES_EQ(down, run(in(fx, "vek", {"-C", "d1", "d2", "d3", "d4"})).out);
    EXPECT_BYTES_EQ(across, run(in(fx, "vek", {"-x", "d1", "d2", "d3", "d4"})).out);
    EXPECT_BYTES_EQ(down, run(in(fx, "vekcol", {"d4", "d3", "d2", "d1"})).out);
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
    const struct {
        const char *format, *width;
        const std::string &expected;
    } cases[] = {
        {"-C", "18446744073709551615", one_line},
        {"-x", "18446744073709551615", one_line},
        {"-C", "159999", one_line},
        {"-C", "80000", down},
        {"-x", "80000", across},
    };
    for (const auto &c : cases) {
        Command spec("/bin/sh");
        spec.cwd(fx.root());
#ifndef __SANITIZE_ADDRESS__
        spec.args({"-c", "ulimit -v 524288 && exec \"$0\" \"$@\"", program("vek")});
#else
        spec.args({"-c", "exec \"$0\" \"$@\"", program("vek")});
#endif
        spec.args({c.format, "-T", "0", "-w", c.width, "d"});
        const Result r = run(spec);
        EXPECT_BYTES_EQ(c.expected, r.out) << c.format << " -w " << c.width;
        EXPECT_BYTES_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

}  // namespace
}  // namespace vek::e2e
