// Entry names as the listing shows them: the quoting styles, '?' for what
// cannot be shown, display widths, type indicators, directory headings,
// names whose quoted form is long, and names inside diagnostics.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

// Names that need something of every quoting style.
const std::string kSpace = "a b";
const std::string kApostrophe = "it's";
const std::string kTab = "tab\there";
const std::string kNewline = "nl\nx";
const std::string kControl =
    "\x01"
    "ctl";
const std::string kInvalid = "inv\xff";
const std::string kWideUtf8 = "\xe4\xb8\xad";  // U+4E2D in UTF-8
const std::string kPlain = "plain";
const std::vector<std::string> kNames = {kSpace,   kApostrophe, kTab,      kNewline,
                                         kControl, kInvalid,    kWideUtf8, kPlain};

// The single quotation marks of the locale style.
const std::string kUtf8Left = "\xe2\x80\x98", kUtf8Right = "\xe2\x80\x99";
const std::string kGbLeft = "\xa1\xae", kGbRight = "\xa1\xaf";

const char *const kGb18030 = "zh_CN.GB18030";

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; i++)
        out += s;
    return out;
}

Command vek_in(const Fixture &fx, const char *prog = "vek") {
    return std::move(Command(program(prog)).cwd(fx.root()));
}

// Makes every name a file of FX.
void make_files(Fixture &fx, const std::vector<std::string> &names) {
    for (const auto &n : names)
        fx.file(n);
}

// PROG in LOCALE, one name per line in command-line order.
Command one_per_line(const Fixture &fx, const char *prog, const char *locale) {
    return std::move(vek_in(fx, prog).locale(locale).args({"-1", "-U"}));
}

// NAMES as operands, after "--".
std::vector<std::string> operands(const std::vector<std::string> &names) {
    std::vector<std::string> all = {"--"};
    all.insert(all.end(), names.begin(), names.end());
    return all;
}

Env quoting_style(const char *value) {
    return {{"QUOTING_STYLE", value}};
}

TEST(QuotingStyles, EveryStyleInTheCLocale) {
    Fixture fx;
    make_files(fx, kNames);
    const std::vector<std::string> raw = kNames;
    const std::vector<std::string> escape = {"a\\ b",    "it's",     "tab\\there",      "nl\\nx",
                                             "\\001ctl", "inv\\377", "\\344\\270\\255", "plain"};
    const std::vector<std::string> c_style = {
        "\"a b\"",      "\"it's\"",     "\"tab\\there\"",      "\"nl\\nx\"",
        "\"\\001ctl\"", "\"inv\\377\"", "\"\\344\\270\\255\"", "\"plain\""};
    const std::vector<std::string> shell = {"'a b'",  "'it'\\''s'", "'tab\there'", "'nl\nx'",
                                            kControl, kInvalid,     kWideUtf8,     "plain"};
    const std::vector<std::string> shell_always = {"'a b'",
                                                   "'it'\\''s'",
                                                   "'tab\there'",
                                                   "'nl\nx'",
                                                   "'" + kControl + "'",
                                                   "'" + kInvalid + "'",
                                                   "'" + kWideUtf8 + "'",
                                                   "'plain'"};
    expect_cases(one_per_line(fx, "vek", "C"),
                 {
                     {{}, lines(raw)},
                     {{"-N"}, lines(raw)},
                     {{"--literal"}, lines(raw)},
                     {{"--quoting-style=literal"}, lines(raw)},
                     {{"-b"}, lines(escape)},
                     {{"--escape"}, lines(escape)},
                     {{"--quoting-style=escape"}, lines(escape)},
                     {{"-Q"}, lines(c_style)},
                     {{"--quote-name"}, lines(c_style)},
                     {{"--quoting-style=c"}, lines(c_style)},
                     {{"--quoting-style=c-maybe"},
                      lines({"a b", "it's", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"",
                             "\"inv\\377\"", "\"\\344\\270\\255\"", "plain"})},
                     {{"--quoting-style=shell"}, lines(shell)},
                     {{"--quoting-style=shell-always"}, lines(shell_always)},
                     {{"--quoting-style=locale"},
                      lines({"'a b'", "'it\\'s'", "'tab\\there'", "'nl\\nx'", "'\\001ctl'",
                             "'inv\\377'", "'\\344\\270\\255'", "'plain'"})},
                     {{"--quoting-style=clocale"}, lines(c_style)},
                     // The last quoting option wins; options override the environment.
                     {{"-b", "-Q"}, lines(c_style)},
                     {{"-Q", "--quoting-style=shell", "-N"}, lines(raw)},
                     {{}, lines(shell), "", 0, quoting_style("shell")},
                     {{}, lines(c_style), "", 0, quoting_style("c")},
                     {{"-N"}, lines(raw), "", 0, quoting_style("escape")},
                     {{},
                      lines(raw),
                      "vek: ignoring invalid value of environment variable QUOTING_STYLE: bogus\n",
                      0,
                      quoting_style("bogus")},
                 },
                 operands(kNames));
    // The other personalities escape by default.
    expect_cases(one_per_line(fx, "vekcol", "C"),
                 {
                     {{}, lines(escape)},
                     {{"-N"}, lines(raw)},
                     {{}, lines(shell_always), "", 0, quoting_style("shell-always")},
                 },
                 operands(kNames));
}

TEST(QuotingStyles, MultibyteNamesInUtf8) {
    Fixture fx;
    const std::string right_mark = "it\xe2\x80\x99s";  // U+2019, the closing mark
    std::vector<std::string> names = kNames;
    names.push_back(right_mark);
    make_files(fx, names);
    const std::vector<std::string> locale_style = {
        kUtf8Left + "a b" + kUtf8Right,
        kUtf8Left + "it's" + kUtf8Right,
        kUtf8Left + "tab\\there" + kUtf8Right,
        kUtf8Left + "nl\\nx" + kUtf8Right,
        kUtf8Left + "\\001ctl" + kUtf8Right,
        kUtf8Left + "inv\\377" + kUtf8Right,
        kUtf8Left + kWideUtf8 + kUtf8Right,
        kUtf8Left + "plain" + kUtf8Right,
        kUtf8Left + "it\\" + kUtf8Right + "s" + kUtf8Right};
    expect_cases(one_per_line(fx, "vek", "C.UTF-8"),
                 {
                     {{}, lines(names)},
                     {{"-b"},
                      lines({"a\\ b", "it's", "tab\\there", "nl\\nx", "\\001ctl", "inv\\377",
                             kWideUtf8, "plain", right_mark})},
                     {{"-Q"},
                      lines({"\"a b\"", "\"it's\"", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"",
                             "\"inv\\377\"", "\"" + kWideUtf8 + "\"", "\"plain\"",
                             "\"" + right_mark + "\""})},
                     {{"--quoting-style=c-maybe"},
                      lines({"a b", "it's", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"",
                             "\"inv\\377\"", kWideUtf8, "plain", right_mark})},
                     {{"--quoting-style=shell"},
                      lines({"'a b'", "'it'\\''s'", "'tab\there'", "'nl\nx'", kControl, kInvalid,
                             kWideUtf8, "plain", right_mark})},
                     {{"--quoting-style=locale"}, lines(locale_style)},
                     // In a UTF-8 locale both locale styles use the same marks.
                     {{"--quoting-style=clocale"}, lines(locale_style)},
                 },
                 operands(names));
}

TEST(QuotingStyles, Gb18030) {
    Fixture fx;
    const std::string wide = "\xd6\xd0";  // U+4E2D in GB18030
    // A two-byte character whose second byte is a backslash.
    const std::string backslash_trail = "\x81\\";
    const std::vector<std::string> names = {kSpace, kApostrophe,     kTab,
                                            wide,   backslash_trail, kUtf8Left};
    make_files(fx, names);
    const std::vector<std::string> locale_style = {
        kGbLeft + "a b" + kGbRight, kGbLeft + "it's" + kGbRight, kGbLeft + "tab\\there" + kGbRight,
        kGbLeft + wide + kGbRight, kGbLeft + backslash_trail + kGbRight,
        // A character and then an incomplete one: its last byte is escaped.
        kGbLeft + "\xe2\x80\\230" + kGbRight};
    expect_cases(
        one_per_line(fx, "vek", kGb18030),
        {
            {{"--quoting-style=locale"}, lines(locale_style)},
            {{"--quoting-style=clocale"}, lines(locale_style)},
            {{"-b"},
             lines({"a\\ b", "it's", "tab\\there", wide, backslash_trail, "\xe2\x80\\230"})},
            // The backslash inside the character makes the shell style quote.
            {{"--quoting-style=shell"},
             lines({"'a b'", "'it'\\''s'", "'tab\there'", wide, "'" + backslash_trail + "'",
                    kUtf8Left})},
        },
        operands(names));
}

// The quotation marks of the locale style follow the character set named by
// the alias file, which is read only when it is a regular file: a FIFO in its
// place must neither block the listing nor change the marks.
TEST(QuotingStyles, CharsetAliasFileMustBeARegularFile) {
    Fixture fx;
    fx.file("x").file("regular/charset.alias", "* UTF-8\n").fifo("fifo/charset.alias");
    struct Case {
        const char *dir;
        std::string expected;
    } const cases[] = {
        {"regular", kUtf8Left + "x" + kUtf8Right + "\n"},
        {"fifo", "'x'\n"},
    };
    for (const auto &c : cases) {
        Result r = run(vek_in(fx)
                           .env("CHARSETALIASDIR", fx.path(c.dir))
                           .args({"--quoting-style=locale", "x"})
                           .timeout(std::chrono::seconds(10)));
        EXPECT_FALSE(r.timed_out) << c.dir;
        EXPECT_BYTES_EQ(c.expected, r.out) << c.dir;
        EXPECT_EQ(0, r.status) << c.dir << r;
    }
}

// Standard output on a pipe or a terminal, with the control characters
// ESC and TAB in names: only an explicit request shows them raw.
TEST(ControlChars, TerminalGetsQuestionMarksUnlessRawIsAsked) {
    Fixture fx;
    const std::string esc = "e\x1b[2Jx";
    const std::vector<std::string> names = {esc, "t\tb"};
    for (const auto &n : names)
        fx.file(n);
    const std::vector<std::string> raw = names;
    const std::vector<std::string> qmarks = {"e?[2Jx", "t?b"};
    const std::vector<std::string> escapes = {"e\\033[2Jx", "t\\tb"};
    auto on_terminal = [&](const char *prog) {
        return std::move(vek_in(fx, prog).args({"-1", "-U"}).terminal(24, 80));
    };
    expect_cases(vek_in(fx).args({"-1", "-U"}),
                 {
                     {{}, lines(raw)},
                     {{"-q"}, lines(qmarks)},
                     {{"--hide-control-chars"}, lines(qmarks)},
                 },
                 names);
    expect_cases(on_terminal("vek"),
                 {
                     {{}, lines(qmarks)},
                     {{"-N"}, lines(qmarks)},
                     {{"--quoting-style=shell"}, lines({"'e?[2Jx'", "'t?b'"})},
                     {{"-b"}, lines(escapes)},
                     {{"--show-control-chars"}, lines(raw)},
                     {{"--show-control-chars", "-q"}, lines(qmarks)},
                     {{"-q", "--show-control-chars"}, lines(raw)},
                 },
                 names);
    expect_case(vek_in(fx, "vekcol").args({"-1", "-U"}), {{}, lines(escapes)}, names);
    expect_cases(on_terminal("vekcol"),
                 {
                     {{}, lines(escapes)},
                     {{"-q"}, lines(escapes)},
                     // -N asks for raw names, and vekcol shows control characters as-is.
                     {{"-N"}, lines(raw)},
                     {{"-N", "-q"}, lines(qmarks)},
                 },
                 names);
    expect_case(on_terminal("veklong"),
                {{"-lgo", "--time-style=+T"},
                 lines({"-rw-r--r-- 1 0 T e\\033[2Jx", "-rw-r--r-- 1 0 T t\\tb"})},
                names);
}

// Headings and link targets are sanitised like names.
TEST(ControlChars, HeadingsAndLinkTargetsOnATerminal) {
    Fixture fx;
    fx.file("e\x1b[2Jd/in\a").symlink("l", "e\x1b[2Jd").file("f");
    expect_cases(vek_in(fx).terminal(24, 80),
                 {
                     {{"-lgo", "--time-style=+T", "l"}, "lrwxrwxrwx 1 6 T l -> e?[2Jd\n"},
                     {{"-C", "f", "e\x1b[2Jd"}, "f\n\ne?[2Jd:\nin?\n"},
                     {{"--show-control-chars", "-C", "f", "e\x1b[2Jd"}, "f\n\ne\x1b[2Jd:\nin\a\n"},
                 });
}

TEST(ControlChars, QuestionMarksAndWidths) {
    Fixture fx;
    const std::vector<std::string> names = {"nl\nx",  "inv\xff\xfe", "z\xe4\xb8", kWideUtf8,
                                            kControl, "p$q@r`s",     "e\x1b[2Jx"};
    for (const auto &n : names)
        fx.file(n);
    const std::vector<std::string> options = {"-q", "-1", "-U"};
    const std::string unibyte = lines({"nl?x", "inv??", "z??", "???", "?ctl", "p$q@r`s", "e?[2Jx"});
    // One '?' per invalid byte, one for a truncated tail, wide characters kept.
    expect_case(vek_in(fx).locale("C.UTF-8"),
                {options, lines({"nl?x", "inv??", "z?", kWideUtf8, "?ctl", "p$q@r`s", "e?[2Jx"})},
                names);
    // Without multibyte characters every byte from 0x80 on is replaced.
    expect_case(vek_in(fx).locale("C"), {options, unibyte}, names);
    expect_case(vek_in(fx).locale("POSIX"), {options, unibyte}, names);
}

// The comma format starts a new line unless the next entry with its ", "
// stays below the width, which shows how wide each name was measured.
TEST(ControlChars, NamesAreMeasuredInColumns) {
    Fixture fx;
    const std::string two_wide = kWideUtf8 + kWideUtf8;  // 6 bytes, 4 columns
    fx.file(two_wide).file("a\nb").file(kWideUtf8).file("x");
    expect_cases(vek_in(fx).locale("C.UTF-8").args({"-m", "-U"}),
                 {
                     {{"-w", "8", two_wide, "x"}, two_wide + ", x\n"},
                     {{"-w", "7", two_wide, "x"}, two_wide + ",\nx\n"},
                     {{"-q", "-w", "8", two_wide, "x"}, two_wide + ", x\n"},
                     {{"-q", "-w", "7", two_wide, "x"}, two_wide + ",\nx\n"},
                     // '?' counts one column; a raw newline counts none.
                     {{"-q", "-w", "7", "a\nb", "x"}, "a?b, x\n"},
                     {{"-q", "-w", "6", "a\nb", "x"}, "a?b,\nx\n"},
                     {{"-w", "6", "a\nb", "x"}, "a\nb, x\n"},
                     {{"-w", "5", "a\nb", "x"}, "a\nb,\nx\n"},
                 });
    // In a unibyte locale only printable bytes count.
    expect_cases(vek_in(fx).locale("C").args({"-m", "-U"}),
                 {
                     {{"-w", "4", kWideUtf8, "x"}, kWideUtf8 + ", x\n"},
                     {{"-w", "3", kWideUtf8, "x"}, kWideUtf8 + ",\nx\n"},
                     {{"-q", "-w", "7", kWideUtf8, "x"}, "???, x\n"},
                     {{"-q", "-w", "6", kWideUtf8, "x"}, "???,\nx\n"},
                     // Escapes are printable text.
                     {{"-b", "-w", "16", kWideUtf8, "x"}, "\\344\\270\\255, x\n"},
                     {{"-b", "-w", "15", kWideUtf8, "x"}, "\\344\\270\\255,\nx\n"},
                 });
}

TEST(Indicators, EveryFileType) {
    Fixture fx;
    fx.dir("t/d")
        .file("t/f")
        .file("t/x", "", 0755)
        .symlink("t/l", "f")
        .symlink("t/ld", "d")
        .fifo("t/p")
        .socket("t/s");
    const std::string none = "d\nf\nl\nld\np\ns\nx\n";
    const std::string slash = "d/\nf\nl\nld\np\ns\nx\n";
    const std::string file_type = "d/\nf\nl@\nld@\np|\ns=\nx\n";
    const std::string classify = "d/\nf\nl@\nld@\np|\ns=\nx*\n";
    expect_cases(vek_in(fx),
                 {
                     {{}, none},
                     {{"--indicator-style=none"}, none},
                     {{"-p"}, slash},
                     {{"--indicator-style=slash"}, slash},
                     {{"--file-type"}, file_type},
                     {{"--indicator-style=file-type"}, file_type},
                     {{"-F"}, classify},
                     {{"--classify"}, classify},
                     {{"--indicator-style=classify"}, classify},
                     {{"-F", "--indicator-style=none"}, none},
                     {{"-F", "-p"}, slash},
                     {{"-p", "--file-type"}, file_type},
                     // The indicator counts one column in the layout.
                     {{"-C", "-F"}, "d/  f  l@  ld@\tp|  s=\tx*\n"},
                 },
                 {"t"});
}

TEST(Indicators, DevicesGetNone) {
    Fixture fx;
    if (!fx.device("t/c", Device::character, 1, 3) || !fx.device("t/b", Device::block, 7, 0))
        GTEST_SKIP() << "making device files needs privilege";
    fx.file("t/f");
    expect_cases(vek_in(fx),
                 {
                     {{"-F"}, "b\nc\nf\n"},
                     {{"--file-type"}, "b\nc\nf\n"},
                     {{"-p"}, "b\nc\nf\n"},
                 },
                 {"t"});
}

// In the long format a link's own line gets no indicator; its target gets
// the indicator of the file it reaches.
TEST(Indicators, LinkTargetsInTheLongFormat) {
    Fixture fx;
    fx.dir("d")
        .file("f")
        .file("x", "", 0755)
        .symlink("l", "f")
        .symlink("ld", "d")
        .symlink("lx", "x")
        .symlink("dang", "nowhere");
    const std::string plain = text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d
lrwxrwxrwx 1 1 T lx -> x
)");
    expect_cases(vek_in(fx).args({"-lgo", "--time-style=+T"}),
                 {
                     {{"--indicator-style=none"}, plain},
                     // The target's type is only looked up for the styles that mark links.
                     {{"-p"}, plain},
                     {{"--file-type"}, text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d/
lrwxrwxrwx 1 1 T lx -> x
)")},
                     {{"-F"}, text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d/
lrwxrwxrwx 1 1 T lx -> x*
)")},
                 },
                 {"dang", "l", "ld", "lx"});
}

// With --file-type or -F the indicator characters in names are quoted by
// the styles that honour extra characters, so they cannot be mistaken for
// indicators; -F leaves '*' alone.
TEST(Indicators, IndicatorCharactersInNamesAreQuoted) {
    Fixture fx;
    fx.file("q/a@b").file("q/e=").file("q/g>").file("q/v|").file("q/w*");
    expect_cases(vek_in(fx),
                 {
                     {{"-b"}, "a@b\ne=\ng>\nv|\nw*\n"},
                     {{"-b", "--file-type"}, "a\\@b\ne\\=\ng\\>\nv\\|\nw\\*\n"},
                     {{"-b", "-F"}, "a\\@b\ne\\=\ng\\>\nv\\|\nw*\n"},
                     {{"--quoting-style=shell"}, "a@b\n'e='\n'g>'\n'v|'\n'w*'\n"},
                     {{"--quoting-style=shell", "--file-type"}, "'a@b'\n'e='\n'g>'\n'v|'\n'w*'\n"},
                     // Quoted by the outer quotes, not by backslashes.
                     {{"--quoting-style=c-maybe", "--file-type"},
                      "\"a@b\"\n\"e=\"\n\"g>\"\n\"v|\"\n\"w*\"\n"},
                     {{"-N", "--file-type"}, "a@b\ne=\ng>\nv|\nw*\n"},
                 },
                 {"q"});
}

// Headings use their own record: ':' is quoted where the style allows it,
// a space is not quoted by the escape style.
TEST(Headings, QuotedWithTheDirectoryRecord) {
    Fixture fx;
    fx.file("d:c/x y").file("s p/x y").file("t\tab/x y");
    auto listing = [](const std::string &h1, const std::string &h2, const std::string &h3,
                      const std::string &entry) {
        return h1 + ":\n" + entry + "\n\n" + h2 + ":\n" + entry + "\n\n" + h3 + ":\n" + entry +
               "\n";
    };
    const std::vector<std::string> operands = {"d:c", "s p", "t\tab"};
    expect_cases(
        vek_in(fx).locale("C"),
        {
            {{}, listing("d:c", "s p", "t\tab", "x y")},
            {{"-N"}, listing("d:c", "s p", "t\tab", "x y")},
            {{"-b"}, listing("d\\:c", "s p", "t\\tab", "x\\ y")},
            {{"-Q"}, listing("\"d\\:c\"", "\"s p\"", "\"t\\tab\"", "\"x y\"")},
            // Once quoted, the colon needs no backslash.
            {{"--quoting-style=c-maybe"}, listing("\"d:c\"", "s p", "\"t\\tab\"", "x y")},
            {{"--quoting-style=shell"}, listing("'d:c'", "'s p'", "'t\tab'", "'x y'")},
            {{"--quoting-style=shell-always"}, listing("'d:c'", "'s p'", "'t\tab'", "'x y'")},
            {{"--quoting-style=locale"}, listing("'d\\:c'", "'s p'", "'t\\tab'", "'x y'")},
            {{"--quoting-style=clocale"}, listing("\"d\\:c\"", "\"s p\"", "\"t\\tab\"", "\"x y\"")},
            {{"-q"}, listing("d:c", "s p", "t?ab", "x y")},
        },
        operands);
    expect_case(vek_in(fx).locale("C.UTF-8"),
                {{"--quoting-style=locale"},
                 listing(kUtf8Left + "d\\:c" + kUtf8Right, kUtf8Left + "s p" + kUtf8Right,
                         kUtf8Left + "t\\tab" + kUtf8Right, kUtf8Left + "x y" + kUtf8Right)},
                operands);
}

TEST(Headings, RecursiveHeadingsQuoteTheWholePath) {
    Fixture fx;
    fx.file("d:c/s p/f");
    expect_case(vek_in(fx), {{"-R", "-b", "d:c"}, text(R"(
d\:c:
s\ p

d\:c/s p:
f
)")});
}

// Names whose quoted form outgrows the 8 KiB buffer are written whole.
TEST(LongNames, QuotedFormIsNeverCut) {
    Fixture fx;
    const std::string controls(250, '\x01');  // 250 bytes, 1000 once escaped
    const std::string target(2500, '\x01');   // 10000 bytes once escaped
    fx.file("n/" + controls).symlink("lnk", target);

    const std::string escaped_name = repeat("\\001", 250);
    const std::string link_line = "lrwxrwxrwx 1 2500 T lnk -> ";
    expect_cases(vek_in(fx), {
                                 {{"-b", "n"}, escaped_name + "\n"},
                                 {{"-Q", "n"}, "\"" + escaped_name + "\"\n"},
                                 {{"-C", "-b", "n"}, escaped_name + "\n"},
                                 {{"-lgo", "--time-style=+T", "-b", "lnk"},
                                  link_line + repeat("\\001", 2500) + "\n"},
                             });
    expect_case(vek_in(fx).terminal(24, 80),
                {{"-lgo", "--time-style=+T", "lnk"}, link_line + std::string(2500, '?') + "\n"});
}

TEST(LongNames, DeepHeadingIsNeverCut) {
    // 18 levels of 200 control characters: 3617 bytes, below the system's
    // path limit, and 14417 bytes once escaped.
    Fixture fx;
    const std::string component(200, '\x01');
    std::string deep = component;
    for (int i = 1; i < 18; i++)
        deep += "/" + component;
    fx.file(deep + "/end").file("f");
    std::string quoted = repeat("\\001", 200);
    for (int i = 1; i < 18; i++)
        quoted.append("/").append(repeat("\\001", 200));
    ASSERT_EQ(14417u, quoted.size());

    expect_case(vek_in(fx), {{"-b", "f", deep}, "f\n\n" + quoted + ":\nend\n"});
}

TEST(LongNames, TooLongOperandIsReportedWhole) {
    // 10000 bytes is beyond the system's path limit: the operand cannot be
    // listed, and the diagnostic shows all of it.
    Fixture fx;
    const std::string name = repeat("a/", 5000);
    expect_case(vek_in(fx),
                {{name}, "", "vek: cannot access " + name + ": File name too long\n", 2});
}

// Diagnostics quote names in the default style, and never show control
// characters raw, whatever the style.
TEST(Diagnostics, NamesInMessagesAreEscaped) {
    Fixture fx;
    const std::string esc = "no\x1b[31mpe\nx";
    // Standard error shares the terminal, so the messages arrive as output.
    auto on_terminal = [&](const char *prog) {
        return std::move(vek_in(fx, prog).terminal(24, 80).stderr_on_terminal());
    };
    auto missing = [](const std::string &shown) {
        return "vek: cannot access " + shown + ": No such file or directory\n";
    };
    const std::string esc_shown = "no\\033[31mpe\\nx";
    expect_cases(on_terminal("vek"),
                 {
                     {{esc}, missing(esc_shown), "", 2},
                     {{"miss ing"}, missing("miss ing"), "", 2},
                     {{"a:b"}, missing("a:b"), "", 2},
                     {{"-q", esc}, missing(esc_shown), "", 2},
                     {{"--show-control-chars", esc}, missing(esc_shown), "", 2},
                     {{"-Q", "miss ing"}, missing("\"miss ing\""), "", 2},
                     {{"-Q", esc}, missing("\"" + esc_shown + "\""), "", 2},
                     {{"-Q", "a:b"}, missing("\"a\\:b\""), "", 2},
                     // The space is quoted for entry names only.
                     {{"-b", "miss ing"}, missing("miss ing"), "", 2},
                     {{"-b", "a:b"}, missing("a\\:b"), "", 2},
                     {{"--quoting-style=shell", "miss ing"}, missing("'miss ing'"), "", 2},
                     {{"--quoting-style=shell", esc}, missing("'" + esc_shown + "'"), "", 2},
                     {{"miss ing"}, missing("'miss ing'"), "", 2, quoting_style("shell-always")},
                 });
    expect_case(
        on_terminal("vekcol"),
        {{esc}, "vekcol: cannot access " + esc_shown + ": No such file or directory\n", "", 2});
    expect_case(on_terminal("veklong"),
                {{"a:b"}, "veklong: cannot access a\\:b: No such file or directory\n", "", 2});
}

// The recorded offsets of a name span exactly the bytes written for it,
// quotes and escapes included.
TEST(Positions, OffsetsSpanTheQuotedName) {
    Fixture fx;
    fx.file("d:c/a b").file("e/f");
    expect_case(vek_in(fx), {{"-lgoD", "--time-style=+T", "-Q", "d:c", "e"}, text(R"(
  "d\:c":
  total 0
  -rw-r--r-- 1 0 T "a b"

  "e":
  total 0
  -rw-r--r-- 1 0 T "f"
//NIMBE// 39 44 82 85
//SUBNIMBE// 2 8 48 51
//NIMBE-OPTIONS// --quoting-style=c
)")});
}

}  // namespace
}  // namespace vek::e2e
