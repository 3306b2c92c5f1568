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

std::string joined_lines(const std::vector<std::string> &each) {
    std::string out;
    for (const auto &line : each)
        out += line + "\n";
    return out;
}

Command vek_in(const Fixture &fx, const char *prog = "vek") {
    return std::move(Command(program(prog)).cwd(fx.root()));
}

Command with_args(Command spec, const std::vector<std::string> &args) {
    for (const auto &a : args)
        spec.arg(a);
    return spec;
}

// Makes every name a file of FX.
void make_files(Fixture &fx, const std::vector<std::string> &names) {
    for (const auto &n : names)
        fx.file(n);
}

// One run of PROGRAM with OPTIONS (and QUOTING_STYLE when given) over names
// given as operands, in command-line order.
struct StyleCase {
    const char *program;
    std::vector<std::string> options;
    std::vector<std::string> expected;
    const char *quoting_style_env = nullptr;
    std::string err = "";
};

void check_styles(const Fixture &fx, const std::string &locale,
                  const std::vector<std::string> &names, const std::vector<StyleCase> &cases) {
    for (const auto &c : cases) {
        Command spec = vek_in(fx, c.program).locale(locale).args({"-1", "-U"});
        if (c.quoting_style_env) spec.env("QUOTING_STYLE", c.quoting_style_env);
        spec = with_args(std::move(spec), c.options);
        Result r = run(with_args(std::move(spec.arg("--")), names));
        std::string label = std::string(c.program) + " " + locale;
        for (const auto &o : c.options)
            label += " " + o;
        if (c.quoting_style_env) label += std::string(" QUOTING_STYLE=") + c.quoting_style_env;
        EXPECT_BYTES_EQ(joined_lines(c.expected), r.out) << label;
        EXPECT_BYTES_EQ(c.err, r.err) << label;
        EXPECT_EQ(0, r.status) << label;
    }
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
    const std::vector<StyleCase> cases = {
        {"vek", {}, raw},
        {"vek", {"-N"}, raw},
        {"vek", {"--literal"}, raw},
        {"vek", {"--quoting-style=literal"}, raw},
        {"vek", {"-b"}, escape},
        {"vek", {"--escape"}, escape},
        {"vek", {"--quoting-style=escape"}, escape},
        {"vek", {"-Q"}, c_style},
        {"vek", {"--quote-name"}, c_style},
        {"vek", {"--quoting-style=c"}, c_style},
        {"vek",
         {"--quoting-style=c-maybe"},
         {"a b", "it's", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"", "\"inv\\377\"",
          "\"\\344\\270\\255\"", "plain"}},
        {"vek", {"--quoting-style=shell"}, shell},
        {"vek", {"--quoting-style=shell-always"}, shell_always},
        {"vek",
         {"--quoting-style=locale"},
         {"'a b'", "'it\\'s'", "'tab\\there'", "'nl\\nx'", "'\\001ctl'", "'inv\\377'",
          "'\\344\\270\\255'", "'plain'"}},
        {"vek", {"--quoting-style=clocale"}, c_style},
        // The last quoting option wins; options override the environment.
        {"vek", {"-b", "-Q"}, c_style},
        {"vek", {"-Q", "--quoting-style=shell", "-N"}, raw},
        {"vek", {}, shell, "shell"},
        {"vek", {}, c_style, "c"},
        {"vek", {"-N"}, raw, "escape"},
        {"vek",
         {},
         raw,
         "bogus",
         "vek: ignoring invalid value of environment variable QUOTING_STYLE: bogus\n"},
        // The other personalities escape by default.
        {"vekcol", {}, escape},
        {"vekcol", {"-N"}, raw},
        {"vekcol", {}, shell_always, "shell-always"},
    };
    check_styles(fx, "C", kNames, cases);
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
    const std::vector<StyleCase> cases = {
        {"vek", {}, names},
        {"vek",
         {"-b"},
         {"a\\ b", "it's", "tab\\there", "nl\\nx", "\\001ctl", "inv\\377", kWideUtf8, "plain",
          right_mark}},
        {"vek",
         {"-Q"},
         {"\"a b\"", "\"it's\"", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"", "\"inv\\377\"",
          "\"" + kWideUtf8 + "\"", "\"plain\"", "\"" + right_mark + "\""}},
        {"vek",
         {"--quoting-style=c-maybe"},
         {"a b", "it's", "\"tab\\there\"", "\"nl\\nx\"", "\"\\001ctl\"", "\"inv\\377\"", kWideUtf8,
          "plain", right_mark}},
        {"vek",
         {"--quoting-style=shell"},
         {"'a b'", "'it'\\''s'", "'tab\there'", "'nl\nx'", kControl, kInvalid, kWideUtf8, "plain",
          right_mark}},
        {"vek", {"--quoting-style=locale"}, locale_style},
        // In a UTF-8 locale both locale styles use the same marks.
        {"vek", {"--quoting-style=clocale"}, locale_style},
    };
    check_styles(fx, "C.UTF-8", names, cases);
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
    const std::vector<StyleCase> cases = {
        {"vek", {"--quoting-style=locale"}, locale_style},
        {"vek", {"--quoting-style=clocale"}, locale_style},
        {"vek", {"-b"}, {"a\\ b", "it's", "tab\\there", wide, backslash_trail, "\xe2\x80\\230"}},
        // The backslash inside the character makes the shell style quote.
        {"vek",
         {"--quoting-style=shell"},
         {"'a b'", "'it'\\''s'", "'tab\there'", wide, "'" + backslash_trail + "'", kUtf8Left}},
    };
    check_styles(fx, kGb18030, names, cases);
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
    struct Case {
        const char *program;
        bool terminal;
        std::vector<std::string> options;
        std::vector<std::string> expected;
    } const cases[] = {
        {"vek", false, {}, raw},
        {"vek", false, {"-q"}, qmarks},
        {"vek", false, {"--hide-control-chars"}, qmarks},
        {"vek", true, {}, qmarks},
        {"vek", true, {"-N"}, qmarks},
        {"vek", true, {"--quoting-style=shell"}, {"'e?[2Jx'", "'t?b'"}},
        {"vek", true, {"-b"}, escapes},
        {"vek", true, {"--show-control-chars"}, raw},
        {"vek", true, {"--show-control-chars", "-q"}, qmarks},
        {"vek", true, {"-q", "--show-control-chars"}, raw},
        {"vekcol", true, {}, escapes},
        {"vekcol", false, {}, escapes},
        {"vekcol", true, {"-q"}, escapes},
        // -N asks for raw names, and vekcol shows control characters as-is.
        {"vekcol", true, {"-N"}, raw},
        {"vekcol", true, {"-N", "-q"}, qmarks},
        {"veklong",
         true,
         {"-lgo", "--time-style=+T"},
         {"-rw-r--r-- 1 0 T e\\033[2Jx", "-rw-r--r-- 1 0 T t\\tb"}},
    };
    for (const auto &c : cases) {
        Command spec = with_args(vek_in(fx, c.program).args({"-1", "-U"}), c.options);
        if (c.terminal) spec.terminal(24, 80);
        Result r = run(with_args(std::move(spec), names));
        std::string label = std::string(c.program) + (c.terminal ? " on a terminal" : " on a pipe");
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(joined_lines(c.expected), r.out) << label;
        EXPECT_EQ(0, r.status) << label;
    }
}

// Headings and link targets are sanitised like names.
TEST(ControlChars, HeadingsAndLinkTargetsOnATerminal) {
    Fixture fx;
    fx.file("e\x1b[2Jd/in\a").symlink("l", "e\x1b[2Jd").file("f");
    Result r = run(vek_in(fx).args({"-lgo", "--time-style=+T", "l"}).terminal(24, 80));
    EXPECT_BYTES_EQ("lrwxrwxrwx 1 6 T l -> e?[2Jd\n", r.out);
    EXPECT_EQ(0, r.status) << r;
    r = run(vek_in(fx).args({"-C", "f", "e\x1b[2Jd"}).terminal(24, 80));
    EXPECT_BYTES_EQ("f\n\ne?[2Jd:\nin?\n", r.out);
    r = run(vek_in(fx).args({"--show-control-chars", "-C", "f", "e\x1b[2Jd"}).terminal(24, 80));
    EXPECT_BYTES_EQ("f\n\ne\x1b[2Jd:\nin\a\n", r.out);
}

TEST(ControlChars, QuestionMarksAndWidths) {
    Fixture fx;
    const std::vector<std::string> names = {"nl\nx",  "inv\xff\xfe", "z\xe4\xb8", kWideUtf8,
                                            kControl, "p$q@r`s",     "e\x1b[2Jx"};
    for (const auto &n : names)
        fx.file(n);
    struct Case {
        const char *locale;
        std::vector<std::string> expected;
    } const cases[] = {
        // One '?' per invalid byte, one for a truncated tail, wide characters kept.
        {"C.UTF-8", {"nl?x", "inv??", "z?", kWideUtf8, "?ctl", "p$q@r`s", "e?[2Jx"}},
        // Without multibyte characters every byte from 0x80 on is replaced.
        {"C", {"nl?x", "inv??", "z??", "???", "?ctl", "p$q@r`s", "e?[2Jx"}},
        {"POSIX", {"nl?x", "inv??", "z??", "???", "?ctl", "p$q@r`s", "e?[2Jx"}},
    };
    for (const auto &c : cases) {
        Result r = run(with_args(vek_in(fx).locale(c.locale).args({"-q", "-1", "-U"}), names));
        EXPECT_BYTES_EQ(joined_lines(c.expected), r.out) << c.locale;
    }
}

// The comma format starts a new line unless the next entry with its ", "
// stays below the width, which shows how wide each name was measured.
TEST(ControlChars, NamesAreMeasuredInColumns) {
    Fixture fx;
    const std::string two_wide = kWideUtf8 + kWideUtf8;  // 6 bytes, 4 columns
    fx.file(two_wide).file("a\nb").file(kWideUtf8).file("x");
    struct Case {
        const char *locale;
        std::vector<std::string> options;
        std::string first;
        std::string expected;
    } const cases[] = {
        {"C.UTF-8", {"-w", "8"}, two_wide, two_wide + ", x\n"},
        {"C.UTF-8", {"-w", "7"}, two_wide, two_wide + ",\nx\n"},
        {"C.UTF-8", {"-q", "-w", "8"}, two_wide, two_wide + ", x\n"},
        {"C.UTF-8", {"-q", "-w", "7"}, two_wide, two_wide + ",\nx\n"},
        // '?' counts one column; a raw newline counts none.
        {"C.UTF-8", {"-q", "-w", "7"}, "a\nb", "a?b, x\n"},
        {"C.UTF-8", {"-q", "-w", "6"}, "a\nb", "a?b,\nx\n"},
        {"C.UTF-8", {"-w", "6"}, "a\nb", "a\nb, x\n"},
        {"C.UTF-8", {"-w", "5"}, "a\nb", "a\nb,\nx\n"},
        // In a unibyte locale only printable bytes count.
        {"C", {"-w", "4"}, kWideUtf8, kWideUtf8 + ", x\n"},
        {"C", {"-w", "3"}, kWideUtf8, kWideUtf8 + ",\nx\n"},
        {"C", {"-q", "-w", "7"}, kWideUtf8, "???, x\n"},
        {"C", {"-q", "-w", "6"}, kWideUtf8, "???,\nx\n"},
        // Escapes are printable text.
        {"C", {"-b", "-w", "16"}, kWideUtf8, "\\344\\270\\255, x\n"},
        {"C", {"-b", "-w", "15"}, kWideUtf8, "\\344\\270\\255,\nx\n"},
    };
    for (const auto &c : cases) {
        Command spec = with_args(vek_in(fx).locale(c.locale).args({"-m", "-U"}), c.options);
        Result r = run(spec.args({c.first, "x"}));
        std::string label = std::string(c.locale) + " " + escaped(c.first);
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(c.expected, r.out) << label;
    }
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
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } const cases[] = {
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
    };
    for (const auto &c : cases) {
        Result r = run(with_args(vek_in(fx), c.options).arg("t"));
        std::string label;
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(c.expected, r.out) << label;
        EXPECT_EQ(0, r.status) << label;
    }
}

TEST(Indicators, DevicesGetNone) {
    Fixture fx;
    if (!fx.device("t/c", Device::character, 1, 3) || !fx.device("t/b", Device::block, 7, 0))
        GTEST_SKIP() << "making device files needs privilege";
    fx.file("t/f");
    for (const char *option : {"-F", "--file-type", "-p"}) {
        Result r = run(vek_in(fx).args({option, "t"}));
        EXPECT_BYTES_EQ("b\nc\nf\n", r.out) << option;
    }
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
    struct Case {
        const char *option;
        std::string expected;
    } const cases[] = {
        {"--indicator-style=none", text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d
lrwxrwxrwx 1 1 T lx -> x
)")},
        // The target's type is only looked up for the styles that mark links.
        {"-p", text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d
lrwxrwxrwx 1 1 T lx -> x
)")},
        {"--file-type", text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d/
lrwxrwxrwx 1 1 T lx -> x
)")},
        {"-F", text(R"(
lrwxrwxrwx 1 7 T dang -> nowhere
lrwxrwxrwx 1 1 T l -> f
lrwxrwxrwx 1 1 T ld -> d/
lrwxrwxrwx 1 1 T lx -> x*
)")},
    };
    for (const auto &c : cases) {
        Result r =
            run(vek_in(fx).args({"-lgo", "--time-style=+T", c.option, "dang", "l", "ld", "lx"}));
        EXPECT_BYTES_EQ(c.expected, r.out) << c.option;
        EXPECT_EQ(0, r.status) << c.option;
    }
}

// With --file-type or -F the indicator characters in names are quoted by
// the styles that honour extra characters, so they cannot be mistaken for
// indicators; -F leaves '*' alone.
TEST(Indicators, IndicatorCharactersInNamesAreQuoted) {
    Fixture fx;
    fx.file("q/a@b").file("q/e=").file("q/g>").file("q/v|").file("q/w*");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } const cases[] = {
        {{"-b"}, "a@b\ne=\ng>\nv|\nw*\n"},
        {{"-b", "--file-type"}, "a\\@b\ne\\=\ng\\>\nv\\|\nw\\*\n"},
        {{"-b", "-F"}, "a\\@b\ne\\=\ng\\>\nv\\|\nw*\n"},
        {{"--quoting-style=shell"}, "a@b\n'e='\n'g>'\n'v|'\n'w*'\n"},
        {{"--quoting-style=shell", "--file-type"}, "'a@b'\n'e='\n'g>'\n'v|'\n'w*'\n"},
        // Quoted by the outer quotes, not by backslashes.
        {{"--quoting-style=c-maybe", "--file-type"}, "\"a@b\"\n\"e=\"\n\"g>\"\n\"v|\"\n\"w*\"\n"},
        {{"-N", "--file-type"}, "a@b\ne=\ng>\nv|\nw*\n"},
    };
    for (const auto &c : cases) {
        Result r = run(with_args(vek_in(fx), c.options).arg("q"));
        std::string label;
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(c.expected, r.out) << label;
    }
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
    struct Case {
        const char *locale;
        std::vector<std::string> options;
        std::string expected;
    } const cases[] = {
        {"C", {}, listing("d:c", "s p", "t\tab", "x y")},
        {"C", {"-N"}, listing("d:c", "s p", "t\tab", "x y")},
        {"C", {"-b"}, listing("d\\:c", "s p", "t\\tab", "x\\ y")},
        {"C", {"-Q"}, listing("\"d\\:c\"", "\"s p\"", "\"t\\tab\"", "\"x y\"")},
        // Once quoted, the colon needs no backslash.
        {"C", {"--quoting-style=c-maybe"}, listing("\"d:c\"", "s p", "\"t\\tab\"", "x y")},
        {"C", {"--quoting-style=shell"}, listing("'d:c'", "'s p'", "'t\tab'", "'x y'")},
        {"C", {"--quoting-style=shell-always"}, listing("'d:c'", "'s p'", "'t\tab'", "'x y'")},
        {"C", {"--quoting-style=locale"}, listing("'d\\:c'", "'s p'", "'t\\tab'", "'x y'")},
        {"C",
         {"--quoting-style=clocale"},
         listing("\"d\\:c\"", "\"s p\"", "\"t\\tab\"", "\"x y\"")},
        {"C.UTF-8",
         {"--quoting-style=locale"},
         listing(kUtf8Left + "d\\:c" + kUtf8Right, kUtf8Left + "s p" + kUtf8Right,
                 kUtf8Left + "t\\tab" + kUtf8Right, kUtf8Left + "x y" + kUtf8Right)},
        {"C", {"-q"}, listing("d:c", "s p", "t?ab", "x y")},
    };
    for (const auto &c : cases) {
        Result r =
            run(with_args(vek_in(fx).locale(c.locale), c.options).args({"d:c", "s p", "t\tab"}));
        std::string label = c.locale;
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(c.expected, r.out) << label;
        EXPECT_EQ(0, r.status) << label;
    }
}

TEST(Headings, RecursiveHeadingsQuoteTheWholePath) {
    Fixture fx;
    fx.file("d:c/s p/f");
    Result r = run(vek_in(fx).args({"-R", "-b", "d:c"}));
    EXPECT_BYTES_EQ(text(R"(
d\:c:
s\ p

d\:c/s p:
f
)"),
                    r.out);
}

// Names whose quoted form outgrows the 8 KiB buffer are written whole.
TEST(LongNames, QuotedFormIsNeverCut) {
    Fixture fx;
    const std::string controls(250, '\x01');  // 250 bytes, 1000 once escaped
    const std::string target(2500, '\x01');   // 10000 bytes once escaped
    fx.file("n/" + controls).symlink("lnk", target);

    Result r = run(vek_in(fx).args({"-b", "n"}));
    EXPECT_BYTES_EQ(repeat("\\001", 250) + "\n", r.out);
    r = run(vek_in(fx).args({"-Q", "n"}));
    EXPECT_BYTES_EQ(std::string("\"").append(repeat("\\001", 250)).append("\"\n"), r.out);
    r = run(vek_in(fx).args({"-C", "-b", "n"}));
    EXPECT_BYTES_EQ(repeat("\\001", 250) + "\n", r.out);

    r = run(vek_in(fx).args({"-lgo", "--time-style=+T", "-b", "lnk"}));
    EXPECT_BYTES_EQ(std::string("lrwxrwxrwx 1 2500 T lnk -> ").append(repeat("\\001", 2500)) + "\n",
                    r.out);
    r = run(vek_in(fx).args({"-lgo", "--time-style=+T", "lnk"}).terminal(24, 80));
    EXPECT_BYTES_EQ(std::string("lrwxrwxrwx 1 2500 T lnk -> ").append(2500, '?') + "\n", r.out);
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

    Result r = run(vek_in(fx).args({"-b", "f", deep}));
    EXPECT_BYTES_EQ("f\n\n" + quoted + ":\nend\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(LongNames, TooLongOperandIsReportedWhole) {
    // 10000 bytes is beyond the system's path limit: the operand cannot be
    // listed, and the diagnostic shows all of it.
    Fixture fx;
    const std::string name = repeat("a/", 5000);
    Result r = run(vek_in(fx).arg(name));
    EXPECT_BYTES_EQ("", r.out);
    EXPECT_BYTES_EQ("vek: cannot access " + name + ": File name too long\n", r.err);
    EXPECT_EQ(2, r.status);
}

// Diagnostics quote names in the default style, and never show control
// characters raw, whatever the style.
TEST(Diagnostics, NamesInMessagesAreEscaped) {
    Fixture fx;
    const std::string esc = "no\x1b[31mpe\nx";
    struct Case {
        const char *program;
        std::vector<std::string> options;
        std::string operand;
        std::string shown;
        const char *quoting_style_env = nullptr;
    } const cases[] = {
        {"vek", {}, esc, "no\\033[31mpe\\nx"},
        {"vek", {}, "miss ing", "miss ing"},
        {"vek", {}, "a:b", "a:b"},
        {"vek", {"-q"}, esc, "no\\033[31mpe\\nx"},
        {"vek", {"--show-control-chars"}, esc, "no\\033[31mpe\\nx"},
        {"vek", {"-Q"}, "miss ing", "\"miss ing\""},
        {"vek", {"-Q"}, esc, "\"no\\033[31mpe\\nx\""},
        {"vek", {"-Q"}, "a:b", "\"a\\:b\""},
        // The space is quoted for entry names only.
        {"vek", {"-b"}, "miss ing", "miss ing"},
        {"vek", {"-b"}, "a:b", "a\\:b"},
        {"vek", {"--quoting-style=shell"}, "miss ing", "'miss ing'"},
        {"vek", {"--quoting-style=shell"}, esc, "'no\\033[31mpe\\nx'"},
        {"vek", {}, "miss ing", "'miss ing'", "shell-always"},
        {"vekcol", {}, esc, "no\\033[31mpe\\nx"},
        {"veklong", {}, "a:b", "a\\:b"},
    };
    for (const auto &c : cases) {
        Command spec = with_args(vek_in(fx, c.program), c.options);
        if (c.quoting_style_env) spec.env("QUOTING_STYLE", c.quoting_style_env);
        Result r = run(spec.arg(c.operand).terminal(24, 80).stderr_on_terminal());
        std::string label = std::string(c.program) + " " + escaped(c.operand);
        for (const auto &o : c.options)
            label += " " + o;
        EXPECT_BYTES_EQ(
            std::string(c.program) + ": cannot access " + c.shown + ": No such file or directory\n",
            r.out)
            << label;
        EXPECT_EQ(2, r.status) << label << r;
    }
}

// The recorded offsets of a name span exactly the bytes written for it,
// quotes and escapes included.
TEST(Positions, OffsetsSpanTheQuotedName) {
    Fixture fx;
    fx.file("d:c/a b").file("e/f");
    Result r = run(vek_in(fx).args({"-lgoD", "--time-style=+T", "-Q", "d:c", "e"}));
    EXPECT_BYTES_EQ(text(R"(
  "d\:c":
  total 0
  -rw-r--r-- 1 0 T "a b"

  "e":
  total 0
  -rw-r--r-- 1 0 T "f"
//NIMBE// 39 44 82 85
//SUBNIMBE// 2 8 48 51
//NIMBE-OPTIONS// --quoting-style=c
)"),
                    r.out);
}

}  // namespace
}  // namespace vek::e2e
