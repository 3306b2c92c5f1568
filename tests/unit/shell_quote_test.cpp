/*
 * Holds sh_quote and csh_quote to one table, each row giving a text and the exact quoted word due
 * from either shell's rules.
 */
#include "shell_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

struct Case {
    std::string text;
    std::string sh;
    std::string csh;
};

TEST(ShellQuote, Words) {
    // The expected words differ only for ! and newline: csh leaves the quotes for \! and puts a
    // backslash before a newline inside them.
    const Case cases[] = {
        {"", "''", "''"},
        {"di=01;34:*.tar=01;31", "'di=01;34:*.tar=01;31'", "'di=01;34:*.tar=01;31'"},
        {"it's", R"('it'\''s')", R"('it'\''s')"},
        {"'", R"(''\''')", R"(''\''')"},
        {"a!b", "'a!b'", R"('a'\!'b')"},
        {R"(\$`"{}*?~)", R"('\$`"{}*?~')", R"('\$`"{}*?~')"},
        {"\x1b[0m\x7f\xff\r", "'\x1b[0m\x7f\xff\r'", "'\x1b[0m\x7f\xff\r'"},
        {"a\nb", "'a\nb'", "'a\\\nb'"},
        {"a b\tc", "'a b\tc'", "'a b\tc'"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.sh, sh_quote(c.text)) << c.text;
        EXPECT_EQ(c.csh, csh_quote(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace vek
