// Icons before entry names: chosen by kind and suffix, counted in every
// layout, outside links and colours, left out of headings, the position
// record and JSON, overridden by VEK_ICONS and the patched-font theme, and
// never written in a locale whose charset is not UTF-8.
#include <limits.h>
#include <locale.h>
#include <unistd.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

using namespace std::string_literals;

Command vek_in(const Fixture &fx) {
    return std::move(Command(program("vek")).cwd(fx.root()).locale("C.UTF-8"));
}

const std::string dir = "\U0001F4C1 ", file = "\U0001F4C4 ", link = "\U0001F517 ",
                  rust = "\U0001F980 ";

// One entry of each kind and of each group of suffixes, with its icon.
struct Kind {
    std::string name, icon;
};
const std::vector<Kind> kinds = {
    {"dir", "\U0001F4C1"},    {"exec", "\U0001F680"},   {"fifo", "\U0001F6B0"},
    {"file", "\U0001F4C4"},   {"link", "\U0001F517"},   {"orphan", "\U0001F494"},
    {"ow", "\U0001F4C2"},     {"setuid", "\U0001F510"}, {"sock", "\U0001F50C"},
    {"sticky", "\U0001F4CC"}, {"tw", "\U0001F4CC"},     {"x.bak", "\U0001F4BE"},
    {"x.c", "\U0001F4DC"},    {"x.java", "\u2615"},     {"x.json", "\U0001F4CA"},
    {"x.mp3", "\U0001F3B5"},  {"x.mp4", "\U0001F3AC"},  {"x.pdf", "\U0001F4DD"},
    {"x.png", "\U0001F3A8"},  {"x.py", "\U0001F40D"},   {"x.rb", "\U0001F48E"},
    {"x.rs", "\U0001F980"},   {"x.sh", "\U0001F41A"},   {"x.tar.gz", "\U0001F4E6"},
    {"x.tmp", "\u23F3"},      {"x.toml", "\U0001F527"}, {"x~", "\U0001F4BE"},
};

void make_kinds(Fixture &fx) {
    fx.dir("k/dir").file("k/exec", "", 0755).fifo("k/fifo").file("k/file");
    fx.symlink("k/link", "file").symlink("k/orphan", "nowhere").dir("k/ow", 0777);
    fx.file("k/setuid", "", 04755).socket("k/sock").dir("k/sticky", 01755).dir("k/tw", 01777);
    for (const Kind &k : kinds)
        if (k.name.find('x') == 0) fx.file("k/" + k.name);
}

TEST(Icons, EachKindAndSuffixHasItsIconOfAKnownWidthOutsideThePrivateArea) {
    Fixture fx;
    make_kinds(fx);
    std::string want;
    for (const Kind &k : kinds)
        want.append(k.icon).append(" ").append(k.name).append("\n");
    expect_case(vek_in(fx), {{"--icons", "-1", "k"}, want});

    ASSERT_NE(nullptr, setlocale(LC_CTYPE, "C.UTF-8"));
    for (const Kind &k : kinds) {
        mbstate_t state{};
        wchar_t wc;
        ASSERT_EQ(k.icon.size(), mbrtowc(&wc, k.icon.data(), k.icon.size(), &state)) << k.name;
        EXPECT_EQ(2, wcwidth(wc)) << k.name;
        const bool private_use = (0xE000 <= wc && wc <= 0xF8FF) || wc >= 0xF0000;
        EXPECT_FALSE(private_use) << k.name;
    }
    setlocale(LC_CTYPE, "C");
}

// Every format writes the icon and a space before the name, outside its
// link and colour; link targets, headings, the position record and JSON
// objects have none.
TEST(Icons, EveryFormatPutsTheIconBeforeTheName) {
    Fixture fx;
    fx.file("d/a.rs").file("d/b").dir("d/sub").symlink("d/to", "b");
    for (const char *rel : {"d/a.rs", "d/b", "d/sub", "d/to", "d"})
        fx.times(rel, utc(2001, 1, 1));
    const std::string R = "\033[0m", di = "\033[01;34m", ln = "\033[01;36m", E = "\033[0m";
    const std::string open = "\033]8;;file://", end = "\033\\", close = "\033]8;;\033\\";
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    const std::string at = open + host + fx.root() + "/d/";
    expect_cases(
        vek_in(fx),
        {
            {{"--icons", "-x", "-w", "80", "d"},
             rust + "a.rs  " + file + "b  " + dir + "sub  " + link + "to\n"},
            {{"--icons", "-m", "d"},
             rust + "a.rs, " + file + "b, " + dir + "sub, " + link + "to\n"},
            {{"--icons", "-F", "--zero", "d"},
             rust + "a.rs\0"s + file + "b\0"s + dir + "sub/\0"s + link + "to@\0"s},
            {{"--icons", "-R", "d"},
             "d:\n" + rust + "a.rs\n" + file + "b\n" + dir + "sub\n" + link + "to\n\nd/sub:\n"},
            {{"--icons", "--tree", "d"},
             dir + "d\n├── " + rust + "a.rs\n├── " + file + "b\n├── " + dir + "sub\n└── " + link +
                 "to\n"},
            {{"--icons", "-og", "--time-style=+%Y", "d/to", "d/b"},
             "-rw-r--r-- 1 0 2001 " + file + "d/b\nlrwxrwxrwx 1 1 2001 " + link + "d/to -> b\n"},
            {{"--icons", "--color=always", "d/sub", "d/to", "d/b"},
             file + "d/b\n" + link + R + ln + "d/to" + E + "\n\n" + "d/sub:\n"},
            {{"--icons", "--color=always", "-d", "d/sub"}, dir + R + di + "d/sub" + E + "\n"},
            {{"--icons", "--hyperlink", "-1", "d"},
             rust + at + "a.rs" + end + "a.rs" + close + "\n" + file + at + "b" + end + "b" +
                 close + "\n" + dir + at + "sub" + end + "sub" + close + "\n" + link + at + "to" +
                 end + "to" + close + "\n"},
        });
    // Once read, the directories keep their access times.
    const Result json = run(vek_in(fx).args({"--json", "d"}));
    expect_case(vek_in(fx), {{"--icons", "--json", "d"}, json.out});
    // The names' positions are those of the names alone.
    const Result r = run(vek_in(fx).args({"--icons", "-D", "-og", "--time-style=+%Y", "d/b"}));
    const std::string line = "  -rw-r--r-- 1 0 2001 " + file + "d/b\n";
    const std::size_t name = line.size() - 4;
    EXPECT_EQ(line + "//NIMBE// " + std::to_string(name) + " " + std::to_string(name + 3) +
                  "\n//NIMBE-OPTIONS// --quoting-style=literal\n",
              r.out);
}

// The columns of -C and -x lay out the icon's two columns and its space as
// they lay out three more columns of name: the same text, at every width.
TEST(Icons, ColumnLayoutsCountTheIconAndItsSpace) {
    Fixture fx;
    const std::vector<std::string> names = {"a",    "bbbb.rs", "cc",     "d", "eeeeeeeee",
                                            "f.rs", "gg",      "hhhhhh", "i", "jjj"};
    for (const std::string &n : names) {
        fx.file("icons/" + n);
        fx.file("plain/X__" + n);
    }
    for (const char *format : {"-C", "-x"})
        for (int width = 8; width <= 72; width += 4) {
            const std::string w = std::to_string(width);
            const Result plain = run(vek_in(fx).args({format, "-w", w, "plain"}));
            std::string want = plain.out;
            // The names start with different letters: each is found once.
            for (const std::string &n : names)
                want.replace(want.find("X__" + n), 3, n.ends_with(".rs") ? rust : file);
            expect_case(vek_in(fx), {{"--icons", format, "-w", w, "icons"}, want});
        }
    // One layout written out.
    expect_case(vek_in(fx),
                {{"--icons", "-C", "-w", "40", "icons"},
                 file + "a\t    " + file + "eeeeeeeee  " + file + "i\n" + rust + "bbbb.rs  " +
                     rust + "f.rs\t  " + file + "jjj\n" + file + "cc\t    " + file + "gg\n" + file +
                     "d\t    " + file + "hhhhhh\n"});
}

TEST(Icons, WhenAndTheLocaleDecide) {
    Fixture fx;
    fx.file("d/f");
    expect_cases(vek_in(fx), {
                                 {{"--icons", "d"}, file + "f\n"},
                                 {{"--icons=always", "d"}, file + "f\n"},
                                 {{"--icons=auto", "d"}, "f\n"},
                                 {{"--icons=never", "d"}, "f\n"},
                                 {{"--icons", "--icons=no", "d"}, "f\n"},
                             });
    expect_case(vek_in(fx).terminal(24, 80), {{"--icons=auto", "-1", "d"}, file + "f\n"});
    // No icon in a charset that may not have it.
    const Command in_c = std::move(Command(program("vek")).cwd(fx.root()));
    expect_cases(in_c, {
                           {{"--icons", "d"}, "f\n"},
                           {{"--icons=sometimes", "d"},
                            "",
                            "vek: invalid argument 'sometimes' for '--icons'\n"
                            "Valid arguments are:\n"
                            "  - 'always', 'yes', 'force'\n  - 'never', 'no', 'none'\n"
                            "  - 'auto', 'tty', 'if-tty'\nTry 'vek --help' for more information.\n",
                            1},
                       });
    expect_case(Command(program("vek")).cwd(fx.root()).locale("fr_FR.ISO-8859-1"),
                {{"--icons", "d"}, "f\n"});
}

TEST(Icons, VekIconsAndTheThemeOverrideTheSet) {
    Fixture fx;
    fx.file("d/a.rs").file("d/b").dir("d/sub").file("d/x", "", 0755);
    fx.file("h/a.c").hardlink("h/b.c", "h/a.c").file("h/c.c");
    const std::string unparsable = "vek: unparsable value for VEK_ICONS environment variable\n";
    const Env nerd = {{"VEK_ICON_THEME", "nerd"}};
    // More rules than an entry keeps the number of: the oldest ones still win
    // where no newer rule matches.
    std::string many = "*.rs=R";
    for (int i = 0; i < 300; i++)
        many += ":*.z" + std::to_string(i) + "=Z";
    many += ":*b=B";
    expect_cases(vek_in(fx).arg("--icons"),
                 {
                     {{"d"}, rust + "a.rs\n" + file + "b\n" + dir + "sub\n\U0001F680 x\n"},
                     // The newest rule wins; an empty icon leaves the name alone, but
                     // an executable then gets the file's icon, as with colours.
                     {{"d"},
                      "R a.rs\nF b\nsub\nF x\n",
                      "",
                      0,
                      {{"VEK_ICONS", "*.rs=Q:fi=F:*.rs=R:di=:ex="}}},
                     {{"d"},
                      "\U0001F4BC a.rs\n" + file + "b\n" + dir + "sub\n\U0001F680 x\n",
                      "",
                      0,
                      {{"VEK_ICONS", "*s=\U0001F4BC"}}},
                     {{"d"},
                      "a.rs\nb\nsub\nx\n",
                      "vek: unrecognized prefix: zz\n" + unparsable,
                      0,
                      {{"VEK_ICONS", "di=D:zz=1"}}},
                     {{"d"}, "a.rs\nb\nsub\nx\n", unparsable, 0, {{"VEK_ICONS", "di"}}},
                     {{"-m", "d"},
                      "R a.rs, B b, " + dir + "sub, \U0001F680 x\n",
                      "",
                      0,
                      {{"VEK_ICONS", many}}},
                     // A file of several links takes their icon before its suffix's.
                     {{"h", "h/a.c", "h/c.c"},
                      "L h/a.c\nC h/c.c\n\nh:\nL a.c\nL b.c\nC c.c\n",
                      "",
                      0,
                      {{"VEK_ICONS", "mh=L:*.c=C"}}},
                     {{"d"}, "\uE7A8 a.rs\n\uF15B b\n\uF07B sub\n\uF120 x\n", "", 0, nerd},
                     {{"d"},
                      "\uE7A8 a.rs\n\uF15B b\nD sub\n\uF120 x\n",
                      "",
                      0,
                      {{"VEK_ICON_THEME", "nerd"}, {"VEK_ICONS", "di=D"}}},
                     {{"d"},
                      rust + "a.rs\n" + file + "b\n" + dir + "sub\n\U0001F680 x\n",
                      "vek: ignoring invalid value of environment variable VEK_ICON_THEME: fancy\n",
                      0,
                      {{"VEK_ICON_THEME", "fancy"}}},
                 });
}

}  // namespace
}  // namespace vek::e2e
