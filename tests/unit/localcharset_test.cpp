#include "localcharset.h"

#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_locale.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace vek {
namespace {

// Each test gets a fresh directory for its alias file and a fresh alias
// list; the C locale and an unset CHARSETALIASDIR are put back afterwards.
class LocaleCharset : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vek-charset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setlocale(LC_ALL, "C");
        setenv("CHARSETALIASDIR", dir_.c_str(), 1);
        locale_charset_reset_for_testing();
    }
    void TearDown() override {
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_);
        unsetenv("CHARSETALIASDIR");
        locale_charset_reset_for_testing();
        setlocale(LC_ALL, "C");
        std::filesystem::remove_all(dir_);
    }
    void write_aliases(const std::string &content, const char *name = "charset.alias") {
        std::ofstream(dir_ + "/" + name) << content;
    }
    // The fresh answer for the alias file as it is now.
    std::string reread() {
        locale_charset_reset_for_testing();
        return locale_charset();
    }
    std::string dir_;
    std::filesystem::path old_cwd_;
};

TEST_F(LocaleCharset, WithoutAliasFileTheCodesetIsReturnedUnchanged) {
    const char *locales[] = {"C", "C.UTF-8"};
    for (const char *name : locales) {
        if (!setlocale(LC_ALL, name)) GTEST_SKIP() << "no " << name << " locale";
        EXPECT_STREQ(locale_charset(), nl_langinfo(CODESET)) << name;
    }
    EXPECT_STREQ(locale_charset(), "UTF-8");
}

TEST_F(LocaleCharset, AliasFileMapsTheCodeset) {
    const std::string codeset = nl_langinfo(CODESET);
    std::string lower = codeset;
    for (char &ch : lower)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    ASSERT_NE(lower, codeset);
    const std::string long_word(50, 'x');
    struct Case {
        std::string content;
        std::string expected;
    } const cases[] = {
        {"* UTF-8\n", "UTF-8"},
        {codeset + " MAPPED\n", "MAPPED"},
        {"OTHER NAME\n" + codeset + "\tMAPPED", "MAPPED"},
        {codeset + " FIRST\n* SECOND\n" + codeset + " THIRD\n", "FIRST"},
        {"* STAR\n" + codeset + " EXACT\n", "STAR"},
        {"OTHER NAME\n", codeset},
        {"", codeset},
        // Aliases are compared byte for byte.
        {lower + " LOWER\n", codeset},
        {"# comment " + codeset + " WRONG\n\n  \t\n" + codeset + " MAPPED # note\n# end", "MAPPED"},
        // Words pair up across lines; a word left without a partner ends the list.
        {codeset + "\n* LATER\n", "*"},
        {"ONLY\n", codeset},
        // A word longer than 50 bytes is read as two words and shifts the
        // pairing of the rest; one of exactly 50 bytes is not.
        {long_word + "y " + codeset + " SHIFTED\n", "SHIFTED"},
        {long_word + " " + codeset + " KEPT\n", codeset},
    };
    for (const auto &c : cases) {
        write_aliases(c.content);
        EXPECT_EQ(reread(), c.expected) << c.content;
    }
}

TEST_F(LocaleCharset, AliasDirectoryMayEndInASlash) {
    write_aliases("* FOUND\n");
    const std::string dirs[] = {dir_, dir_ + "/"};
    for (const auto &dir : dirs) {
        setenv("CHARSETALIASDIR", dir.c_str(), 1);
        EXPECT_EQ(reread(), "FOUND") << dir;
    }
}

TEST_F(LocaleCharset, EmptyAliasDirectoryMeansTheSystemOne) {
    if (access("/usr/lib/charset.alias", F_OK) == 0)
        GTEST_SKIP() << "this system has its own /usr/lib/charset.alias";
    // A file of the working directory must not be taken for the system's.
    write_aliases("* WRONG\n");
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    setenv("CHARSETALIASDIR", "", 1);
    EXPECT_STREQ(reread().c_str(), nl_langinfo(CODESET));
}

TEST_F(LocaleCharset, SymbolicLinkIsNotFollowed) {
    write_aliases("* LINKED\n", "real.alias");
    std::filesystem::create_symlink(dir_ + "/real.alias", dir_ + "/charset.alias");
    EXPECT_STREQ(reread().c_str(), nl_langinfo(CODESET));
}

// The lookup runs in a child with an alarm: reading a FIFO without a writer
// or an endless device would otherwise hang the test.
TEST_F(LocaleCharset, AliasFileThatIsNotARegularFileCountsAsEmpty) {
    const std::string file = dir_ + "/charset.alias";
    struct Case {
        const char *what;
        bool (*make)(const std::string &path);
    } const cases[] = {
        {"FIFO", [](const std::string &path) { return mkfifo(path.c_str(), 0644) == 0; }},
        {"directory", [](const std::string &path) { return mkdir(path.c_str(), 0755) == 0; }},
        // Like /dev/zero: bytes without end and no white space.
        {"device",
         [](const std::string &path) {
             return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
         }},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all(file);
        if (!c.make(file)) {
            EXPECT_STREQ("device", c.what) << "cannot make the " << c.what;
            continue;  // devices need privileges
        }
        const std::string expected = nl_langinfo(CODESET);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10);
            locale_charset_reset_for_testing();
            _exit(locale_charset() == expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.what << ": status " << status;
    }
}

// Only a charset that is exactly "UTF-8", after the aliases, counts.
TEST_F(LocaleCharset, UTF8IsTheCharsetSoNamed) {
    const struct {
        const char *locale;
        bool utf8;
    } cases[] = {{"C", false},
                 {"C.UTF-8", true},
                 {"de_DE.UTF-8", true},
                 {"fr_FR.ISO-8859-1", false},
                 {"ja_JP.EUC-JP", false},
                 {"zh_CN.GB18030", false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(entered_locale(c.locale));
        EXPECT_EQ(locale_charset_is_utf8(), c.utf8) << c.locale;
    }
    write_aliases("* utf-8\n");
    EXPECT_EQ(reread(), "utf-8");
    EXPECT_FALSE(locale_charset_is_utf8());
    setlocale(LC_ALL, "C");
    write_aliases("ANSI_X3.4-1968 UTF-8\n");
    EXPECT_EQ(reread(), "UTF-8");
    EXPECT_TRUE(locale_charset_is_utf8());
}

TEST_F(LocaleCharset, AliasFileIsReadOnce) {
    write_aliases("* ONE\n");
    EXPECT_STREQ(locale_charset(), "ONE");
    write_aliases("* TWO\n");
    EXPECT_STREQ(locale_charset(), "ONE");
    EXPECT_EQ(reread(), "TWO");
}

}  // namespace
}  // namespace vek
