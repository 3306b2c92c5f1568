// chromset end to end: its shell code evaluated by real shells (sh, bash and
// tcsh) for random databases, then vek's listing of a fixture compared with
// the listing under a value that the test spells itself from what it wrote;
// TERM and COLORTERM sections; errors with their line numbers and nothing on
// standard output; hostile values; the built-in database; the preview; the
// command line.
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chromset_options.h"
#include "harness.h"

namespace vek::e2e {
namespace {

// Indexed by slot number, in step with kNames, slot_text_ and slot_bytes_. The order is also the
// one in which expected_text() wants the entries, so moving a key changes what the test demands.
const char *const kKeys[] = {"lc", "rc", "ec", "rs", "no", "fi", "di", "ln",
                             "pi", "so", "bd", "cd", "mi", "or", "ex", "do",
                             "su", "sg", "st", "ow", "tw", "ca", "mh", "cl"};
// The slots' names in a database; NORM and CAP have a second name.
const char *const kNames[] = {"LEFT",
                              "RIGHT",
                              "END",
                              "RESET",
                              "NORMAL",
                              "FILE",
                              "DIR",
                              "LINK",
                              "FIFO",
                              "SOCK",
                              "BLK",
                              "CHR",
                              "MISSING",
                              "ORPHAN",
                              "EXEC",
                              "DOOR",
                              "SETUID",
                              "SETGID",
                              "STICKY",
                              "OTHER_WRITABLE",
                              "STICKY_OTHER_WRITABLE",
                              "CAPABILITY",
                              "MULTIHARDLINK",
                              "CLR_TO_EOL"};
// Must equal the length of both arrays above, since the loops and the random slot numbers run up
// to it.
constexpr int kSlots = 24;
// The positions of "NORMAL" and "CAPABILITY" in kNames, where slot_line() can put the second name
// instead. They have to move with the arrays.
constexpr int kNorm = 4, kCap = 21;

Command chromset() {
    return Command(program("chromset"));
}

std::string write_file(const Fixture &fx, const std::string &name, const std::string &text) {
    const std::string path = fx.path(name);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a program is started on it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Every byte as \xHH: the test's own spelling of a decoded string.
std::string spelled(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (const char c : bytes) {
        // Without the cast a byte such as 0xff could be negative and index outside the table. 0x1b
        // gives 1 and 11, hence "\x1b". As every byte is escaped, no plain digit can follow and be
        // read into the escape.
        const auto u = static_cast<unsigned char>(c);
        s += "\\x";
        s += hex[u >> 4];
        s += hex[u & 15];
    }
    return s;
}

// One piece of a value or suffix: how the database writes it and the bytes
// it stands for. A numeric escape swallows the digits after it.
struct Token {
    std::string text;
    std::string bytes;
    // Tells value() to keep hex digits away from the next position: "\0" followed by "31" would be
    // read as one escape, and text and bytes would no longer agree.
    bool numeric = false;
};

// A random database and what it must set, worked out from what was written.
class Random_database {
  public:
    // A null pointer stands for a variable that is not set. The strings are not copied and must
    // outlive the object. A seed repeats its database with the same standard library, but
    // distributions may give other numbers in another one.
    Random_database(unsigned seed, const char *term, const char *colorterm)
        : rng_(seed), term_(term), colorterm_(colorterm) {}

    // The database text; afterwards expected() is the value chromset prints.
    std::string make() {
        std::string db;
        const int lines = pick(1, 40);
        for (int i = 0; i < lines; i++) {
            // Besides returning text, line() records what the line sets, so each call must end up
            // in the database exactly once. For the same reason make() is called once per object,
            // before either value is asked for.
            std::string text = line();
            // A CR right before the LF would belong to the line end.
            if (!text.empty() && text.back() == '\r') text += blanks();
            // One line in ten ends in a comment, three in ten in CR LF and the rest in LF. The
            // blanks before the '#' keep it from being part of the value.
            const int end = pick(0, 9);
            db += text + (end == 0 ? "  # comment\n" : end <= 3 ? "\r\n" : "\n");
        }
        // One database in four ends in the middle of a line, so the end of the file has to serve
        // as a line end too.
        if (pick(0, 3) == 0) db += "# no newline at the end";
        return db;
    }

    // What the database sets, in chromset's order: slots in table order, then
    // the rules by their last appearance, each suffix once.
    std::string expected_text() const {
        // A slot set twice holds its later value, because slot_line() overwrites it, and it keeps
        // its place in table order.
        std::vector<std::string> entries;
        for (int s = 0; s < kSlots; s++)
            if (slot_text_[s]) entries.push_back(std::string(kKeys[s]) + "=" + *slot_text_[s]);
        std::vector<std::pair<std::string, std::string>> kept;  // bytes, entry
        for (const auto &rule : rules_) {
            // Dropping the earlier entry and appending the new one moves a repeated suffix to the
            // end: .tar, ~, .tar leaves ~, .tar. Decoded bytes are compared, so "\056tar" and
            // ".tar" count as one suffix, while the entry keeps the spelling of its last
            // appearance.
            std::erase_if(kept, [&rule](const auto &k) { return k.first == rule.first; });
            kept.push_back(rule);
        }
        for (const auto &k : kept)
            entries.push_back(k.second);
        // Colons stand between entries and not after the last. When no line applied, the value is
        // empty.
        std::string v;
        for (const std::string &e : entries)
            v += (v.empty() ? "" : ":") + e;
        return v;
    }

    // The same settings, every byte spelled by the test.
    std::string spelled_value() const {
        // Unlike expected_text(), this keeps repeated suffixes, in the order written, and ends
        // every entry with a colon. Which of two rules for a suffix wins is thus left to vek, and
        // must come out as chromset's reduced list does.
        std::string v;
        for (int s = 0; s < kSlots; s++) {
            if (!slot_bytes_[s]) continue;
            v += kKeys[s];
            v += '=';
            v += spelled(*slot_bytes_[s]);
            v += ':';
        }
        for (const auto &[suffix, seq] : rule_bytes_) {
            v += '*';
            v += spelled(suffix);
            v += '=';
            v += spelled(seq);
            v += ':';
        }
        return v;
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The result refers into ITEMS. For a braced list that array lasts until the end of the
    // calling statement, so callers copy the element rather than keep a reference. An empty array
    // is not allowed.
    template <typename T, std::size_t N>
    const T &one_of(const T (&items)[N]) {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(N) - 1))];
    }
    std::string blanks() { return one_of({" ", "\t", "  ", " \t "}); }

    std::string line() {
        // Of twenty outcomes, one is an empty line, one a comment, two are patterns, nine slots
        // and seven rules.
        const int kind = pick(0, 19);
        if (kind == 0) return "";
        // The comment is filled with the same difficult bytes as a value. A value's text holds no
        // raw LF, so the comment cannot spill into a line of its own.
        if (kind == 1) return blanks() + "# " + value(4).text;
        if (kind <= 3) return pattern_line();
        // Empty lines and comments have returned before this point, so they do not part two
        // pattern lines. A slot or rule does, and the next pattern then opens a new section.
        in_run_ = false;
        if (kind <= 12) return slot_line();
        return rule_line();
    }

    std::string pattern_line() {
        const bool of_colorterm = pick(0, 2) == 0;
        const std::string glob =
            one_of({"xterm*", "vt100", "*color*", "dumb", "?*", "[xv]t*", "*"});
        // Patterns in a row are alternatives. The first clears the flag and any match sets it
        // again: for xterm-256color, "TERM vt100" then "TERM xterm*" applies, while a slot line
        // between them would end the first section and start a second. The result holds until the
        // next run begins.
        if (!in_run_) applies_ = false;
        in_run_ = true;
        const char *var = of_colorterm ? colorterm_ : term_;
        // A variable that is not set matches no pattern, not even "*".
        if (var && fnmatch(glob.c_str(), var, 0) == 0) applies_ = true;
        std::string word = of_colorterm ? "COLORTERM" : "TERM";
        if (pick(0, 1)) word = lower(word);
        return word + blanks() + glob;
    }

    std::string slot_line() {
        const int s = pick(0, kSlots - 1);
        std::string word;
        // A quarter of the words are keys, a quarter use the second name where the slot has one,
        // and the other half are the names in the table.
        switch (pick(0, 3)) {
            case 0:
                word = kKeys[s];
                break;
            case 1:
                word = s == kNorm ? "NORM" : s == kCap ? "CAP" : kNames[s];
                break;
            default:
                word = kNames[s];
                break;
        }
        if (pick(0, 1)) word = lower(word);
        // Applied after the lowering above, this also yields mixed case such as "Dir". The
        // expected key stays in lower case however the word was written.
        if (pick(0, 2) == 0) word[0] = static_cast<char>(toupper(word[0]));
        const Token v = value(6);
        // A line in a section that does not apply is still written out, so chromset must read past
        // it without letting it change anything.
        if (applies_) {
            slot_text_[s] = v.text;
            slot_bytes_[s] = v.bytes;
        }
        // Cutting the blanks to 0 or 1 characters indents some of the lines by one blank.
        return blanks().substr(0, static_cast<std::size_t>(pick(0, 1))) + word + blanks() + v.text;
    }

    // The word may start with the dot only if the dot was written plainly: ".tar" can stand alone,
    // but "\056tar" begins with a backslash and needs the '*'. The expected entry has the '*' in
    // both cases, since that is how a rule is spelled in the value.
    std::string rule_line() {
        // Each ending matches a file of make_listing_fixture(), so a rule that goes wrong shows in
        // the listing. "s" and "'s" both match "it's", which makes the order of rules matter
        // there.
        static const char *const endings[] = {".tar", ".jpg", "~", ".gz", "s", "!x", "'s", "\"q"};
        Token suffix;
        // Some bytes written as octal escapes, which no letter can extend.
        for (const char c : std::string(one_of(endings))) {
            if (pick(0, 3) == 0) {
                char octal[8];
                // Three digits fill an octal escape, so a digit after it cannot be taken in: '~'
                // becomes "\176". The cast keeps a negative char from printing as a longer number.
                snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                suffix.text += octal;
            } else {
                suffix.text += c;
            }
            // The plain byte is recorded whichever way it was spelled, which lets differently
            // written suffixes compare equal.
            suffix.bytes += c;
        }
        // ".tar" names the suffix with its dot; "*.tar" and "*~" follow the '*'.
        const std::string word =
            suffix.text[0] == '.' && pick(0, 1) ? suffix.text : "*" + suffix.text;
        const Token v = value(5);
        if (applies_) {
            // Every appearance is kept in both lists, and they grow together. expected_text()
            // removes the repeats later.
            rules_.emplace_back(suffix.bytes, "*" + suffix.text + "=" + v.text);
            rule_bytes_.emplace_back(suffix.bytes, v.bytes);
        }
        return word + blanks() + v.text;
    }

    // A value of up to N pieces: colour numbers, hostile bytes as they stand
    // and escapes. Never a blank, an unescaped colon or a leading '#'.
    Token value(int n) {
        Token v;
        bool after_numeric = false;
        const int pieces = pick(0, n);
        for (int i = 0; i < pieces; i++) {
            Token t = piece();
            // After "\0", a piece such as "31;" would be read as "\031" and a semicolon. Such
            // pieces are drawn again until one starts with something other than a hex digit, which
            // most kinds of piece do.
            while (after_numeric && isxdigit(static_cast<unsigned char>(t.text[0])))
                t = piece();
            // A '#' that starts the value would turn the rest of the line into a comment, so "01"
            // takes its place. Later in the value it is an ordinary byte.
            if (v.text.empty() && t.text[0] == '#') t = {"01", "01"};
            v.text += t.text;
            v.bytes += t.bytes;
            after_numeric = t.numeric;
        }
        // Zero pieces would leave the keyword without a value, which chromset rejects, as BadInput
        // shows. A plain colour is used instead.
        if (v.text.empty()) v.text = v.bytes = "01;3" + std::to_string(pick(0, 7));
        return v;
    }

    Token piece() {
        switch (pick(0, 5)) {
            case 0: {
                const std::string n = one_of({"00", "01", "04", "31", "32", "1;34", "38;5;208"});
                return {n + ";", n + ";"};
            }
            // Text and bytes are equal here because none of these has a meaning in the database.
            // Colon, backslash and caret are absent: they separate entries or begin an escape.
            case 1: {
                // Bytes that shells treat specially, as they stand.
                const std::string c(
                    1, one_of({'\'', '"', '`', '$', '!', '{', '}', '*', '?', '[', ']',
                               '~',  '&', '|', '<', '>', '(', ')', ';', '=', '#', '%'}));
                return {c, c};
            }
            // LF is left out because it would end the line, and NUL because chromset refuses a raw
            // one.
            case 2: {
                // Control and high bytes, as they stand.
                const std::string c(1,
                                    one_of({'\x01', '\x1b', '\r', '\x7f', '\x80', '\xff', '\x0b'}));
                return {c, c};
            }
            case 3:
                // Each pair is the spelling and the single byte it stands for. These escapes are
                // complete in themselves, so a digit may follow and they are not marked numeric.
                return one_of<Token>({{"\\e", "\x1b"},
                                      {"^[", "\x1b"},
                                      {"\\:", ":"},
                                      {"\\\\", "\\"},
                                      {"\\_", " "},
                                      {"\\'", "'"},
                                      {"^?", "\x7f"},
                                      {"\\n", "\n"},
                                      {"^a", "\x01"}});
            case 4:
                // The last byte is built with a count because a string made from the literal "\0"
                // would be empty.
                return one_of<Token>({{"\\x1b", "\x1b", true},
                                      {"\\033", "\x1b", true},
                                      {"\\0", std::string(1, '\0'), true}});
            default: {
                const std::string c(1, static_cast<char>(pick('0', '9')));
                return {c, c};
            }
        }
    }

    static std::string lower(std::string s) {
        // Meant for the ASCII words of the tables: tolower is not defined for a negative char
        // other than EOF.
        for (char &c : s)
            c = static_cast<char>(tolower(c));
        return s;
    }

    std::mt19937 rng_;
    const char *term_;
    const char *colorterm_;
    bool in_run_ = false;
    // Lines before the first pattern belong to no section and apply to every terminal.
    bool applies_ = true;
    // An empty optional means that no applying line set the slot, which differs from a slot set to
    // some text. Both arrays are filled together.
    std::optional<std::string> slot_text_[kSlots];
    std::optional<std::string> slot_bytes_[kSlots];
    std::vector<std::pair<std::string, std::string>> rules_;  // suffix bytes, entry as written
    std::vector<std::pair<std::string, std::string>> rule_bytes_;
};

// Entries of every kind that a one-per-line listing colours differently.
void make_listing_fixture(Fixture &fx) {
    // The modes tell apart a directory that is sticky (01755), writable by others (0757) or both
    // (01777). The hard link gives two names a link count of 2, and the last seven files carry the
    // endings that rule_line() draws from.
    fx.dir("list/dir")
        .dir("list/sticky", 01755)
        .dir("list/other-writable", 0757)
        .dir("list/sticky-other-writable", 01777)
        .file("list/program", "", 0755)
        .file("list/setuid", "", 04755)
        .file("list/setgid", "", 02755)
        .file("list/plain")
        .file("list/linked")
        .hardlink("list/linked-too", "list/linked")
        .fifo("list/pipe")
        .socket("list/socket")
        .symlink("list/link", "plain")
        .symlink("list/broken", "nowhere")
        .file("list/a.tar")
        .file("list/b.jpg")
        .file("list/c~")
        .file("list/d.gz")
        .file("list/it's")
        .file("list/x!x")
        .file("list/say\"q");
}

struct Shell {
    const char *name;
    std::string script;  // $1 chromset, $2 database, $3 where VEK_COLORS goes, $4 vek, $5 dir
};

// printenv runs as a child, so it sees VEK_COLORS only if the shell code exported it. The steps
// are joined by &&, so a failed eval reaches neither the file nor the listing, and exec makes
// vek's status the script's.
const Shell kShells[] = {
    {"/bin/sh",
     R"sh(eval "$("$1" -b "$2")" && printenv VEK_COLORS >"$3" && exec "$4" --color=always -1 "$5")sh"},
    {"/bin/bash",
     R"sh(eval "$("$1" -b "$2")" && printenv VEK_COLORS >"$3" && exec "$4" --color=always -1 "$5")sh"},
    {"/usr/bin/tcsh",
     R"sh(eval "`$1 -c $2`" && printenv VEK_COLORS >$3 && exec $4 --color=always -1 $5)sh"},
};

// Two independent paths must meet: the value chromset prints, carried through a shell's quoting,
// and the bytes the model spelled itself. Comparing the listings checks the meaning, and comparing
// the environment checks the exact text.
TEST(Chromset, RandomDatabasesThroughRealShells) {
    Fixture fx;
    make_listing_fixture(fx);
    struct Terminal_env {
        const char *term, *colorterm;
    };
    const Terminal_env terminals[] = {
        {"xterm-256color", nullptr}, {"vt100", "truecolor"}, {"dumb", nullptr}, {nullptr, nullptr}};
    // A shell that is not installed fails the test instead of being passed over, so the quoting
    // cannot go unchecked unnoticed.
    for (const Shell &shell : kShells)
        ASSERT_EQ(access(shell.name, X_OK), 0)
            << shell.name << " is missing: scripts/test installs the shells the tests use";

    for (unsigned seed = 1; seed <= 30; seed++) {
        // The seeds go round the four terminals: seed 1 takes vt100 with truecolor, seed 4
        // xterm-256color. The last entry leaves both variables null.
        const Terminal_env &t = terminals[seed % std::size(terminals)];
        Random_database model(seed, t.term, t.colorterm);
        const std::string text = model.make();
        const std::string db = write_file(fx, "db", text);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", database " + escaped(text));

        Command reference = Command(program("vek")).args({"--color=always", "-1", fx.path("list")});
        const std::string value = model.spelled_value();
        // With nothing set, the reference runs without the variable while the shells export an
        // empty one, and the two listings must still agree.
        if (!value.empty()) reference.env("VEK_COLORS", value);
        const Result want = run(reference);
        // A complaint here means that vek could not read the test's own value, so comparing the
        // shells with it would prove nothing.
        ASSERT_BYTES_EQ("", want.err);

        for (const Shell &shell : kShells) {
            SCOPED_TRACE(shell.name);
            Command c(shell.name);
            // With -f tcsh skips its startup files, which could otherwise print something or
            // change the environment.
            if (std::string_view(shell.name).ends_with("tcsh")) c.arg("-f");
            c.args({"-c", shell.script});
            // sh and bash take the first argument after the script as $0, so a filler is needed to
            // make chromset $1. tcsh gets none.
            if (!std::string_view(shell.name).ends_with("tcsh")) c.arg("sh");
            c.args({program("chromset"), db, fx.path("env"), program("vek"), fx.path("list")});
            // SHELL names neither family, so the kind of code printed has to come from the -b or
            // -c in the script.
            c.env("SHELL", "/bin/nothing");
            if (t.term) c.env("TERM", t.term);
            if (t.colorterm) c.env("COLORTERM", t.colorterm);
            const Result got = run(c);
            EXPECT_BYTES_EQ("", got.err);
            EXPECT_EQ(0, got.status);
            EXPECT_BYTES_EQ(want.out, got.out);
            std::ifstream in(fx.path("env"), std::ios::binary);
            const std::string env((std::istreambuf_iterator<char>(in)), {});
            // The newline is printenv's own, added after the value.
            EXPECT_BYTES_EQ(model.expected_text() + "\n", env);
        }
    }
}

TEST(Chromset, ShellCode) {
    Fixture fx;
    // The value di=01;33:*.tar='x:*!a=a!'b\\ in either shell's quoting.
    const std::string db = write_file(fx, "db", "di 01;33\n.tar 'x\n*!a a!'b\\\\\n");
    // A quote cannot stand inside single quotes, so each one closes the string, is written as \'
    // and opens it again. The two backslashes pass through undecoded, because the escapes are left
    // for vek to read.
    const std::string sh = R"(VEK_COLORS='di=01;33:*.tar='\''x:*!a=a!'\''b\\'; export VEK_COLORS
)";
    // csh expands '!' even inside single quotes, so each one is also taken out of them and given a
    // backslash.
    const std::string csh = R"(setenv VEK_COLORS 'di=01;33:*.tar='\''x:*'\!'a=a'\!''\''b\\'
)";
    // When SHELL decides, the last part of its path must be exactly csh or tcsh for csh code:
    // "cshell" gets Bourne code. An empty SHELL is treated like none.
    expect_cases(chromset(),
                 {
                     {{"-b", db}, sh},
                     {{"--sh", db}, sh},
                     {{"--bourne-shell", db}, sh},
                     {{"-c", db}, csh},
                     {{"--csh", db}, csh},
                     {{"--c-shell", db}, csh},
                     // Without -b or -c, SHELL decides.
                     {{db}, csh, "", 0, {{"SHELL", "/bin/tcsh"}}},
                     {{db}, csh, "", 0, {{"SHELL", "csh"}}},
                     {{db}, sh, "", 0, {{"SHELL", "/bin/zsh"}}},
                     {{db}, sh, "", 0, {{"SHELL", "/usr/bin/cshell"}}},
                     {{db},
                      "",
                      "chromset: no SHELL environment variable: use -b or -c to choose the shell\n",
                      1},
                     {{db},
                      "",
                      "chromset: no SHELL environment variable: use -b or -c to choose the shell\n",
                      1,
                      {{"SHELL", ""}}},
                 });
}

// Every kind of bad input: the message with the file and the line, status
// 1, and nothing at all on standard output, whichever output was asked for.
TEST(Chromset, BadInput) {
    Fixture fx;
    // Strings holding a NUL need an explicit length, or they would stop at it. The literal "3\0"
    // "3\n" is split because \03 would be a single escape, and its length of 8 ends at the second
    // 3.
    struct Bad {
        std::string db;
        std::string message;
    } bad[] = {
        {"DIR 01;34\n\n# fine so far\nDIRECTORY 01\n", "db:4: unrecognized keyword 'DIRECTORY'"},
        {"LINK\n", "db:1: missing value after 'LINK'"},
        {"TERM xterm\nDIR 01;34 # blue\n.tar 01 31\n", "db:3: unexpected '31' after the value"},
        {"DIR 01;34\nEXEC 01;32\\\n", "db:2: unparsable value '01;32\\\\'"},
        {"DIR 01^\n", "db:1: unparsable value '01^'"},
        {"DIR ^1\n", "db:1: unparsable value '^1'"},
        {"DIR 01:di=5\n", "db:1: unparsable value '01:di=5'"},
        {std::string("FIFO 3\0"
                     "3\n",
                     8),
         "db:1: unparsable value '3\\0003'"},
        {"*a=b 1\n", "db:1: unparsable suffix '*a=b'"},
        {std::string("TERM a\0\n", 8), "db:1: invalid pattern 'a\\0'"},
        // A section that does not apply is checked all the same.
        {"TERM no-such-terminal\nDIR \\\n", "db:2: unparsable value '\\\\'"},
    };
    for (const Bad &b : bad) {
        const std::string db = write_file(fx, "db", b.db);
        for (const char *option : {"-b", "-c", "--preview"}) {
            // Running in the fixture's directory makes the messages name the file as plain "db".
            expect_case(chromset().cwd(fx.root()).env("TERM", "xterm"),
                        {{option, "db"}, "", "chromset: " + b.message + "\n", 1});
            // Standard input is named "-".
            const Result r = run(Command("/bin/sh")
                                     .args({"-c", "exec <\"$1\" && PATH=$2 exec chromset \"$3\" -",
                                            "sh", db, VEK_TEST_BIN_DIR, option})
                                     .env("TERM", "xterm"));
            EXPECT_BYTES_EQ("", r.out);
            // Cutting the two letters of "db" leaves the colon and line number: "db:4: ..."
            // becomes "-:4: ...".
            EXPECT_BYTES_EQ("chromset: -" + b.message.substr(2) + "\n", r.err);
            EXPECT_EQ(1, r.status);
        }
    }
    // Errors in opening or reading the file carry no line number, and a colon in its name is
    // printed as it is.
    expect_cases(chromset().cwd(fx.root()),
                 {
                     {{"-b", "nothing"}, "", "chromset: nothing: No such file or directory\n", 1},
                     {{"-b", "."}, "", "chromset: .: Is a directory\n", 1},
                     {{"-b", "a:b"}, "", "chromset: a:b: No such file or directory\n", 1},
                 });
}

TEST(Chromset, CommandLine) {
    Fixture fx;
    write_file(fx, "db", "DIR 1\n");
    // Errors in the command line end with this hint and status 2, whereas a bad database gives
    // status 1 and no hint.
    const std::string hint = "Try 'chromset --help' for more information.\n";
    const std::string one = "chromset: only one of -b, -c, -p and --preview may be given\n" + hint;
    // Repeating one choice under different spellings is accepted, as with --sh, --bourne-shell and
    // -b. Two different choices are not, even -p with --preview.
    expect_cases(
        chromset().cwd(fx.root()),
        {
            {{"-b", "db", "db"}, "", "chromset: extra operand 'db'\n" + hint, 2},
            {{"-p", "db"}, "", "chromset: extra operand 'db'\n" + hint, 2},
            {{"-b", "-c", "db"}, "", one, 2},
            {{"-p", "--preview"}, "", one, 2},
            {{"--sh", "--bourne-shell", "-b", "db"}, "VEK_COLORS='di=1'; export VEK_COLORS\n"},
            {{"-x"}, "", "chromset: invalid option -- 'x'\n" + hint, 2},
            {{"--shell"}, "", "chromset: unrecognized option '--shell'\n" + hint, 2},
            {{"--pr"},
             "",
             "chromset: option '--pr' is ambiguous; possibilities: '--print-database' "
             "'--preview'\n" +
                 hint,
             2},
            {{"--preview=x"},
             "",
             "chromset: option '--preview' doesn't allow an argument\n" + hint,
             2},
            // "--" ends the options: a database named "-b".
            {{"-b", "--", "-b"}, "", "chromset: -b: No such file or directory\n", 1},
        });
    const Result help = run(chromset().arg("--help"));
    EXPECT_EQ(0, help.status);
    EXPECT_TRUE(help.out.starts_with("Usage: chromset [OPTION]... [FILE]\n")) << help.out;
    EXPECT_NE(help.out.find(
                  "  -b, --sh, --bourne-shell   print Bourne shell code that sets VEK_COLORS\n"),
              std::string::npos)
        << help.out;
    EXPECT_TRUE(help.out.ends_with("Read the full manual with: man chromset\n")) << help.out;
    // Only the start is compared, so a new version number does not break the test.
    const Result version = run(chromset().arg("--version"));
    EXPECT_EQ(0, version.status);
    EXPECT_TRUE(version.out.starts_with("chromset (Ostra fernbox) ")) << version.out;
}

// -p prints the database file of the source tree as it is; evaluated, it
// leaves vek's listing of everything but broken links and the suffix rules
// as vek's defaults have it, colours broken links red on black, and the
// suffixes on a colour terminal only.
TEST(Chromset, BuiltInDatabase) {
    std::ifstream in(VEK_TEST_SOURCE_DIR "/src/chromset/chromset.db", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // A file that failed to open also reads as empty, and the comparisons below would then be made
    // against nothing.
    ASSERT_FALSE(file.empty());
    expect_case(chromset(), {{"-p"}, file});
    expect_case(chromset(), {{"--print-database"}, file});

    Fixture fx;
    make_listing_fixture(fx);
    // Broken links are the one difference from vek's defaults outside the suffixes, so both
    // references set them explicitly.
    const std::string broken = "or=40;31;01:mi=40;31;01";
    const Result defaults = run(Command(program("vek"))
                                    .args({"--color=always", "-1", fx.path("list")})
                                    .env("VEK_COLORS", broken));
    // No database is named, so -b prints the code for the built-in one.
    const std::string script = R"sh(eval "$("$1" -b)" && exec "$2" --color=always -1 "$3")sh";
    auto listing = [&](const char *term) {
        return run(
            Command("/bin/sh")
                .args({"-c", script, "sh", program("chromset"), program("vek"), fx.path("list")})
                .env("TERM", term));
    };
    const Result dumb = listing("dumb");
    EXPECT_BYTES_EQ("", dumb.err);
    EXPECT_BYTES_EQ(defaults.out, dumb.out);
    const Result xterm = listing("xterm-256color");
    EXPECT_BYTES_EQ("", xterm.err);
    // Those four suffixes coloured as the database has them.
    const Result expected =
        run(Command(program("vek"))
                .args({"--color=always", "-1", fx.path("list")})
                .env("VEK_COLORS", broken + ":*.tar=01;31:*.jpg=01;35:*~=00;90:*.gz=01;31"));
    EXPECT_BYTES_EQ(expected.out, xterm.out);
}

TEST(Chromset, Preview) {
    Fixture fx;
    // The vt100 section does not apply under TERM=xterm, so .gz must have no line in the output.
    write_file(fx, "db",
               "DIR 01;34\n"
               "LINK target\n"
               "LEFT ^[[\n"
               "TERM xterm*\n"
               ".tar 01;31\n"
               "*~ 00;90\n"
               "*README 4\x01\n"
               "TERM vt100\n"
               ".gz 1\n");
    // The names are padded to 24 columns and the values to 16. A control byte shows as '?' in the
    // value column but goes out unchanged in the sample, which is why "4?" stands beside a
    // sequence containing \x01.
    const std::string out =
        "LEFT                    ^[[             (written before every colour sequence)\n"
        "DIR                     01;34           \033[01;34mdirectory\033[0m\n"
        "LINK                    target          symbolic link (coloured as its target)\n"
        "*.tar                   01;31           \033[01;31mname.tar\033[0m\n"
        "*~                      00;90           \033[00;90mname~\033[0m\n"
        "*README                 4?              \033[4\x01mREADME\033[0m\n";
    expect_case(chromset().cwd(fx.root()).env("TERM", "xterm"), {{"--preview", "db"}, out});
    // Without a database, the built-in one: a line for each slot it sets.
    const Result builtin = run(chromset().arg("--preview").env("TERM", "dumb"));
    EXPECT_EQ(0, builtin.status);
    EXPECT_TRUE(builtin.out.starts_with(
        "LEFT                    \\e[             (written before every colour sequence)\n"))
        << builtin.out;
    // One line for each slot set, with no suffix rules because the terminal is dumb. Adding a slot
    // to the built-in database changes this number.
    EXPECT_EQ(20, std::count(builtin.out.begin(), builtin.out.end(), '\n')) << builtin.out;
}

TEST(Chromset, Translated) {
    Fixture fx;
    write_file(fx, "db", "FOO 1\n");
    expect_case(chromset().cwd(fx.root()).locale("de_DE.UTF-8").args({"-b", "db"}),
                {{}, "", "chromset: db:1: unbekanntes Schlüsselwort „FOO“\n", 1});
    expect_case(chromset().cwd(fx.root()).locale("fr_FR.UTF-8").args({"-b", "db"}),
                {{}, "", "chromset: db:1: mot-clé non reconnu «\u00a0FOO\u00a0»\n", 1});
}

// Every row of chromset's table, by each of its names, is accepted, and
// rejected with an argument; a new kind of argument does not compile here
// until it is given its cases.
TEST(Chromset, EveryRowAcceptsWhatItsKindAllowsAndRejectsTheRest) {
    const std::string hint = "Try 'chromset --help' for more information.\n";
    std::size_t names = 0;
    for (const chromset::Option &row : chromset::option_rows) {
        // Collects each spelling of the row. A null alias or a missing short name adds nothing.
        std::vector<std::string> forms;
        for (const char *name : {row.long_name, row.alias})
            if (name) forms.push_back(std::string("--") + name);
        if (row.short_name) forms.push_back(std::string("-") + row.short_name);
        switch (row.argument) {
            case Argument::none:
                for (const std::string &form : forms) {
                    names++;
                    // Without a database every option has the built-in one to work on, and SHELL
                    // is set so that no option fails for want of a shell.
                    const Result r = run(chromset().arg(form).env("SHELL", "/bin/sh"));
                    EXPECT_EQ(0, r.status) << form << " " << r;
                    EXPECT_EQ("", r.err) << form;
                    // "=x" can be tried on long options alone, which have a second '-'.
                    if (form[1] != '-') continue;
                    const Result bad = run(chromset().arg(form + "=x"));
                    EXPECT_EQ(2, bad.status) << form;
                    EXPECT_EQ("chromset: option '" + form + "' doesn't allow an argument\n" + hint,
                              bad.err);
                }
                break;
            case Argument::keyword:
            case Argument::optional_keyword:
            case Argument::count:
            case Argument::optional_count:
            case Argument::size:
            case Argument::pattern:
            case Argument::time_style:
                ADD_FAILURE() << "no cases for the argument of " << forms[0];
                break;
        }
    }
    // Three spellings each for -b and -c, two for -p, and one each for --preview, --help and
    // --version. The count also fails if the loop ran over too few rows.
    EXPECT_EQ(11u, names);
}

}  // namespace
}  // namespace vek::e2e
