// Colour databases, the text that chromset turns into a value of VEK_COLORS:
// one directive a line, "#" starting a comment at the start of a word, words
// separated by blanks. "KEYWORD VALUE" sets a slot of the colour table (the
// keyword is a slot's name or its two-letter key, in any case), ".SUFFIX
// VALUE" and "*SUFFIX VALUE" add a suffix rule, and a run of "TERM GLOB" and
// "COLORTERM GLOB" lines starts a section whose directives apply only when
// the terminal matches one of the run's patterns. Values and suffixes are
// kept as written, in the escape language of VEK_COLORS, and checked with
// vek's own decoder; later directives win.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour_value.h"

namespace vek {

// A slot's value or a suffix rule's suffix: as written, and decoded.
struct Colour_field {
    std::string text;
    std::string bytes;
    bool operator==(const Colour_field &) const = default;
};

struct Suffix_rule {
    Colour_field suffix;  // what follows the '*' of the rule in VEK_COLORS
    Colour_field value;
};

// What a database sets for one terminal.
struct Colour_scheme {
    std::array<std::optional<Colour_field>, n_indicators> slots;
    // The rules in force, oldest first; no two have the same decoded suffix.
    std::vector<Suffix_rule> rules;
};

// The terminal that sections are matched against: the values of TERM and
// COLORTERM, null when unset.
struct Terminal {
    const char *term;
    const char *colorterm;
};

enum class Database_problem {
    unknown_keyword,
    missing_value,
    bad_value,    // a value vek cannot parse
    bad_suffix,   // a suffix vek cannot parse
    bad_pattern,  // a pattern with a null byte
    extra_word,
};

struct Database_error {
    std::size_t line;  // counted from 1
    Database_problem problem;
    std::string word;  // the word at fault
};

// Reads the database TEXT into *SCHEME for TERMINAL. Every directive is
// checked, also in sections that do not apply; the first bad one is
// described in *ERROR and the result is false.
bool read_color_database(std::string_view text, const Terminal &terminal, Colour_scheme *scheme,
                         Database_error *error);

// The message for PROBLEM, untranslated, with one %s for the word at fault.
const char *database_problem_format(Database_problem problem);

// The name of SLOT in a database, such as "DIR" or "NORMAL".
const char *slot_keyword(indicator_no slot);

// The value of VEK_COLORS that sets what SCHEME sets: the slots in table
// order, then the suffix rules, oldest first. vek parses it without a
// diagnostic.
std::string vek_colors_value(const Colour_scheme &scheme);

// The built-in database, a commented file.
extern const std::string_view builtin_color_database;

}  // namespace vek
