#include "quotearg.h"

#include <errno.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <wchar.h>
#include <wctype.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "localcharset.h"
#include "test_locale.h"

namespace vek {
namespace {

using namespace std::literals;

quoting_options make_options(quoting_style style, int flags = 0, const char *extra = "") {
    quoting_options o{};
    if (style == custom_quoting_style)
        set_custom_quoting(&o, "<<", ">>");
    else
        o.style = style;
    o.flags = flags;
    for (const char *p = extra; *p; p++)
        set_char_quoting(&o, *p, 1);
    return o;
}

// Quotes ARG (with its explicit length) into an exactly sized buffer.
std::string quote_buffer(const quoting_options &o, std::string_view arg, std::size_t argsize) {
    std::size_t n = quotearg_buffer(nullptr, 0, arg.data(), argsize, &o);
    std::string out(n + 1, '#');
    EXPECT_EQ(quotearg_buffer(out.data(), out.size(), arg.data(), argsize, &o), n);
    EXPECT_EQ(out[n], '\0');
    out.resize(n);
    return out;
}

std::string quote_buffer(const quoting_options &o, std::string_view arg) {
    return quote_buffer(o, arg, arg.size());
}

// Keeps every test away from any alias file of the machine and from the
// locale and default options another test left behind.
class Quotearg : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vek-quotearg-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        alias_dir_ = tmpl;
        setenv("CHARSETALIASDIR", alias_dir_.c_str(), 1);
        locale_charset_reset_for_testing();
        setlocale(LC_ALL, "C");
    }
    void TearDown() override {
        setlocale(LC_ALL, "C");
        set_quoting_style(nullptr, literal_quoting_style);
        set_quoting_flags(nullptr, 0);
        unsetenv("CHARSETALIASDIR");
        locale_charset_reset_for_testing();
        std::filesystem::remove_all(alias_dir_);
    }
    std::string alias_dir_;
};

struct Case {
    quoting_style style;
    int flags;
    std::string_view arg;
    std::string_view expected;
    const char *extra = "";
};

void check_cases(const Case *begin, const Case *end) {
    for (const Case *c = begin; c != end; c++) {
        quoting_options o = make_options(c->style, c->flags, c->extra);
        std::string arg_shown = testing::PrintToString(std::string(c->arg));
        EXPECT_EQ(quote_buffer(o, c->arg), c->expected)
            << "style " << quoting_style_args[c->style < 8 ? c->style : 0] << " arg " << arg_shown;
        // A NUL-terminated argument gives the same result when it has no NUL.
        if (c->arg.find('\0') == std::string_view::npos) {
            std::string copy(c->arg);
            EXPECT_EQ(quote_buffer(o, copy, SIZE_MAX), c->expected) << arg_shown;
        }
    }
}

TEST_F(Quotearg, StylesInTheCLocale) {
    const Case cases[] = {
        {shell_quoting_style, 0, "abc", "abc"},
        {shell_quoting_style, 0, "a b", "'a b'"},
        {shell_quoting_style, 0, "it's", R"('it'\''s')"},
        {shell_quoting_style, 0, "", "''"},
        {shell_quoting_style, 0, "#x", "'#x'"},
        {shell_quoting_style, 0, "x#", "x#"},
        {shell_quoting_style, 0, "~x", "'~x'"},
        {shell_quoting_style, 0, "x~", "x~"},
        {shell_quoting_style, 0, "{", "'{'"},
        {shell_quoting_style, 0, "}", "'}'"},
        {shell_quoting_style, 0, "{a}", "{a}"},
        {shell_quoting_style, 0, "a?b", "'a?b'"},
        {shell_quoting_style, 0, R"(a\b)", R"('a\b')"},
        {shell_quoting_style, 0, "a\"b", "'a\"b'"},
        {shell_quoting_style, 0, "a\tb", "'a\tb'"},
        {shell_quoting_style, 0, "a\x01z", "a\x01z"},
        {shell_quoting_style, 0, "a@b", "a@b"},
        {shell_quoting_style, 0, "a:b", "'a:b'", ":"},
        {shell_always_quoting_style, 0, "abc", "'abc'"},
        {shell_always_quoting_style, 0, "a\nb", "'a\nb'"},
        {shell_always_quoting_style, 0, "it's", R"('it'\''s')"},
        {shell_always_quoting_style, 0, "", "''"},
        {shell_always_quoting_style, QA_ELIDE_OUTER_QUOTES, "abc", "abc"},
        {shell_always_quoting_style, QA_ELIDE_OUTER_QUOTES, "", "''"},
        {c_quoting_style, 0, "a\"b", R"("a\"b")"},
        {c_quoting_style, 0, "\x01", R"("\001")"},
        {c_quoting_style, 0, R"(a\b)", R"("a\\b")"},
        {c_quoting_style, 0, "\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
        {c_quoting_style, 0, "it's a", R"("it's a")"},
        {c_quoting_style, QA_SPLIT_TRIGRAPHS, "?\?=", R"("?""?=")"},
        {c_quoting_style, QA_SPLIT_TRIGRAPHS, "a?\?/b", R"("a?""?/b")"},
        {c_quoting_style, QA_SPLIT_TRIGRAPHS, "??x", R"("??x")"},
        {c_quoting_style, QA_SPLIT_TRIGRAPHS, "??", R"("??")"},
        {c_quoting_style, QA_SPLIT_TRIGRAPHS, std::string_view("?\?=", 2), R"("??")"},
        {c_quoting_style, 0, "?\?=", R"("??=")"},
        {c_quoting_style, 0,
         "\0"
         "5"sv,
         R"("\0005")"},
        {c_quoting_style, 0, "\0a"sv, R"("\0a")"},
        {c_quoting_style, 0, "a\0"sv, R"("a\0")"},
        {c_quoting_style, QA_ELIDE_OUTER_QUOTES, "a b", "a b"},
        {c_quoting_style, QA_ELIDE_OUTER_QUOTES, "a\"b", R"("a\"b")"},
        {c_maybe_quoting_style, 0, "abc", "abc"},
        {c_maybe_quoting_style, 0, "a\nb", R"("a\nb")"},
        {c_maybe_quoting_style, 0, R"(a\b)", R"(a\b)"},
        {c_maybe_quoting_style, 0, "a\\b\n", R"("a\\b\n")"},
        {c_maybe_quoting_style, 0, "a\"b", R"("a\"b")"},
        {c_maybe_quoting_style, QA_SPLIT_TRIGRAPHS, "?\?=", R"("?""?=")"},
        {c_maybe_quoting_style, 0, "a:b", R"("a:b")", ":"},
        {escape_quoting_style, 0, "a\tb", R"(a\tb)"},
        {escape_quoting_style, 0, "a b", "a b"},
        {escape_quoting_style, 0, "a b", R"(a\ b)", " "},
        {escape_quoting_style, 0, R"(a\b)", R"(a\\b)"},
        {escape_quoting_style, 0,
         "\0"
         "5"sv,
         R"(\0005)"},
        {escape_quoting_style, 0, "\xc3\xa9\x7f", R"(\303\251\177)"},
        {escape_quoting_style, 0, "a\"b'c", "a\"b'c"},
        {literal_quoting_style, 0, "a\nb\x01\x7f\xff", "a\nb\x01\x7f\xff"},
        {literal_quoting_style, 0, "a\0b"sv, "a\0b"sv},
        {literal_quoting_style, QA_ELIDE_NULL_BYTES, "a\0b"sv, "ab"},
        {literal_quoting_style, QA_ESCAPE_UNPRINTABLE, "a\0b"sv, R"(a\000b)"},
        {literal_quoting_style, 0, "a:b", "a:b", ":"},
        {shell_quoting_style, QA_ELIDE_NULL_BYTES, "\0"sv, "''"},
        {locale_quoting_style, 0, "x", "'x'"},
        {locale_quoting_style, 0, "it's", R"('it\'s')"},
        {locale_quoting_style, 0, "a\nb", R"('a\nb')"},
        {locale_quoting_style, QA_ELIDE_OUTER_QUOTES, "x y", "x y"},
        {locale_quoting_style, QA_ELIDE_OUTER_QUOTES, "it's", R"('it\'s')"},
        {clocale_quoting_style, 0, "x", "\"x\""},
        {clocale_quoting_style, 0, "a\"b'", R"("a\"b'")"},
        {custom_quoting_style, 0, "a>>b>c", R"(<<a\>>b>c>>)"},
        {custom_quoting_style, QA_ELIDE_OUTER_QUOTES, "ab", "ab"},
        {custom_quoting_style, QA_ELIDE_OUTER_QUOTES, "a>>", R"(<<a\>>>>)"},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST_F(Quotearg, MultibyteCharactersInUtf8) {
    if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    const Case cases[] = {
        {locale_quoting_style, 0, "x", "\u2018x\u2019"},
        {locale_quoting_style, 0, "a\u2019b", "\u2018a\\\u2019b\u2019"},
        {clocale_quoting_style, 0, "x", "\u2018x\u2019"},
        {escape_quoting_style, 0, "\xff", R"(\377)"},
        {escape_quoting_style, 0, "a\xc3", R"(a\303)"},
        {escape_quoting_style, 0, "\xe2\x80", R"(\342\200)"},
        {escape_quoting_style, 0, "\xe2\x80x", R"(\342\200x)"},
        {escape_quoting_style, 0, "\xc2\x85", R"(\302\205)"},
        {escape_quoting_style, 0, "\x7f", R"(\177)"},
        {escape_quoting_style, 0, "\u00e9t\u00e9", "\u00e9t\u00e9"},
        {c_quoting_style, 0, "\xff\u00e9",
         R"("\377)"
         "\u00e9\""},
        {c_maybe_quoting_style, 0, "\u00e9", "\u00e9"},
        {c_maybe_quoting_style, 0, "\u00e9\xff", "\"\u00e9\\377\""},
        {shell_quoting_style, 0, "\u00e9", "\u00e9"},
        {shell_quoting_style, 0, "\xe2\x80", "\xe2\x80"},
        {literal_quoting_style, 0, "\xff\xc3", "\xff\xc3"},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST_F(Quotearg, LocaleQuotesFollowTheCharacterSet) {
    struct LocaleCase {
        const char *locale;
        quoting_style style;
        const char *expected;
    } const cases[] = {
        {"C", locale_quoting_style, "'x'"},
        {"C", clocale_quoting_style, "\"x\""},
        {"C.UTF-8", locale_quoting_style, "\xe2\x80\x98x\xe2\x80\x99"},
        {"C.UTF-8", clocale_quoting_style, "\xe2\x80\x98x\xe2\x80\x99"},
    };
    for (const auto &c : cases) {
        if (!setlocale(LC_ALL, c.locale)) GTEST_SKIP() << "no " << c.locale << " locale";
        quoting_options o = make_options(c.style);
        EXPECT_EQ(quote_buffer(o, "x"), c.expected) << c.locale;
        // Marks resolved in the locale keep quoting as there after it has
        // changed: quoting with them looks nothing up.
        quoting_options resolved = make_options(c.style);
        resolve_quote_marks(&resolved);
        setlocale(LC_ALL, strcmp(c.locale, "C") == 0 ? "C.UTF-8" : "C");
        EXPECT_EQ(quote_buffer(resolved, "x"), c.expected) << c.locale;
        setlocale(LC_ALL, "C");
    }
    // Other styles keep no marks.
    quoting_options shell = make_options(shell_quoting_style);
    resolve_quote_marks(&shell);
    EXPECT_EQ(shell.left_quote, nullptr);
}

TEST_F(Quotearg, AliasFileNamesTheCharacterSet) {
    FILE *f = fopen((alias_dir_ + "/charset.alias").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("* UTF-8\n", f);
    fclose(f);
    locale_charset_reset_for_testing();
    EXPECT_EQ(quote_buffer(make_options(locale_quoting_style), "x"), "\u2018x\u2019");
}

TEST_F(Quotearg, Gb18030QuotesAndTrailingBytes) {
    ASSERT_TRUE(entered_locale("zh_CN.GB18030"));
    // Precondition: 81 5C is one printable character whose second byte is a
    // backslash.
    mbstate_t state{};
    wchar_t w;
    ASSERT_EQ(mbrtowc(&w, "\x81\x5c", 2, &state), 2u);
    ASSERT_TRUE(iswprint(static_cast<wint_t>(w)));
    const Case cases[] = {
        {shell_quoting_style, 0, "\x81\x5c", "'\x81\x5c'"},
        {shell_quoting_style, 0, "\x81\x40", "\x81\x40"},
        {escape_quoting_style, 0, "\x81\x5c", "\x81\x5c"},
        // A four-byte character cut short: its digit is not a character of its own.
        {escape_quoting_style, 0, "\x81\x30\x81", R"(\201\060\201)"},
        {c_quoting_style, 0, "\x81\x5c\xff", "\"\x81\x5c\\377\""},
        // In the shell styles the bytes of a sequence cut short count one by
        // one: a backslash, an apostrophe or a space among them needs quotes.
        {shell_quoting_style, 0, "x\xa3\x33\\", "'x\xa3\x33\\'"},
        {shell_quoting_style, 0, "\xa3\x33 ", "'\xa3\x33 '"},
        {shell_always_quoting_style, 0, "\xa3\x33'", "'\xa3\x33'\\'''"},
        {shell_quoting_style, 0, "\x81\x30\x81", "\x81\x30\x81"},
        {locale_quoting_style, 0, "x", "\xa1\xaex\xa1\xaf"},
        {clocale_quoting_style, 0, "x", "\xa1\xaex\xa1\xaf"},
        {locale_quoting_style, 0, "a\xa1\xaf",
         "\xa1\xae"
         "a\\\xa1\xaf\xa1\xaf"},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST_F(Quotearg, ShortBuffersGetAPrefixAndTheFullLength) {
    const quoting_options o = make_options(shell_quoting_style);
    // The name forces a second pass, which must overwrite the first one's bytes.
    const std::string full = "'ab cd'";
    const std::size_t sizes[] = {0, 1, 2, 6, 7, 8};
    for (std::size_t size : sizes) {
        char buf[16];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(quotearg_buffer(buf, size, "ab cd", SIZE_MAX, &o), full.size());
        std::size_t stored = std::min(size, full.size());
        EXPECT_EQ(std::string(buf, stored), full.substr(0, stored)) << size;
        EXPECT_EQ(buf[stored], size > full.size() ? '\0' : '#') << size;
    }
}

TEST_F(Quotearg, AllocKeepsNulsOnlyWhenTheSizeIsReported) {
    const quoting_options literal = make_options(literal_quoting_style);
    std::size_t size = 99;
    char *p = quotearg_alloc_mem("a\0b", 3, &size, &literal);
    EXPECT_EQ(std::string(p, size), "a\0b"sv);
    EXPECT_EQ(p[size], '\0');
    free(p);

    p = quotearg_alloc("a\0b", 3, &literal);
    EXPECT_STREQ(p, "ab");
    free(p);

    const quoting_options c = make_options(c_quoting_style);
    p = quotearg_alloc(std::string(300, 'y').c_str(), SIZE_MAX, &c);
    EXPECT_EQ(p, "\"" + std::string(300, 'y') + "\"");
    free(p);
}

TEST_F(Quotearg, SlotZeroGrowsAndIsReused) {
    quotearg_free();
    char *initial = quotearg("a");
    // 256 bytes of static room: the longest name that fits is 255 bytes.
    EXPECT_EQ(quotearg(std::string(255, 'f').c_str()), initial);
    const std::string long_name(300, 'n');
    char *grown = quotearg(long_name.c_str());
    EXPECT_EQ(grown, long_name);
    EXPECT_NE(grown, initial);
    char *again = quotearg("b");
    EXPECT_EQ(again, grown);
    EXPECT_STREQ(again, "b");
    quotearg_free();
    EXPECT_EQ(quotearg("c"), initial);
    EXPECT_NE(quotearg(std::string(256, 'g').c_str()), initial);
    quotearg_free();
}

TEST_F(Quotearg, SlotsKeepTheirResultsApart) {
    quotearg_free();
    char *zero = quote_n(0, "zero");
    char *one = quote_n(1, "one");
    const std::string wide(400, 'w');
    char *seven = quote_n(7, wide.c_str());
    EXPECT_STREQ(zero, "'zero'");
    EXPECT_STREQ(one, "'one'");
    EXPECT_EQ(seven, "'" + wide + "'");
    EXPECT_STREQ(quote_n(3, "three"), "'three'");
    EXPECT_STREQ(zero, "'zero'");
    EXPECT_STREQ(quote_n(1, "uno"), "'uno'");
    EXPECT_STREQ(zero, "'zero'");
    // Slot 0 kept its static buffer when the slot array grew.
    EXPECT_EQ(quote_n(0, "again"), zero);
    quotearg_free();
}

// Every slot wrapper on the same name, with the default options in the
// literal style; expected results include the escaping of the newline.
struct Wrapper {
    const char *name;
    std::function<char *()> call;
    std::string_view expected;
};

std::vector<Wrapper> wrappers() {
    return {
        {"quotearg", [] { return quotearg("a:b\n"); }, R"(a:b\n)"},
        {"quotearg_mem", [] { return quotearg_mem("a:b\n\0z", 6); }, R"(a:b\nz)"},
        {"quotearg_n", [] { return quotearg_n(2, "a:b\n"); }, R"(a:b\n)"},
        {"quotearg_n_mem", [] { return quotearg_n_mem(2, "a\0b", 3); }, "ab"},
        {"quotearg_colon", [] { return quotearg_colon("a:b\n"); }, R"(a:b\n)"},
        {"quotearg_colon_mem", [] { return quotearg_colon_mem("a:b\n", 3); }, "a:b"},
        {"quotearg_char", [] { return quotearg_char("a:b\n", 'b'); }, R"(a:b\n)"},
        {"quotearg_char_mem", [] { return quotearg_char_mem("a:b\n", 4, 'b'); }, R"(a:b\n)"},
        {"quotearg_style", [] { return quotearg_style(c_quoting_style, "a:b\n"); }, R"("a:b\n")"},
        {"quotearg_style_mem", [] { return quotearg_style_mem(c_quoting_style, "a\0b", 3); },
         R"("a\0b")"},
        {"quotearg_n_style", [] { return quotearg_n_style(1, shell_quoting_style, "a:b\n"); },
         R"('a:b\n')"},
        {"quotearg_n_style_mem",
         [] { return quotearg_n_style_mem(1, shell_quoting_style, "a:b", 3); }, "a:b"},
        {"quotearg_custom", [] { return quotearg_custom("[", "]", "a]b\n"); }, R"([a\]b\n])"},
        {"quotearg_custom_mem", [] { return quotearg_custom_mem("[", "]", "a\0", 2); }, R"([a\0])"},
        {"quotearg_n_custom", [] { return quotearg_n_custom(4, "<", ">", "x"); }, "<x>"},
        {"quotearg_n_custom_mem", [] { return quotearg_n_custom_mem(4, "<", ">", "xy", 1); },
         "<x>"},
        {"quote", [] { return quote("a:b\n"); }, R"('a:b\n')"},
        {"quote_mem", [] { return quote_mem("a'b", 3); }, R"('a\'b')"},
        {"quote_n", [] { return quote_n(3, "x"); }, "'x'"},
        {"quote_n_mem", [] { return quote_n_mem(3, "xy", 1); }, "'x'"},
    };
}

TEST_F(Quotearg, SlotWrappersUseTheirOptions) {
    for (const auto &w : wrappers())
        EXPECT_EQ(w.call(), w.expected) << w.name;
}

TEST_F(Quotearg, ColonAndCharacterWrappersEscapeTheirCharacter) {
    set_quoting_style(nullptr, escape_quoting_style);
    EXPECT_STREQ(quotearg_colon("a:b c"), R"(a\:b c)");
    EXPECT_STREQ(quotearg_char("a:b c", ' '), R"(a:b\ c)");
    EXPECT_STREQ(quotearg("a:b c"), "a:b c");
    set_quoting_style(nullptr, shell_quoting_style);
    EXPECT_STREQ(quotearg_colon("a:b"), "'a:b'");
    EXPECT_STREQ(quotearg("a:b"), "a:b");
}

TEST_F(Quotearg, EntryPointsPreserveErrno) {
    // The first locale-style quote reads the (missing) alias file, which
    // itself sets errno.
    locale_charset_reset_for_testing();
    for (const auto &w : wrappers()) {
        errno = EXDEV;
        w.call();
        EXPECT_EQ(errno, EXDEV) << w.name;
    }
    const quoting_options o = make_options(locale_quoting_style);
    char buf[8];
    locale_charset_reset_for_testing();
    errno = EXDEV;
    quotearg_buffer(buf, sizeof buf, "x", SIZE_MAX, &o);
    EXPECT_EQ(errno, EXDEV);
    errno = EXDEV;
    free(quotearg_alloc("x", SIZE_MAX, &o));
    EXPECT_EQ(errno, EXDEV);
    errno = EXDEV;
    free(clone_quoting_options(nullptr));
    EXPECT_EQ(errno, EXDEV);
}

TEST_F(Quotearg, DiagnosticsEscapeWhatTheStyleWouldCopyRaw) {
    struct DiagCase {
        const char *locale;
        quoting_style style;
        std::string_view arg;
        std::string_view diagnostic;  // through a slot wrapper
        std::string_view plain;       // through quotearg_buffer
    } const cases[] = {
        {"C", literal_quoting_style, "plain name", "plain name", "plain name"},
        {"C", literal_quoting_style, "a\nb", R"(a\nb)", "a\nb"},
        {"C", literal_quoting_style, "\x1b[31mred", R"(\033[31mred)", "\x1b[31mred"},
        {"C", literal_quoting_style, "\a\b\t\v\f\r", R"(\a\b\t\v\f\r)", "\a\b\t\v\f\r"},
        {"C", literal_quoting_style, "\x7f", R"(\177)", "\x7f"},
        {"C", literal_quoting_style, "\xc3\xa9", R"(\303\251)", "\xc3\xa9"},
        {"C", literal_quoting_style, "a\0b"sv, "ab", "a\0b"sv},
        {"C", literal_quoting_style, R"(a\b)", R"(a\b)", R"(a\b)"},
        {"C", shell_quoting_style, "a b", "'a b'", "'a b'"},
        {"C", shell_quoting_style, "a\nb", R"('a\nb')", "'a\nb'"},
        {"C", shell_quoting_style, "a\x01z", R"('a\001z')", "a\x01z"},
        {"C", shell_quoting_style, "it's\n", R"('it'\''s\n')", "'it'\\''s\n'"},
        {"C", shell_always_quoting_style, "a\tb", R"('a\tb')", "'a\tb'"},
        {"C", c_quoting_style, "a\nb", R"("a\nb")", R"("a\nb")"},
        {"C", escape_quoting_style, "a\x01", R"(a\001)", R"(a\001)"},
        {"C.UTF-8", literal_quoting_style, "\u00e9\u2019", "\u00e9\u2019", "\u00e9\u2019"},
        {"C.UTF-8", literal_quoting_style, "\xff", R"(\377)", "\xff"},
        {"C.UTF-8", literal_quoting_style, "a\xc3", R"(a\303)", "a\xc3"},
        {"C.UTF-8", literal_quoting_style, "\xc2\x85", R"(\302\205)", "\xc2\x85"},
        {"C.UTF-8", shell_quoting_style, "\xe2\x80", R"('\342\200')", "\xe2\x80"},
        {"C.UTF-8", shell_quoting_style, "\u00e9 x", "'\u00e9 x'", "'\u00e9 x'"},
    };
    for (const auto &c : cases) {
        if (!setlocale(LC_ALL, c.locale)) GTEST_SKIP() << "no " << c.locale << " locale";
        std::string shown = testing::PrintToString(std::string(c.arg));
        EXPECT_EQ(quotearg_n_style_mem(1, c.style, c.arg.data(), c.arg.size()), c.diagnostic)
            << shown;
        EXPECT_EQ(quote_buffer(make_options(c.style), c.arg), c.plain) << shown;
    }
}

TEST_F(Quotearg, OptionRecordOperations) {
    quoting_options o = make_options(escape_quoting_style);
    EXPECT_EQ(set_char_quoting(&o, 'x', 1), 0);
    EXPECT_EQ(set_char_quoting(&o, 'x', 3), 1);  // only the low bit counts
    EXPECT_EQ(set_char_quoting(&o, 'x', 0), 1);
    EXPECT_EQ(set_char_quoting(&o, 'x', 0), 0);
    EXPECT_EQ(set_char_quoting(&o, '\xff', 1), 0);
    EXPECT_EQ(o.quote_these_too[7], 1u << 31);

    EXPECT_EQ(set_quoting_flags(&o, QA_SPLIT_TRIGRAPHS), 0);
    EXPECT_EQ(set_quoting_flags(&o, 0), QA_SPLIT_TRIGRAPHS);

    quoting_options *copy = clone_quoting_options(&o);
    set_quoting_style(copy, c_quoting_style);
    EXPECT_EQ(get_quoting_style(copy), c_quoting_style);
    EXPECT_EQ(get_quoting_style(&o), escape_quoting_style);
    EXPECT_EQ(copy->quote_these_too[7], 1u << 31);
    free(copy);

    set_custom_quoting(&o, "(", ")");
    EXPECT_EQ(get_quoting_style(&o), custom_quoting_style);
    EXPECT_EQ(quote_buffer(o, "a)"), R"((a\)))");
}

TEST_F(Quotearg, NullOptionsMeanTheDefaults) {
    set_quoting_style(nullptr, escape_quoting_style);
    EXPECT_EQ(get_quoting_style(nullptr), escape_quoting_style);
    quoting_options *copy = clone_quoting_options(nullptr);
    EXPECT_EQ(get_quoting_style(copy), escape_quoting_style);
    free(copy);
    EXPECT_STREQ(quotearg("a b\t"), R"(a b\t)");
    char buf[16];
    EXPECT_EQ(quotearg_buffer(buf, sizeof buf, "\t", SIZE_MAX, nullptr), 2u);
    EXPECT_STREQ(buf, R"(\t)");
}

// The bytes quotearg_plain_bytes marks are exactly what the engine copies:
// random arguments made only of them quote to themselves, in every style,
// with extra characters and flags, in a unibyte and a multibyte locale.
TEST_F(Quotearg, PlainBytesQuoteToThemselves) {
    struct Variant {
        int flags;
        const char *extra;
    } const variants[] = {
        {0, ""}, {0, " "}, {0, "*=>@|:"}, {QA_SPLIT_TRIGRAPHS, ""}, {QA_ELIDE_OUTER_QUOTES, "#"},
    };
    const char *const locales[] = {"C", "C.UTF-8", "zh_CN.GB18030"};
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    for (const char *locale : locales) {
        ASSERT_TRUE(entered_locale(locale));
        for (int style = 0; style <= custom_quoting_style; style++)
            for (const Variant &v : variants) {
                const quoting_options o =
                    make_options(static_cast<quoting_style>(style), v.flags, v.extra);
                bool plain[256];
                quotearg_plain_bytes(&o, plain);
                std::string pool;
                for (int c = 0; c < 256; c++)
                    if (plain[c]) pool += static_cast<char>(c);
                // The styles that can leave a name bare keep the letters bare.
                const bool bare = style == literal_quoting_style || style == shell_quoting_style ||
                                  style == escape_quoting_style || style == c_maybe_quoting_style;
                EXPECT_EQ(bare, pool.find('a') != std::string::npos)
                    << locale << " style " << style;
                if (pool.empty()) continue;
                for (int i = 0; i < 500; i++) {
                    std::string arg(1 + next() % 12, ' ');
                    for (char &c : arg)
                        c = pool[next() % pool.size()];
                    EXPECT_EQ(quote_buffer(o, arg), arg) << locale << " style " << style;
                }
                // Every pair and every single byte, where position rules bite.
                for (char a : pool) {
                    EXPECT_EQ(quote_buffer(o, std::string(1, a)), std::string(1, a))
                        << locale << " style " << style;
                    for (char b : pool) {
                        const std::string ab{a, b};
                        EXPECT_EQ(quote_buffer(o, ab), ab) << locale << " style " << style;
                    }
                }
            }
        setlocale(LC_ALL, "C");
    }
}

// The literal style copies any bytes, unless diagnostics' escaping is asked.
TEST_F(Quotearg, LiteralStyleIsTheIdentity) {
    struct Variant {
        int flags;
        const char *extra;
        bool identity;
    } const variants[] = {
        {0, "", true},
        {QA_ELIDE_OUTER_QUOTES | QA_SPLIT_TRIGRAPHS, " :\\\"", true},
        {QA_ESCAPE_UNPRINTABLE, "", false},
    };
    std::uint32_t seed = 99;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (const char *locale : {"C", "C.UTF-8", "zh_CN.GB18030"}) {
        ASSERT_TRUE(entered_locale(locale));
        for (const Variant &v : variants) {
            const quoting_options o = make_options(literal_quoting_style, v.flags, v.extra);
            EXPECT_EQ(v.identity, quotearg_is_identity(&o));
            if (!v.identity) continue;
            for (int i = 0; i < 3000; i++) {
                std::string arg(1 + next() % 10, ' ');
                for (char &c : arg)
                    c = static_cast<char>(1 + (next() >> 16) % 255);
                EXPECT_EQ(quote_buffer(o, arg), arg) << locale;
            }
        }
        setlocale(LC_ALL, "C");
    }
    for (int style = 1; style <= custom_quoting_style; style++) {
        const quoting_options o = make_options(static_cast<quoting_style>(style));
        EXPECT_FALSE(quotearg_is_identity(&o)) << style;
    }
}

TEST(QuoteargDeathTest, ProgrammingErrorsAbort) {
    const std::function<void()> faults[] = {
        [] { quotearg_n(-1, "x"); },
        [] { quotearg_style(custom_quoting_style, "x"); },
        [] {
            quoting_options o{};
            set_custom_quoting(&o, nullptr, "x");
        },
        [] {
            quoting_options o{};
            // 15 still lies in the enumeration's range of values.
            set_quoting_style(&o, static_cast<quoting_style>(15));
            char buf[4];
            quotearg_buffer(buf, sizeof buf, "x", 1, &o);
        },
    };
    for (const auto &fault : faults)
        EXPECT_EXIT(fault(), testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace vek
