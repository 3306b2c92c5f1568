/*
 * Reads a colour database for one terminal and writes the result out as a value of VEK_COLORS.
 * read_color_database splits each line into words, tells the kind of directive from the first,
 * checks the second, and stores it if Sections says that the current section applies.
 * vek_colors_value joins the stored fields as they were written and parses the whole once more as
 * a check on itself. The decoded bytes of a field serve here to recognise two spellings of one
 * suffix.
 */
#include "colour_database.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "translate.h"

namespace vek {

namespace {

// A slot's name in a database, and the other name it may go by.
struct Slot_keyword {
    indicator_no slot;
    const char *name;
    const char *alias;
};

// slot_keyword indexes this table by slot, so the rows must follow the order of indicator_no; the
// assertion below checks only their number.
constexpr Slot_keyword slot_keywords[] = {
    {C_LEFT, "LEFT", nullptr},
    {C_RIGHT, "RIGHT", nullptr},
    {C_END, "END", nullptr},
    {C_RESET, "RESET", nullptr},
    {C_NORM, "NORMAL", "NORM"},
    {C_FILE, "FILE", nullptr},
    {C_DIR, "DIR", nullptr},
    {C_LINK, "LINK", nullptr},
    {C_FIFO, "FIFO", nullptr},
    {C_SOCK, "SOCK", nullptr},
    {C_BLK, "BLK", nullptr},
    {C_CHR, "CHR", nullptr},
    {C_MISSING, "MISSING", nullptr},
    {C_ORPHAN, "ORPHAN", nullptr},
    {C_EXEC, "EXEC", nullptr},
    {C_DOOR, "DOOR", nullptr},
    {C_SETUID, "SETUID", nullptr},
    {C_SETGID, "SETGID", nullptr},
    {C_STICKY, "STICKY", nullptr},
    {C_OTHER_WRITABLE, "OTHER_WRITABLE", nullptr},
    {C_STICKY_OTHER_WRITABLE, "STICKY_OTHER_WRITABLE", nullptr},
    {C_CAP, "CAPABILITY", "CAP"},
    {C_MULTIHARDLINK, "MULTIHARDLINK", nullptr},
    {C_CLR_TO_EOL, "CLR_TO_EOL", nullptr},
};
static_assert(std::size(slot_keywords) == n_indicators);

// ASCII case folding, the same in every locale.
bool same_word(std::string_view a, const char *b) {
    // A slot without another name passes null here, which matches no word.
    if (!b || a.size() != strlen(b)) return false;
    return std::equal(a.begin(), a.end(), b, [](char x, char y) {
        auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        return fold(x) == fold(y);
    });
}

// The slot that WORD names, by its name, its other name or its key.
std::optional<indicator_no> slot_named(std::string_view word) {
    for (const Slot_keyword &k : slot_keywords)
        if (same_word(word, k.name) || same_word(word, k.alias) ||
            same_word(word, indicator_name[k.slot]))
            return k.slot;
    return std::nullopt;
}

// TEXT decoded as one field of VEK_COLORS (a suffix when EQUALS_END): the
// whole text must make up the field, with no syntax error.
std::optional<Colour_field> decode_field(std::string_view text, bool equals_end) {
    const std::string source(text);
    // Decoding never lengthens a text, so the size of the source is enough until the result is cut
    // to len.
    std::string bytes(source.size(), '\0');
    const char *p = source.c_str();
    char *q = bytes.data();
    std::size_t len = 0;
    // Stopping early is a failure too: an unescaped ':', a null byte or, in a suffix, '=' ends the
    // field before the text does, and would split the entry inside VEK_COLORS.
    if (!get_funky_string(&q, &p, equals_end, &len) || p != source.c_str() + source.size())
        return std::nullopt;
    bytes.resize(len);
    return Colour_field{source, bytes};
}

// The words of LINE up to a comment.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(" \t", i);
        // A '#' inside a word is kept: DIR 01#x has the value 01#x.
        if (i == std::string_view::npos || line[i] == '#') break;
        std::size_t end = line.find_first_of(" \t", i);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

bool matches(std::string_view pattern, const char *value) {
    return value && fnmatch(std::string(pattern).c_str(), value, 0) == 0;
}

// Which directives apply: those before the first run of TERM and COLORTERM
// lines, and those of a section whose run has a pattern that matches.
class Sections {
  public:
    explicit Sections(const Terminal &terminal) : terminal_(terminal) {}

    void pattern(bool of_colorterm, std::string_view glob) {
        // The first line of a run drops the outcome of the section before. Further lines can only
        // turn it on, so one matching pattern is enough.
        if (!in_run_) applies_ = false;
        in_run_ = true;
        if (matches(glob, of_colorterm ? terminal_.colorterm : terminal_.term)) applies_ = true;
    }
    // Called for each other directive.
    bool applies() {
        // Ends the run, so that the next TERM or COLORTERM line starts a new section.
        in_run_ = false;
        return applies_;
    }

  private:
    // Held by reference, so the Terminal has to outlive this object.
    const Terminal &terminal_;
    bool in_run_ = false;
    bool applies_ = true;
};

void add_rule(Colour_scheme *scheme, Suffix_rule rule) {
    // Decoded bytes are compared, so *.a and *\56a are one suffix. The old rule goes and the new
    // one is added at the end, which makes it the newest and the first to be tried.
    std::erase_if(scheme->rules,
                  [&](const Suffix_rule &r) { return r.suffix.bytes == rule.suffix.bytes; });
    scheme->rules.push_back(std::move(rule));
}

}  // namespace

const char *slot_keyword(indicator_no slot) {
    return slot_keywords[slot].name;
}

const char *database_problem_format(Database_problem problem) {
    switch (problem) {
        case Database_problem::unknown_keyword:
            return N_("unrecognized keyword %s");
        case Database_problem::missing_value:
            return N_("missing value after %s");
        case Database_problem::bad_value:
            return N_("unparsable value %s");
        case Database_problem::bad_suffix:
            return N_("unparsable suffix %s");
        case Database_problem::bad_pattern:
            return N_("invalid pattern %s");
        case Database_problem::extra_word:
            return N_("unexpected %s after the value");
    }
    abort();
}

bool read_color_database(std::string_view text, const Terminal &terminal, Colour_scheme *scheme,
                         Database_error *error) {
    *scheme = Colour_scheme{};
    Sections sections(terminal);
    std::size_t line_number = 0;
    auto fail = [&](Database_problem problem, std::string_view word) {
        *error = {line_number, problem, std::string(word)};
        return false;
    };

    while (!text.empty()) {
        // Blank and comment lines count as well, so the number matches what an editor shows.
        ++line_number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without a newline takes all that is left, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // A file written with CR LF line ends: the CR belongs to the line end.
        if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const std::vector<std::string_view> words = words_of(line);
        if (words.empty()) continue;
        const std::string_view keyword = words[0];
        const bool of_term = same_word(keyword, "TERM");
        const bool of_colorterm = same_word(keyword, "COLORTERM");
        const bool of_suffix = keyword[0] == '.' || keyword[0] == '*';
        const std::optional<indicator_no> slot = slot_named(keyword);
        if (!of_term && !of_colorterm && !of_suffix && !slot)
            return fail(Database_problem::unknown_keyword, keyword);
        if (words.size() < 2) return fail(Database_problem::missing_value, keyword);
        if (words.size() > 2) return fail(Database_problem::extra_word, words[2]);
        const std::string_view value_text = words[1];

        if (of_term || of_colorterm) {
            // fnmatch takes a C string, so a null byte would silently cut the pattern short.
            if (value_text.find('\0') != std::string_view::npos)
                return fail(Database_problem::bad_pattern, value_text);
            sections.pattern(of_colorterm, value_text);
            continue;
        }

        std::optional<Colour_field> value = decode_field(value_text, false);
        if (!value) return fail(Database_problem::bad_value, value_text);
        if (of_suffix) {
            // A leading '.' is part of the suffix and a leading '*' is not, so .gz and *.gz give
            // the same rule.
            const std::string_view suffix_text = keyword[0] == '*' ? keyword.substr(1) : keyword;
            std::optional<Colour_field> suffix = decode_field(suffix_text, true);
            if (!suffix) return fail(Database_problem::bad_suffix, keyword);
            // applies() also closes a run of patterns, so each valid suffix or slot directive has
            // to call it, whether or not it is stored.
            if (sections.applies()) add_rule(scheme, {std::move(*suffix), std::move(*value)});
        } else if (sections.applies()) {
            scheme->slots[*slot] = std::move(*value);
        }
    }
    return true;
}

std::string vek_colors_value(const Colour_scheme &scheme) {
    std::string value;
    auto add = [&value](std::string_view entry) {
        if (!value.empty()) value += ':';
        value += entry;
    };
    for (std::size_t slot = 0; slot < scheme.slots.size(); slot++)
        if (const std::optional<Colour_field> &field = scheme.slots[slot])
            add(std::string(indicator_name[slot]) + '=' + field->text);
    // The parser puts each rule at the head of its list, so the one written last is tried first
    // and later directives win.
    for (const Suffix_rule &rule : scheme.rules)
        add('*' + rule.suffix.text + '=' + rule.value.text);

    // Each piece was decoded alone; the whole must read back as vek reads it.
    Indicator_table table = builtin_indicators;
    color_ext_type *rules = nullptr;
    std::string buf(value.size(), '\0');
    const bool parsed = parse_color_value(value.c_str(), buf.data(), table, &rules);
    free_color_ext_list(&rules);
    // The fields of a scheme from read_color_database have passed the same decoder one by one, so
    // a failure here would be an error of the program and not of the input.
    if (!parsed) abort();
    return value;
}

}  // namespace vek
