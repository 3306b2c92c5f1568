// Colour output: the slots chosen by file type, permission bits, link state
// and suffix; the VEK_COLORS language and its errors; the control strings
// around names and at the end of the run; and the signal handling that leaves
// a terminal in its default rendition when a coloured listing is interrupted
// or stopped.
#include <signal.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

using namespace std::string_literals;

// The reset written before the first control string and after each name.
const std::string R = "\033[0m";
// The default rendition: the left and right sequences alone.
const std::string kDefault = "\033[m";

std::string sgr(std::string_view seq) {
    return "\033[" + std::string(seq) + "m";
}
// NAME in the colour SEQ, closed by the reset.
std::string col(std::string_view seq, std::string_view name) {
    return sgr(seq) + std::string(name) + R;
}

const char *const kDir = "01;34";
const char *const kLink = "01;36";
const char *const kExec = "01;32";

const std::string kUnparsable = "vek: unparsable value for VEK_COLORS environment variable\n";

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()));
}

Command coloured(const Fixture &fx) {
    return std::move(vek_in(fx).arg("--color=always"));
}

// A run with VEK_COLORS set to VALUE (left unset when empty) and what the
// listing writes.
Case colors(const std::string &value, std::string out, std::string err = "") {
    Case c{{}, std::move(out), std::move(err)};
    if (!value.empty()) c.env = {{"VEK_COLORS", value}};
    return c;
}

TEST(ColourOutput, DirectoryAndPlainFile) {
    Fixture fx;
    fx.dir("d").file("f");
    // The first colour start is preceded by the reset; the plain file gets
    // nothing, and the standard sequences need nothing more at the end.
    expect_case(coloured(fx), {{}, R + col(kDir, "d") + "\nf\n"});
}

TEST(ColourOutput, NothingColouredWritesNoControlStrings) {
    Fixture fx;
    fx.file("a").file("b", "data", 0600).dir("d");
    expect_case(coloured(fx), {{"a", "b"}, "a\nb\n"});
}

TEST(ColourOutput, FileTypes) {
    Fixture fx;
    if (!fx.device("b", Device::block, 7, 0) || !fx.device("c", Device::character, 1, 3))
        GTEST_SKIP() << "device files need privileges";
    fx.dir("d").file("f").symlink("l", "f").fifo("p").socket("s").file("x", "", 0755);
    expect_cases(
        coloured(fx),
        {colors("", R + col("01;33", "b") + "\n" + col("01;33", "c") + "\n" + col(kDir, "d") +
                        "\nf\n" + col(kLink, "l") + "\n" + col("33", "p") + "\n" +
                        col("01;35", "s") + "\n" + col(kExec, "x") + "\n"),
         colors("bd=1:cd=2:pi=3:so=4:fi=5:ln=6:ex=7:di=8",
                R + col("1", "b") + "\n" + col("2", "c") + "\n" + col("8", "d") + "\n" +
                    col("5", "f") + "\n" + col("6", "l") + "\n" + col("3", "p") + "\n" +
                    col("4", "s") + "\n" + col("7", "x") + "\n")});
}

TEST(ColourOutput, SetuidSetgidAndExecuteFallThrough) {
    Fixture fx;
    fx.file("g", "", 02755).file("s.tar", "", 04755);
    expect_cases(coloured(fx),
                 {
                     colors("", R + col("30;43", "g") + "\n" + col("37;41", "s.tar") + "\n"),
                     colors("su=00", R + col("30;43", "g") + "\n" + col(kExec, "s.tar") + "\n"),
                     colors("su=00:sg=0", R + col(kExec, "g") + "\n" + col(kExec, "s.tar") + "\n"),
                     // Past the execute slot only the suffix rules are left.
                     colors("su=00:ex=0:*.tar=01;31",
                            R + col("30;43", "g") + "\n" + col("01;31", "s.tar") + "\n"),
                     colors("su=00:sg=00:ex=0", "g\ns.tar\n"),
                     // Three zeros are a colour.
                     colors("su=000", R + col("30;43", "g") + "\n" + col("000", "s.tar") + "\n"),
                 });
}

TEST(ColourOutput, StickyAndOtherWritableDirectories) {
    Fixture fx;
    fx.dir("k", 01755).dir("o", 0757).dir("t", 01777);
    expect_cases(coloured(fx),
                 {
                     colors("", R + col("37;44", "k") + "\n" + col("34;42", "o") + "\n" +
                                    col("30;42", "t") + "\n"),
                     colors("tw=00", R + col("37;44", "k") + "\n" + col("34;42", "o") + "\n" +
                                         col("34;42", "t") + "\n"),
                     colors("tw=00:ow=00", R + col("37;44", "k") + "\n" + col(kDir, "o") + "\n" +
                                               col("37;44", "t") + "\n"),
                     colors("st=00:ow=00:tw=00", R + col(kDir, "k") + "\n" + col(kDir, "o") + "\n" +
                                                     col(kDir, "t") + "\n"),
                 });
}

TEST(ColourOutput, MultipleHardLinksOnlyWhenConfigured) {
    Fixture fx;
    fx.file("a").hardlink("b", "a").file("c");
    expect_cases(coloured(fx),
                 {
                     colors("", "a\nb\nc\n"),
                     colors("mh=01;33", R + col("01;33", "a") + "\n" + col("01;33", "b") + "\nc\n"),
                 });
}

TEST(ColourOutput, SymbolicLinks) {
    Fixture fx;
    fx.dir("d").file("f").file("x", "", 0755);
    fx.symlink("broken", "nowhere").symlink("ld", "d").symlink("lf", "f").symlink("lx", "x");
    const std::string rest_as_links = col(kDir, "d") + "\nf\n" + col(kLink, "ld") + "\n" +
                                      col(kLink, "lf") + "\n" + col(kLink, "lx") + "\n" +
                                      col(kExec, "x") + "\n";
    const std::string rest_as_targets = col(kDir, "d") + "\nf\n" + col(kDir, "ld") + "\nlf\n" +
                                        col(kExec, "lx") + "\n" + col(kExec, "x") + "\n";
    expect_cases(
        coloured(fx),
        {
            colors("", R + col(kLink, "broken") + "\n" + rest_as_links),
            colors("or=01;31", R + col("01;31", "broken") + "\n" + rest_as_links),
            // Like the target; a broken link takes the orphan slot, empty here.
            colors("ln=target", "broken\n" + R + rest_as_targets),
            colors("ln=target:or=01;31", R + col("01;31", "broken") + "\n" + rest_as_targets),
        });
}

TEST(ColourOutput, LongFormatLinkTargets) {
    Fixture fx;
    fx.file("x", "", 0755).symlink("broken", "nowhere").symlink("lx", "x");
    const timespec t = utc(2020, 1, 1);
    fx.times("broken", t).times("lx", t);
    const std::string broken = "lrwxrwxrwx 1 7 Jan  1  2020 ";
    const std::string lx = "lrwxrwxrwx 1 1 Jan  1  2020 ";
    expect_cases(coloured(fx).args({"-lgG", "broken", "lx"}),
                 {
                     // Targets are examined only when a slot needs them.
                     colors("", broken + R + col(kLink, "broken") + " -> nowhere\n" + lx +
                                    col(kLink, "lx") + " -> x\n"),
                     colors("mi=01;31", broken + R + col(kLink, "broken") + " -> " +
                                            col("01;31", "nowhere") + "\n" + lx + col(kLink, "lx") +
                                            " -> " + col(kExec, "x") + "\n"),
                     colors("or=01;35", broken + R + col("01;35", "broken") + " -> " +
                                            col("01;35", "nowhere") + "\n" + lx + col(kLink, "lx") +
                                            " -> " + col(kExec, "x") + "\n"),
                     colors("mi=01;31:or=01;35",
                            broken + R + col("01;35", "broken") + " -> " + col("01;31", "nowhere") +
                                "\n" + lx + col(kLink, "lx") + " -> " + col(kExec, "x") + "\n"),
                 });
}

TEST(ColourOutput, StartEndAndNormalSequences) {
    Fixture fx;
    fx.dir("d").file("f");
    expect_cases(coloured(fx),
                 {
                     // A changed left or right sequence is closed once more at the end.
                     colors("lc=\\e[1;", "\033[1;0m\033[1;01;34md\033[1;0m\nf\n\033[1;m"),
                     colors("rc=M", "\033[0M\033[01;34Md\033[0M\nf\n\033[M"),
                     // The end sequence replaces left + reset + right, the first one too.
                     colors("ec=\\e[E", "\033[E" + sgr(kDir) + "d\033[E\nf\n"),
                     // The normal colour goes before every entry; a coloured name first
                     // returns to the default rendition; every name is then closed.
                     colors("no=07", R + sgr("07") + kDefault + col(kDir, "d") + "\n" + sgr("07") +
                                         "f" + R + "\n"),
                     colors("rs=22", "\033[22m" + sgr(kDir) + "d\033[22m\nf\n"),
                 });
}

TEST(ColourOutput, ClearToEndOfLineAfterANameThatWraps) {
    Fixture fx;
    fx.dir("abcde").dir("abcdef").file("plainfile0");
    // At width 5 a name of 6 starting in column 0 crosses the line end.
    const std::string expected =
        R + col(kDir, "abcde") + "\n" + col(kDir, "abcdef") + "\033[K\nplainfile0\n";
    expect_cases(coloured(fx),
                 {
                     {{"-C", "-w", "5"}, expected},
                     {{"-1", "-w", "5"}, expected},
                     {{"-x", "-w", "5"}, expected},
                     {{"-C", "-w", "5"},
                      R + col(kDir, "abcde") + "\n" + col(kDir, "abcdef") + "<CL>\nplainfile0\n",
                      "",
                      0,
                      {{"VEK_COLORS", "cl=<CL>"}}},
                 });
}

TEST(ColourOutput, AnOptionAfterwardsCanTurnItOff) {
    Fixture fx;
    fx.dir("d");
    expect_cases(vek_in(fx), {
                                 {{"--color=always", "-f", "-d", "d"}, "d\n"},
                                 {{"-f", "--color=always", "-d", "d"}, R + col(kDir, "d") + "\n"},
                                 {{"--color=always", "--color=never", "d"}, ""},
                                 {{"--color=auto", "-d", "d"}, "d\n"},  // not a terminal
                             });
}

TEST(ColourConfig, SuffixRules) {
    Fixture fx;
    fx.file("a.tar").file("ax=y").file("b.TAR").dir("d").file("guitar").file("tar");
    const std::string d = col(kDir, "d") + "\n";
    expect_cases(
        coloured(fx),
        {
            colors("", "a.tar\nax=y\nb.TAR\n" + R + d + "guitar\ntar\n"),
            // The later rule for the same suffix wins.
            colors("*.tar=01;31:*.tar=01;32",
                   R + col("01;32", "a.tar") + "\nax=y\nb.TAR\n" + d + "guitar\ntar\n"),
            // Case matters.
            colors("*.TAR=01;31",
                   "a.tar\nax=y\n" + R + col("01;31", "b.TAR") + "\n" + d + "guitar\ntar\n"),
            // A suffix, not an extension; a name as long as the suffix matches.
            colors("*tar=01;33", R + col("01;33", "a.tar") + "\nax=y\nb.TAR\n" + d +
                                     col("01;33", "guitar") + "\n" + col("01;33", "tar") + "\n"),
            // Newest first.
            colors("*tar=01;33:*.tar=01;35", R + col("01;35", "a.tar") + "\nax=y\nb.TAR\n" + d +
                                                 col("01;33", "guitar") + "\n" +
                                                 col("01;33", "tar") + "\n"),
            colors("*.guitar=1", "a.tar\nax=y\nb.TAR\n" + R + d + "guitar\ntar\n"),
            colors("*x\\=y=01;31",
                   "a.tar\n" + R + col("01;31", "ax=y") + "\nb.TAR\n" + d + "guitar\ntar\n"),
            // An empty sequence is still written.
            colors("*.tar=", R + kDefault + "a.tar" + R + "\nax=y\nb.TAR\n" + d + "guitar\ntar\n"),
            // Rules apply to plain files only.
            colors("*d=1", "a.tar\nax=y\nb.TAR\n" + R + d + "guitar\ntar\n"),
        });
}

TEST(ColourConfig, EscapesInValues) {
    Fixture fx;
    fx.dir("d");
    // The listing of d with SEQ as its colour sequence.
    auto in_dir_color = [](const std::string &seq) { return R + "\033[" + seq + "md" + R + "\n"; };
    expect_cases(
        coloured(fx),
        {
            colors("di=01;31", in_dir_color("01;31")),
            colors("di=\\e[7", in_dir_color("\033[7")),
            colors("di=\\E", in_dir_color("E")),
            colors("di=^[[7", in_dir_color("\033[7")),
            colors("di=\\x1b;1", in_dir_color("\033;1")),
            colors("di=\\X1B;1", in_dir_color("\033;1")),
            colors("di=\\033;1", in_dir_color("\033;1")),
            colors("di=\\x1b1", in_dir_color("\xb1")),  // any number of digits, modulo 256
            colors("di=\\401", in_dir_color("\x01")),
            colors("di=\\xg", in_dir_color("\0g"s)),
            colors("di=\\x", in_dir_color("\0"s)),
            colors("di=a\\:b", in_dir_color("a:b")),
            colors("di=a=b", in_dir_color("a=b")),
            colors("di=^?x", in_dir_color("\x7f"
                                           "x")),
            colors("di=^@^a^~", in_dir_color("\0\x01\x1e"s)),
            colors("di=\\a\\b\\f\\n\\r\\t\\v\\?\\_", in_dir_color("\a\b\f\n\r\t\v\x7f ")),
            colors("di=\\q\\\\\\^\\=", in_dir_color("q\\^=")),
            colors("::di=01;31::", in_dir_color("01;31")),
            colors("di=1:di=2", in_dir_color("2")),
            colors("di=", in_dir_color("")),
        });
}

TEST(ColourConfig, MalformedValuesTurnColourOff) {
    Fixture fx;
    fx.dir("d").file("f");
    auto prefix = [](const char *key) {
        return "vek: unrecognized prefix: "s + key + "\n" + kUnparsable;
    };
    expect_cases(coloured(fx), {
                                   colors("zz=1", "d\nf\n", prefix("zz")),
                                   colors("di=01;31:zz=1", "d\nf\n", prefix("zz")),
                                   colors("Di=1", "d\nf\n", prefix("Di")),
                                   colors("di", "d\nf\n", kUnparsable),
                                   colors("d", "d\nf\n", kUnparsable),
                                   colors("di=\\", "d\nf\n", kUnparsable),
                                   colors("di:fi=1", "d\nf\n", kUnparsable),
                                   colors("di=1:*.tar", "d\nf\n", kUnparsable),
                                   colors("*.tar:di=1", "d\nf\n", kUnparsable),
                                   colors("*.t\\", "d\nf\n", kUnparsable),
                                   colors("di=^!", "d\nf\n", kUnparsable),
                                   colors("di=^", "d\nf\n", kUnparsable),
                               });
    // The same diagnostics without colour asked for: the variable is not read.
    expect_case(vek_in(fx), colors("zz=1", "d\nf\n"));
}

TEST(ColourTerminal, AutoColoursOnATerminal) {
    Fixture fx;
    fx.dir("d").file("f");
    expect_case(vek_in(fx).terminal(24, 80),
                {{"--color=auto", "-1"}, R + col(kDir, "d") + "\nf\n"});
}

// A listing long enough to be still running when a signal arrives: the same
// directory of 200 subdirectories named 150 times.
struct Long_listing {
    Fixture fx;
    std::vector<std::string> args{"--color=always", "-1"};
    std::string full;  // all of it, uninterrupted
    // The first coloured name: signals are sent once it is out.
    const std::string first = col(kDir, "1000");

    Long_listing() {
        std::vector<std::string> names;
        for (int i = 0; i < 200; i++) {
            std::string name = std::to_string(1000 + i);
            fx.dir("big/" + name);
            names.push_back(name);
        }
        for (int k = 0; k < 150; k++) {
            args.push_back("big");
            full += k ? "\nbig:\n" : "big:\n";
            for (const auto &name : names)
                full += (k == 0 && name == names[0] ? R : "") + col(kDir, name) + "\n";
        }
    }
    Command vek() const {
        Command spec(program("vek"));
        spec.cwd(fx.root());
        for (const auto &a : args)
            spec.arg(a);
        return spec;
    }
    // ACTION run by the shell, then the listing started in its place.
    Command through_shell(const std::string &action) const {
        Command spec("/bin/sh");
        spec.cwd(fx.root()).args({"-c", action + " exec \"$0\" \"$@\"", program("vek")});
        for (const auto &a : args)
            spec.arg(a);
        return spec;
    }
};

TEST(ColourTerminal, InterruptRestoresTheDefaultRenditionFirst) {
    Long_listing listing;
    const Result r = run(listing.vek().terminal(24, 80).signal_after(listing.first, SIGINT));
    ASSERT_TRUE(r.signaled) << r;
    EXPECT_EQ(SIGINT, r.signal);
    ASSERT_GT(r.out.size(), kDefault.size());
    ASSERT_LT(r.out.size(), listing.full.size());
    // What came before is the listing as far as it got; the default rendition
    // is the last thing written, and nothing else writes it.
    const std::size_t before = r.out.size() - kDefault.size();
    EXPECT_BYTES_EQ(kDefault, r.out.substr(before));
    EXPECT_EQ(before, r.out.find(kDefault));
    EXPECT_BYTES_EQ(listing.full.substr(0, before), r.out.substr(0, before));
}

TEST(ColourTerminal, AnIgnoredInterruptStaysIgnored) {
    Long_listing listing;
    const Result r = run(
        listing.through_shell("trap '' INT;").terminal(24, 80).signal_after(listing.first, SIGINT));
    EXPECT_EQ(0, r.status) << r;
    EXPECT_BYTES_EQ(listing.full, r.out);
}

TEST(ColourTerminal, StopRestoresTheDefaultRenditionAndTheListingGoesOn) {
    Long_listing listing;
    // A companion continues the program whenever it is stopped, until it
    // ends. It sends SIGCONT only to a stopped program: sent earlier, it
    // would discard a stop signal still pending.
    const Result r = run(listing
                             .through_shell("(while read -r _ _ state _ </proc/$$/stat; do"
                                            " [ \"$state\" = T ] && kill -CONT $$; sleep 0.05;"
                                            " done) </dev/null >/dev/null 2>&1 &")
                             .terminal(24, 80)
                             .signal_after(listing.first, SIGTSTP));
    EXPECT_EQ(0, r.status) << r;
    const std::size_t at = r.out.find(kDefault);
    ASSERT_NE(std::string::npos, at) << "no default rendition before the stop";
    EXPECT_EQ(std::string::npos, r.out.find(kDefault, at + 1));
    std::string rest = r.out;
    rest.erase(at, kDefault.size());
    EXPECT_BYTES_EQ(listing.full, rest);
}

TEST(ColourPipe, NoHandlersOnAPipe) {
    Long_listing listing;
    const Result r = run(listing.vek().signal_after("", SIGINT));
    ASSERT_TRUE(r.signaled) << r;
    EXPECT_EQ(SIGINT, r.signal);
    EXPECT_LT(r.out.size(), listing.full.size());
    EXPECT_EQ(std::string::npos, r.out.find(kDefault));
}

}  // namespace
}  // namespace vek::e2e
