// The German and French catalogues, as the programs of the build tree find
// them in the build tree: diagnostics, the help text with its columns kept
// and its placeholders translated, the quote marks, the translation-errors
// line and the long format's dates.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace vek::e2e {
namespace {

struct Language {
    const char *locale;
    std::string cannot_access;  // the diagnostic for "nosuch", before the system's reason
    std::string usage;          // the first line of the help text
    std::string open, close;    // the quote marks
    std::string translation_line;
    std::string old_date;  // 2001-02-09 in the long format's locale style
    // The placeholders of the help's option column that have a word of
    // their own in the language.
    std::vector<std::pair<std::string, std::string>> placeholders;
};

const Language languages[] = {
    {"de_DE.UTF-8",
     "vek: Zugriff auf nosuch nicht möglich: ",
     "Aufruf: vek [OPTION]... [DATEI]...\n",
     "„",
     "“",
     "Übersetzungsfehler in vek bitte an <https://vek.invalid/translations/> melden\n",
     " 9. Feb  2001",
     {{"SIZE", "GRÖSSE"},
      {"WHEN", "WANN"},
      {"WORD", "WORT"},
      {"PATTERN", "MUSTER"},
      {"STYLE", "STIL"},
      {"COLS", "SPALTEN"}}},
    {"fr_FR.UTF-8",
     "vek: impossible d'accéder à nosuch: ",
     "Utilisation\u00a0: vek [OPTION]... [FICHIER]...\n",
     "«\u00a0",
     "\u00a0»",
     "Signalez les erreurs de traduction de vek à <https://vek.invalid/translations/>\n",
     " 9 févr.  2001",
     {{"SIZE", "TAILLE"},
      {"WHEN", "QUAND"},
      {"WORD", "MOT"},
      {"PATTERN", "MOTIF"},
      {"COLS", "COLONNES"}}},
};

std::vector<std::string> split_lines(const std::string &s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::size_t indentation(const std::string &line) {
    std::size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

// Display columns of a UTF-8 line whose characters are all one column wide.
std::size_t columns(const std::string &line) {
    return std::count_if(line.begin(), line.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
}

// One option of the help text: its option column (the line up to where the
// description starts) and the indentations of its continuation lines.
struct Item {
    std::string option_column;
    bool described_on_its_line;
    std::set<std::size_t> continuations;
};

std::vector<Item> items(const std::string &help) {
    std::vector<Item> out;
    for (const std::string &line : split_lines(help)) {
        const std::size_t indent = indentation(line);
        if (indent < line.size() && indent >= 2 && indent <= 6 && line[indent] == '-') {
            const std::size_t gap = line.find("  ", indent);
            const std::size_t start =
                gap == std::string::npos ? line.size() : indentation(line.substr(gap)) + gap;
            out.push_back({line.substr(0, start), gap != std::string::npos, {}});
        } else if (indent >= 20 && indent < line.size() && !out.empty()) {
            out.back().continuations.insert(indent);
        }
    }
    return out;
}

// The option column of an English help item as the language writes it: each
// placeholder in the language's word, the description at the same column,
// or two columns after the option where it no longer fits.
std::string translated_column(const std::string &english, const Language &l) {
    const bool alone = english.empty() || english.back() != ' ';  // no description beside it
    std::string text = alone ? english : english.substr(0, english.find_last_not_of(' ') + 1);
    auto part_of_word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    bool replaced = false;
    for (const auto &[word, translation] : l.placeholders)
        for (std::size_t i = text.find(word); i != std::string::npos; i = text.find(word, i + 1))
            if ((i == 0 || !part_of_word(text[i - 1])) &&
                (i + word.size() == text.size() || !part_of_word(text[i + word.size()]))) {
                text.replace(i, word.size(), translation);
                replaced = true;
            }
    if (!replaced) return english;
    if (alone) return text;
    text += "  ";
    while (columns(text) < columns(english))
        text += ' ';
    return text;
}

// The long option names a text mentions.
std::set<std::string> long_options_in(const std::string &text) {
    std::set<std::string> names;
    for (std::size_t i = text.find("--"); i != std::string::npos; i = text.find("--", i + 2)) {
        if (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '-'))
            continue;
        std::size_t end = i + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) ||
                                     (text[end] == '-' && end + 1 < text.size() &&
                                      std::islower(static_cast<unsigned char>(text[end + 1])))))
            end++;
        if (end > i + 2) names.insert(text.substr(i, end - i));
    }
    return names;
}

TEST(Translations, DiagnosticsInTheLanguageOfTheLocale) {
    for (const Language &l : languages) {
        Result r = run(Command(program("vek")).arg("nosuch").locale(l.locale));
        EXPECT_EQ(0u, r.err.rfind(l.cannot_access, 0)) << r.err;
        EXPECT_GT(r.err.size(), l.cannot_access.size() + 1) << "the system's reason follows";
        EXPECT_EQ(2, r.status) << l.locale;

        r = run(Command(program("vek")).arg("--sort=nosuch").locale(l.locale));
        EXPECT_NE(std::string::npos, r.err.find(l.open + "nosuch" + l.close)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(l.open + "none" + l.close)) << r.err;
        EXPECT_EQ(1, r.status) << l.locale;
    }
}

TEST(Translations, HelpKeepsOptionsKeywordsAndColumns) {
    const std::string english = run(Command(program("vek")).arg("--help")).out;
    const std::vector<Item> english_items = items(english);
    ASSERT_GT(english_items.size(), 50u) << "the help text lists every option";
    for (const Language &l : languages) {
        const Result r = run(Command(program("vek")).arg("--help").locale(l.locale));
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(0u, r.out.rfind(l.usage, 0)) << r.out.substr(0, r.out.find('\n'));
        EXPECT_EQ(long_options_in(english), long_options_in(r.out)) << l.locale;
        for (const char *keywords :
             {"none -U,", "extension -X, size -S, time -t, version -v",
              "atime -u, access -u, use -u", "full-iso, long-iso, iso, locale, relative",
              "literal, locale, shell, shell-always, c, escape",
              "across -x, commas -m, horizontal -x, long -l,",
              "single-column -1, verbose -l, vertical -C",
              "file-type (--file-type), classify (-F)"})
            EXPECT_NE(std::string::npos, r.out.find(keywords)) << l.locale << ": " << keywords;

        // The closing lines hold addresses of any length.
        for (const std::string &line : split_lines(r.out.substr(0, r.out.rfind("\n\n"))))
            EXPECT_LE(columns(line), 79u) << l.locale << ": " << line;
        const std::vector<Item> translated = items(r.out);
        ASSERT_EQ(english_items.size(), translated.size()) << l.locale;
        for (std::size_t i = 0; i < translated.size(); i++) {
            const Item &e = english_items[i], &t = translated[i];
            EXPECT_EQ(translated_column(e.option_column, l), t.option_column) << l.locale;
            // Continuation lines keep the English item's column, or, where the
            // English item has none, the usual one: two columns in from the
            // description, or at the description column under an option that
            // stands alone on its line.
            std::set<std::size_t> allowed = e.continuations;
            if (allowed.empty())
                allowed.insert(t.described_on_its_line ? columns(t.option_column) + 2 : 29);
            for (std::size_t indent : t.continuations)
                EXPECT_TRUE(allowed.count(indent)) << l.locale << ": continuation at column "
                                                   << indent << " under " << t.option_column;
        }
    }
}

TEST(Translations, QuoteMarksOfTheCatalogue) {
    for (const Language &l : languages) {
        Fixture fx;
        fx.file("a b");
        Result r = run(Command(program("vek"))
                           .cwd(fx.root())
                           .args({"--quoting-style=locale", "a b"})
                           .locale(l.locale));
        EXPECT_BYTES_EQ(l.open + "a b" + l.close + "\n", r.out);
        EXPECT_EQ(0, r.status);
    }
}

TEST(Translations, TranslationErrorsLineOnlyOutsideEnglishMessageLocales) {
    for (const Language &l : languages) {
        Result r = run(Command(program("vek")).arg("--help").locale(l.locale));
        EXPECT_NE(std::string::npos, r.out.find(l.translation_line)) << l.locale;

        // The other categories do not matter: the messages' locale decides.
        r = run(Command(program("vek"))
                    .arg("--help")
                    .unset("LC_ALL")
                    .env("LOCPATH", locale_dir())
                    .env("LANG", l.locale)
                    .env("LC_MESSAGES", "en_US.UTF-8"));
        EXPECT_EQ(0u, r.out.rfind("Usage: vek [OPTION]... [FILE]...\n", 0)) << l.locale;
        EXPECT_EQ(std::string::npos, r.out.find("Report translation errors")) << l.locale;
        EXPECT_EQ(0, r.status);
    }
}

TEST(Translations, LongFormatDatesOfTheCatalogue) {
    for (const Language &l : languages) {
        Fixture fx;
        fx.file("a").times("a", utc(2001, 2, 9, 12));
        const Result r =
            run(Command(program("vek")).cwd(fx.root()).args({"-log", "a"}).locale(l.locale));
        EXPECT_BYTES_EQ("-rw-r--r-- 1 0 " + l.old_date + " a\n", r.out) << l.locale;
    }
}

}  // namespace
}  // namespace vek::e2e
