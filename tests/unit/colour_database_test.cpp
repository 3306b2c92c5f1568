#include "colour_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vek {
namespace {

const Terminal kXterm = {"xterm-256color", nullptr};

std::string value_of(std::string_view db, const Terminal &t = kXterm) {
    Colour_scheme scheme;
    Database_error error{};
    EXPECT_TRUE(read_color_database(db, t, &scheme, &error))
        << db << ": line " << error.line << ": " << error.word;
    return vek_colors_value(scheme);
}

TEST(ColourDatabase, Directives) {
    struct Case {
        std::string db;
        std::string value;
    } cases[] = {
        {"", ""},
        {"# only a comment\n\n \t \n", ""},
        // Names, aliases and keys in any case; slots come out in table order.
        {"LINK target\ndir 01;34\n", "di=01;34:ln=target"},
        {"Di 1\nNORM 2\nnormal 3\ncap 4\nCAPABILITY 5\nclr_to_eol \\e[K",
         "no=3:di=1:ca=5:cl=\\e[K"},
        {"STICKY_OTHER_WRITABLE 30;42\nOR 31\nMh 44", "or=31:tw=30;42:mh=44"},
        // The last value of a slot wins.
        {"DIR 1\nDIR 2\n", "di=2"},
        // Suffix rules: a dot word keeps its dot, a star word drops the star.
        {".tar 01;31\n*~ 00;90\n*README 04\n", "*.tar=01;31:*~=00;90:*README=04"},
        // A rule given again moves to its last place with its last value;
        // suffixes are compared decoded.
        {".tar 1\n.gz 2\n*\\x2etar 3\n", "*.gz=2:*\\x2etar=3"},
        // Comments start at the start of a word only; blanks are spaces and tabs.
        {"  DIR\t01;34  # blue\n*# 00;90 #\n.c a#b\n", "di=01;34:*#=00;90:*.c=a#b"},
        // Values stand as written: escapes, '=', quotes, control bytes.
        {"LEFT ^[[\nRIGHT \\x6d\nEXEC a=b'c\"\x01\n", "lc=^[[:rc=\\x6d:ex=a=b'c\"\x01"},
        // An empty suffix matches every name, as in vek.
        {"* 01\n", "*=01"},
        // The last line may lack its newline.
        {"DIR 1", "di=1"},
        // CR LF ends a line as LF does; a CR elsewhere stays in its word.
        {"DIR 01;34\r\nEXEC 01;32\r\n", "di=01;34:ex=01;32"},
        {"# note\r\n\r\nLINK target\r\n.tar 1\r\nFIFO 33", "ln=target:pi=33:*.tar=1"},
        {"DIR 01;34\r \n", "di=01;34\r"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value, value_of(c.db)) << c.db;
}

TEST(ColourDatabase, Sections) {
    const std::string db =
        "DIR 1\n"
        "TERM xterm*\n"
        "# a comment inside the run does not end it\n"
        "COLORTERM truecolor\n"
        ".a 2\n"
        "TERM vt100\n"
        ".b 3\n"
        "TERM *\n"
        ".c 4\n";
    struct Case {
        Terminal t;
        std::string value;
    } cases[] = {
        {{"xterm", nullptr}, "di=1:*.a=2:*.c=4"},
        {{"vt100", "truecolor"}, "di=1:*.a=2:*.b=3:*.c=4"},
        {{"dumb", nullptr}, "di=1:*.c=4"},
        {{"", nullptr}, "di=1:*.c=4"},
        // An unset variable matches nothing, not even "*".
        {{nullptr, nullptr}, "di=1"},
        {{nullptr, "truecolor"}, "di=1:*.a=2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value, value_of(db, c.t)) << (c.t.term ? c.t.term : "(unset)");
}

TEST(ColourDatabase, Errors) {
    struct Case {
        std::string db;
        std::size_t line;
        Database_problem problem;
        std::string word;
    } cases[] = {
        {"DIR 1\n\nFOO 1\n", 3, Database_problem::unknown_keyword, "FOO"},
        {"dirs 1\n", 1, Database_problem::unknown_keyword, "dirs"},
        {"di 1\nLINK\n", 2, Database_problem::missing_value, "LINK"},
        {"LINK # target\n", 1, Database_problem::missing_value, "LINK"},
        {"TERM\n", 1, Database_problem::missing_value, "TERM"},
        {".tar\n", 1, Database_problem::missing_value, ".tar"},
        {"DIR 01 34\n", 1, Database_problem::extra_word, "34"},
        {"TERM xterm vt100\n", 1, Database_problem::extra_word, "vt100"},
        // What vek's decoder rejects or would read as more than one field.
        {"DIR 01\\\n", 1, Database_problem::bad_value, "01\\"},
        {"DIR ^\n", 1, Database_problem::bad_value, "^"},
        {"DIR ^1\n", 1, Database_problem::bad_value, "^1"},
        {"DIR 01:ln=5\n", 1, Database_problem::bad_value, "01:ln=5"},
        {std::string("DIR 0\0"
                     "1\n",
                     7),
         1, Database_problem::bad_value,
         std::string("0\0"
                     "1",
                     3)},
        {".a=b 1\n", 1, Database_problem::bad_suffix, ".a=b"},
        {"*a:b 1\n", 1, Database_problem::bad_suffix, "*a:b"},
        {"*a\\ 1\n", 1, Database_problem::bad_suffix, "*a\\"},
        {std::string("TERM x\0y\n", 9), 1, Database_problem::bad_pattern, std::string("x\0y", 3)},
        // Sections that do not apply are checked too.
        {"TERM nothing-matches\nDIR 01\\\n", 2, Database_problem::bad_value, "01\\"},
    };
    for (const Case &c : cases) {
        Colour_scheme scheme;
        Database_error error{};
        EXPECT_FALSE(read_color_database(c.db, kXterm, &scheme, &error)) << c.db;
        EXPECT_EQ(c.line, error.line) << c.db;
        EXPECT_EQ(c.problem, error.problem) << c.db;
        EXPECT_EQ(c.word, error.word) << c.db;
    }
}

// Each slot of the built-in database holds vek's built-in value, and a slot
// without one is left unset, but for broken links and missing targets, which
// it colours red on black; its rules are there on a colour terminal only.
TEST(ColourDatabase, BuiltInDatabaseHasVeksDefaults) {
    Colour_scheme scheme;
    Database_error error{};
    ASSERT_TRUE(read_color_database(builtin_color_database, kXterm, &scheme, &error))
        << "line " << error.line;
    for (std::size_t slot = 0; slot < scheme.slots.size(); slot++) {
        const bin_str &builtin = builtin_indicators[slot];
        if (slot == C_ORPHAN || slot == C_MISSING) {
            ASSERT_TRUE(scheme.slots[slot]) << slot_keyword(static_cast<indicator_no>(slot));
            EXPECT_EQ("40;31;01", scheme.slots[slot]->bytes);
        } else if (!builtin.string) {
            EXPECT_FALSE(scheme.slots[slot]) << slot_keyword(static_cast<indicator_no>(slot));
        } else {
            ASSERT_TRUE(scheme.slots[slot]) << slot_keyword(static_cast<indicator_no>(slot));
            EXPECT_EQ(std::string(builtin.string, builtin.len), scheme.slots[slot]->bytes);
        }
    }
    std::vector<std::string> suffixes;
    for (const Suffix_rule &rule : scheme.rules)
        suffixes.push_back(rule.suffix.bytes);
    for (const char *kind : {".tar", ".gz", ".zip", ".png", ".jpg", ".mp3", ".mp4", ".pdf", "~"})
        EXPECT_NE(std::find(suffixes.begin(), suffixes.end(), kind), suffixes.end()) << kind;

    Colour_scheme dumb;
    ASSERT_TRUE(read_color_database(builtin_color_database, {"dumb", nullptr}, &dumb, &error));
    EXPECT_TRUE(dumb.rules.empty());
    EXPECT_EQ(scheme.slots, dumb.slots);
    EXPECT_FALSE(
        read_color_database(builtin_color_database, {"dumb", "truecolor"}, &dumb, &error) &&
        dumb.rules.empty());
}

}  // namespace
}  // namespace vek
