// The option rows and getopt's tables derived from them: adding options left
// every abbreviation that named one option before naming the same option,
// getopt sees the tables it always saw, and every row's help lines describe
// that row.
#include "option_table.h"

#include <getopt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "option_rows.h"

namespace vek {
namespace {

// The long options the program had before --hyperlink, --json and --zero.
const char *const earlier_names[] = {"all",
                                     "escape",
                                     "directory",
                                     "nimbe",
                                     "full-time",
                                     "group-directories-first",
                                     "human-readable",
                                     "inode",
                                     "kibibytes",
                                     "numeric-uid-gid",
                                     "no-group",
                                     "hide-control-chars",
                                     "reverse",
                                     "size",
                                     "width",
                                     "almost-all",
                                     "ignore-backups",
                                     "classify",
                                     "file-type",
                                     "si",
                                     "dereference-command-line",
                                     "dereference-command-line-symlink-to-dir",
                                     "hide",
                                     "ignore",
                                     "indicator-style",
                                     "dereference",
                                     "literal",
                                     "quote-name",
                                     "quoting-style",
                                     "recursive",
                                     "format",
                                     "show-control-chars",
                                     "sort",
                                     "tabsize",
                                     "time",
                                     "time-style",
                                     "color",
                                     "block-size",
                                     "context",
                                     "author",
                                     "help",
                                     "version"};

// The rows of the current table with those names, as the earlier table.
std::vector<struct option> earlier_table() {
    std::vector<struct option> table;
    for (const char *name : earlier_names)
        for (const struct option *o = long_options; o->name; o++)
            if (std::string(o->name) == name) table.push_back(*o);
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The name of the option getopt_long takes "--WORD" for in TABLE, or "" when
// it takes none (unknown or ambiguous).  An argument follows, for the
// options that require one.
std::string resolved(const struct option *table, const std::string &word) {
    std::string option = "--" + word, value = "x", program = "vek";
    char *argv[] = {program.data(), option.data(), value.data(), nullptr};
    optind = 0;  // a fresh scan
    opterr = 0;
    int index = -1;
    const int c = getopt_long(3, argv, "", table, &index);
    return c == '?' || index < 0 ? "" : table[index].name;
}

// As resolved, for the table of the program, whose decoding takes the kept
// abbreviations for the options they named.
std::string decoded(const std::string &word) {
    for (const Kept_abbreviation &kept : kept_abbreviations)
        if (word == kept.word) return resolved(long_options, std::string(kept.option + 2));
    return resolved(long_options, word);
}

TEST(OptionTable, EarlierAbbreviationsKeepTheirMeaning) {
    const std::vector<struct option> earlier = earlier_table();
    ASSERT_EQ(std::size(earlier_names) + 1, earlier.size())
        << "every earlier option is still there";
    std::size_t unique = 0;
    for (const char *name : earlier_names) {
        const std::string full = name;
        for (std::size_t n = 1; n <= full.size(); n++) {
            const std::string prefix = full.substr(0, n);
            const std::string before = resolved(earlier.data(), prefix);
            if (before.empty()) continue;
            unique++;
            EXPECT_EQ(before, decoded(prefix)) << "--" << prefix;
        }
        EXPECT_EQ(full, resolved(long_options, full));
    }
    EXPECT_GT(unique, 250u) << "most prefixes named one option";
}

TEST(OptionTable, NewOptionsAndTheirAbbreviations) {
    struct Case {
        const char *word;
        const char *option;  // "" for none
    };
    const Case cases[] = {
        {"hy", "hyperlink"},
        {"hyperlink", "hyperlink"},
        {"j", "json"},
        {"json", "json"},
        {"z", "zero"},
        {"zero", "zero"},
        {"g", "group-directories-first"},
        {"gi", ""},
        {"git", "git"},
        {"git-", "git-ignore"},
        {"h", ""},
        {"hu", "human-readable"},
        {"hid", ""},
        {"hide", "hide"},
        {"hide-", "hide-control-chars"},
        {"he", "help"},  // kept: --header shares its start
        {"hea", "header"},
        {"hel", "help"},
        {"o", "octal-permissions"},
        {"to", "total-size"},
        {"x", "xattrs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.option, decoded(c.word)) << "--" << c.word;
}

// What a fake program's decoding collects: the options in the order applied.
struct Seen {
    std::string log;
};
void note(Seen &seen, const char *arg) {
    seen.log += arg ? arg : "-";
    seen.log += ' ';
}
const Option_row<Seen> fake_rows[] = {
    {"zeta", 'z', Argument::none, {}, note, help("")},
    {"alpha", 0, Argument::count, {}, note, help(""), "first"},
    {nullptr, 'B', Argument::pattern, {}, note, help("")},
    {"when", '3', Argument::optional_keyword, {}, note, help("")},
    {"beta", 'b', Argument::keyword, {}, note, help("")},
};

TEST(OptionRows, GetoptTablesFromTheRows) {
    const std::span<const Option_row<Seen>> rows(fake_rows);
    const char *const first[] = {"beta", "no-such-option"};
    const Getopt_tables t = getopt_tables(rows, first);
    EXPECT_EQ("b:zB:3::", t.short_options);
    struct Expected {
        const char *name;
        int has_arg;
        int val;
    };
    const Expected expected[] = {
        {"beta", required_argument, 'b'},           {"zeta", no_argument, 'z'},
        {"alpha", required_argument, CHAR_MAX + 2}, {"first", required_argument, CHAR_MAX + 2},
        {"when", optional_argument, '3'},
    };
    ASSERT_EQ(std::size(expected) + 1, t.long_options.size());
    for (std::size_t i = 0; i < std::size(expected); i++) {
        EXPECT_STREQ(expected[i].name, t.long_options[i].name) << i;
        EXPECT_EQ(expected[i].has_arg, t.long_options[i].has_arg) << i;
        EXPECT_EQ(expected[i].val, t.long_options[i].val) << i;
        EXPECT_EQ(nullptr, t.long_options[i].flag) << i;
    }
    EXPECT_EQ(nullptr, t.long_options.back().name);
    for (std::size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(&rows[i], row_of_code(rows, option_code(rows, i))) << i;
    EXPECT_EQ(nullptr, row_of_code(rows, '?'));
    EXPECT_EQ(nullptr, row_of_code(rows, CHAR_MAX + 1 + static_cast<int>(rows.size())));

    // The tables drive getopt_long, each code back to its row.
    std::string words[] = {"prog", "-zB*.o", "--fir=4", "--when", "--w=x", "-3y", "--be", "k"};
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    optind = 0;
    Seen seen;
    int c;
    while ((c = getopt_long(static_cast<int>(std::size(words)), argv.data(),
                            t.short_options.c_str(), t.long_options.data(), nullptr)) != -1) {
        const Option_row<Seen> *row = row_of_code(rows, c);
        ASSERT_NE(nullptr, row) << c;
        row->action(seen, optarg);
    }
    EXPECT_EQ("- *.o 4 - x y k ", seen.log);
}

TEST(OptionRows, HelpMessagesJoinRowsUpToTheEndOfEach) {
    const Option_row<Seen> rows[] = {
        {"a", 0, Argument::none, {}, note, help("one\n")},
        {"b", 0, Argument::none, {}, note, help_end("two\n")},
        {"c", 0, Argument::none, {}, note, help_end("three\n")},
        {"d", 0, Argument::none, {}, note, help("four\n")},
    };
    const std::vector<std::string> expected = {"one\ntwo\n", "three\n", "four\n"};
    EXPECT_EQ(expected, help_messages(std::span<const Option_row<Seen>>(rows)));
}

// getopt_long reads what it always read: the same short-option string, and
// the long options in their old order (which orders the possibilities of an
// ambiguous abbreviation), with the new ones after.
TEST(OptionTable, GetoptSeesTheTablesItAlwaysSaw) {
    EXPECT_STREQ("abcdfghiklmnopqrstuvw:xABCDFGHI:LNQRST:UXZ1@", short_options);
    std::vector<std::string> names;
    for (const struct option *o = long_options; o->name; o++)
        names.push_back(o->name);
    std::vector<std::string> expected(std::begin(earlier_names), std::end(earlier_names) - 2);
    for (const char *name : {"hyperlink", "json", "zero", "help", "version"})
        expected.push_back(name);
    // The options added since, in the order of their rows.
    for (const Option &row : option_rows)
        if (row.long_name &&
            std::find(expected.begin(), expected.end(), row.long_name) == expected.end())
            expected.push_back(row.long_name);
    EXPECT_EQ(expected, names);
}

// Each row's help lines start with an item that names the row's option (as
// the completions read it) and end with a newline.
TEST(OptionTable, EveryRowDescribesItself) {
    std::size_t messages = 0;
    for (const Option &row : option_rows) {
        const std::string text = row.help.text;
        const std::string name = row.long_name ? row.long_name : std::string(1, row.short_name);
        const std::string start =
            row.short_name ? std::string("  -") + row.short_name : "      --" + name;
        EXPECT_EQ(0u, text.find(start)) << name << ": " << text;
        if (row.long_name && row.short_name) {
            EXPECT_EQ(start.size(), text.find(std::string(", --") + row.long_name)) << name;
        }
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ('\n', text.back()) << name;
        messages += row.help.ends_message;
        EXPECT_EQ(row.argument == Argument::keyword || row.argument == Argument::optional_keyword ||
                      row.argument == Argument::time_style,
                  row.keywords.words != nullptr)
            << name;
    }
    EXPECT_TRUE(option_rows.back().help.ends_message);
    EXPECT_EQ(32u, messages) << "the messages of the catalogues";
}

}  // namespace
}  // namespace vek
