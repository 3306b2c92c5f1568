// A program's options as one table, one row an option: its names, the kind
// of its argument, what it does, its lines of the help text and the words a
// shell completes for it.  getopt's short-option string and long-option
// table, the help text and the shell completions are all derived from the
// rows.
#pragma once
#include <getopt.h>

#include <climits>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// What an option takes.  Every kind but none and the optional ones
// requires an argument.
enum class Argument {
    none,
    keyword,           // one of the row's keywords, or an unambiguous abbreviation
    optional_keyword,  // the same, only after "=", or nothing
    count,             // a number, such as a width in columns
    optional_count,    // a positive decimal number, only after "=", or nothing
    size,              // a size with an optional unit
    pattern,           // a shell pattern
    time_style,        // a keyword, with "posix-" before it or not, or +FORMAT
};

constexpr int getopt_argument(Argument kind) {
    return kind == Argument::none ? no_argument
           : kind == Argument::optional_keyword || kind == Argument::optional_count
               ? optional_argument
               : required_argument;
}

// The words of a keyword argument (null-terminated, as the keyword lookup
// reads them) and what each means in a few words, for the shells that show
// a description beside each word.
struct Keywords {
    const char *const *words = nullptr;
    const char *const *descriptions = nullptr;
};

// Lines of the help text, in English: the whole text is made of translatable
// messages, each one or more rows long; `ends_message` marks a message's
// last row.
struct Help {
    const char *text;
    bool ends_message;
};
constexpr Help help(const char *text) {
    return {text, false};
}
constexpr Help help_end(const char *text) {
    return {text, true};
}

// CONTEXT is what the program's option decoding works on.
template <typename Context>
struct Option_row {
    const char *long_name;  // null for a short option alone
    char short_name;        // 0 for a long option alone
    Argument argument;
    Keywords keywords;  // for the keyword kinds
    // Applies the option; ARG is its argument, or null.
    void (*action)(Context &context, const char *arg);
    Help help;
    const char *alias = nullptr;  // a second long name meaning the same
};

// The code getopt_long returns for ROWS[I]: its short letter, or a number
// beyond every character for a long option alone.
template <typename Row>
constexpr int option_code(std::span<const Row> rows, std::size_t i) {
    return rows[i].short_name ? static_cast<unsigned char>(rows[i].short_name)
                              : CHAR_MAX + 1 + static_cast<int>(i);
}

// The row of the code getopt_long returned, or null for none (an unknown
// option or a missing argument).
template <typename Row>
const Row *row_of_code(std::span<const Row> rows, int code) {
    if (code > CHAR_MAX) {
        const std::size_t i = static_cast<std::size_t>(code - CHAR_MAX - 1);
        return i < rows.size() ? &rows[i] : nullptr;
    }
    for (const Row &row : rows)
        if (row.short_name && static_cast<unsigned char>(row.short_name) == code) return &row;
    return nullptr;
}

// Derives getopt_long's tables from ROWS: PUT_SHORT gets the characters of
// the short-option string (the letters lower-case first, then upper-case,
// then digits, each followed by ':' when it requires an argument);
// PUT_LONG gets the long options in the order of the table, which is the
// order getopt_long lists the possibilities of an ambiguous abbreviation
// in: the names of FIRST come first, in its order, then the others in row
// order, an alias after its row's name.  Allocates nothing, so that the
// tables can be made at compile time.
template <typename Row, typename Short, typename Long>
constexpr void derive_getopt(std::span<const Row> rows, std::span<const char *const> first,
                             Short put_short, Long put_long) {
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@";
    for (const char c : letters)
        for (const Row &row : rows)
            if (row.short_name == c) {
                put_short(c);
                const int has_arg = getopt_argument(row.argument);
                if (has_arg != no_argument) put_short(':');
                if (has_arg == optional_argument) put_short(':');
            }
    auto place = [&](std::size_t i) {
        const int code = option_code(rows, i), has_arg = getopt_argument(rows[i].argument);
        put_long(option{rows[i].long_name, has_arg, nullptr, code});
        if (rows[i].alias) put_long(option{rows[i].alias, has_arg, nullptr, code});
    };
    auto is_first = [first](std::string_view name) {
        for (const char *f : first)
            if (name == f) return true;
        return false;
    };
    for (const char *f : first)
        for (std::size_t i = 0; i < rows.size(); i++)
            if (rows[i].long_name && std::string_view(rows[i].long_name) == f) place(i);
    for (std::size_t i = 0; i < rows.size(); i++)
        if (rows[i].long_name && !is_first(rows[i].long_name)) place(i);
    put_long(option{nullptr, 0, nullptr, 0});
}

// The tables in fixed arrays, for N rows: made at compile time, they are
// there before any code runs.
template <std::size_t N>
struct Fixed_getopt_tables {
    char short_options[3 * N + 1] = {};
    struct option long_options[2 * N + 1] = {};
};

template <std::size_t N, typename Row>
constexpr Fixed_getopt_tables<N> fixed_getopt_tables(const Row (&rows)[N],
                                                     std::span<const char *const> first = {}) {
    Fixed_getopt_tables<N> t;
    std::size_t n_short = 0, n_long = 0;
    derive_getopt(
        std::span<const Row>(rows), first, [&](char c) { t.short_options[n_short++] = c; },
        [&](const option &o) { t.long_options[n_long++] = o; });
    return t;
}

// The same in growing containers, for the tools and tests.
struct Getopt_tables {
    std::string short_options;
    std::vector<struct option> long_options;  // ended by an all-null entry
};

template <typename Row>
Getopt_tables getopt_tables(std::span<const Row> rows, std::span<const char *const> first = {}) {
    Getopt_tables t;
    derive_getopt(
        rows, first, [&t](char c) { t.short_options += c; },
        [&t](const option &o) { t.long_options.push_back(o); });
    return t;
}

// The translatable messages of the rows' help lines, in row order.
template <typename Row>
std::vector<std::string> help_messages(std::span<const Row> rows) {
    std::vector<std::string> messages(1);
    for (const Row &row : rows) {
        messages.back() += row.help.text;
        if (row.help.ends_message) messages.emplace_back();
    }
    if (messages.back().empty()) messages.pop_back();
    return messages;
}

}  // namespace vek
