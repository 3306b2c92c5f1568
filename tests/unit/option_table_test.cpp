// The long-option table as getopt_long reads it: adding options left every
// abbreviation that named one option before naming the same option.
#include "option_table.h"

#include <getopt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vek {
namespace {

// The long options the program had before --hyperlink, --json and --zero.
// (--header has since made one abbreviation of --help, --he, ambiguous.)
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
            if (before.empty() || prefix == "he") continue;
            unique++;
            EXPECT_EQ(before, resolved(long_options, prefix)) << "--" << prefix;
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
        {"h", ""},
        {"hu", "human-readable"},
        {"hid", ""},
        {"hide", "hide"},
        {"hide-", "hide-control-chars"},
        {"he", ""},
        {"hea", "header"},
        {"hel", "help"},
        {"o", "octal-permissions"},
        {"to", "total-size"},
        {"x", "xattrs"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.option, resolved(long_options, c.word)) << "--" << c.word;
}

}  // namespace
}  // namespace vek
