// The command-line interface as data: the option rows, getopt's tables
// derived from them, and each keyword argument's words with the parallel
// values and what each word means.  Option decoding, the help text, the
// shell-completion generator and the tests read these tables.
#pragma once
#include <getopt.h>

#include <iterator>
#include <span>

#include "option_rows.h"
#include "quotearg.h"
#include "settings.h"

namespace vek {

// What option decoding works on: the settings and what it keeps beside them.
struct Decoding;
using Option = Option_row<Decoding>;

// The rows, in the order of the help text (options.cpp).
extern const std::span<const Option> option_rows;

// getopt_long's tables, derived from the rows.
extern const char *const short_options;
extern const struct option *const long_options;

// Abbreviations that named one option before a newer option shared their
// beginning: the decoding still takes each for the option it named.
struct Kept_abbreviation {
    const char *word;    // after "--"
    const char *option;  // "--" and its name
};
inline constexpr Kept_abbreviation kept_abbreviations[] = {{"g", "--group-directories-first"},
                                                           {"he", "--help"}};

// getopt_long lists the possibilities of an ambiguous abbreviation in the
// order of its table: these options keep the order they have always had
// there, and later ones follow them in row order.
inline constexpr const char *const long_option_order[] = {
    "all",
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
    "hyperlink",
    "json",
    "zero",
    "help",
    "version",
};

// Keyword tables: the words, a null pointer, and the parallel values; then
// what each word means, in a few words, for the shells that show a
// description beside each word (a description holds no "+": fish would offer
// its word for a typed "+FORMAT").
inline constexpr const char *const format_args[] = {
    "verbose", "long", "commas", "horizontal", "across", "vertical", "single-column", nullptr};
inline constexpr Format format_types[] = {
    Format::long_format, Format::long_format,   Format::with_commas, Format::horizontal,
    Format::horizontal,  Format::many_per_line, Format::one_per_line};
inline constexpr const char *const format_descriptions[] = {
    "long listing format (-l)",   "long listing format (-l)",   "names separated by commas (-m)",
    "columns filled across (-x)", "columns filled across (-x)", "columns filled downwards (-C)",
    "one name per line (-1)"};

inline constexpr const char *const sort_args[] = {"none",      "time",    "size",
                                                  "extension", "version", nullptr};
inline constexpr Sort_type sort_types[] = {Sort_type::sort_none, Sort_type::sort_time,
                                           Sort_type::sort_size, Sort_type::sort_extension,
                                           Sort_type::sort_version};
inline constexpr const char *const sort_descriptions[] = {
    "directory order (-U)", "by time, newest first (-t)", "by size, largest first (-S)",
    "by extension (-X)", "by version numbers in names (-v)"};

inline constexpr const char *const time_args[] = {"atime", "access", "use",
                                                  "ctime", "status", nullptr};
inline constexpr Time_type time_types[] = {Time_type::time_atime, Time_type::time_atime,
                                           Time_type::time_atime, Time_type::time_ctime,
                                           Time_type::time_ctime};
inline constexpr const char *const time_descriptions[] = {
    "time of last access (-u)", "time of last access (-u)", "time of last access (-u)",
    "time of last status change (-c)", "time of last status change (-c)"};

inline constexpr const char *const color_args[] = {"always", "yes",  "force", "never",  "no",
                                                   "none",   "auto", "tty",   "if-tty", nullptr};
inline constexpr Color_type color_types[] = {
    Color_type::color_always, Color_type::color_always, Color_type::color_always,
    Color_type::color_never,  Color_type::color_never,  Color_type::color_never,
    Color_type::color_if_tty, Color_type::color_if_tty, Color_type::color_if_tty};
inline constexpr const char *const color_descriptions[] = {"always colour",
                                                           "always colour",
                                                           "always colour",
                                                           "never colour",
                                                           "never colour",
                                                           "never colour",
                                                           "colour only on a terminal",
                                                           "colour only on a terminal",
                                                           "colour only on a terminal"};
// --hyperlink takes the words of --color.
inline constexpr const char *const hyperlink_descriptions[] = {"always link names",
                                                               "always link names",
                                                               "always link names",
                                                               "never link names",
                                                               "never link names",
                                                               "never link names",
                                                               "link names only on a terminal",
                                                               "link names only on a terminal",
                                                               "link names only on a terminal"};
// --icons takes the words of --color.
inline constexpr const char *const icons_descriptions[] = {
    "always show icons",        "always show icons",        "always show icons",
    "never show icons",         "never show icons",         "never show icons",
    "icons only on a terminal", "icons only on a terminal", "icons only on a terminal"};

inline constexpr const char *const indicator_style_args[] = {"none", "slash", "file-type",
                                                             "classify", nullptr};
inline constexpr Indicator_style indicator_style_types[] = {
    Indicator_style::none, Indicator_style::slash, Indicator_style::file_type,
    Indicator_style::classify};
inline constexpr const char *const indicator_style_descriptions[] = {
    "no indicator", "/ after directories (-p)", "indicators except * (--file-type)",
    "one of */=>@| (-F)"};

// The words are those of the quoting library (quoting_style_args).
inline constexpr const char *const quoting_style_descriptions[] = {
    "names as they are (-N)",
    "quoted for the shell where needed",
    "always quoted for the shell",
    "C string in double quotes (-Q)",
    "C string where needed",
    "C escapes without quotes (-b)",
    "in the quotation marks of the locale",
    "C escapes in the quotation marks of the locale"};

inline constexpr const char *const time_style_args[] = {"full-iso", "long-iso", "iso",
                                                        "locale",   "relative", nullptr};
inline constexpr Time_style time_style_types[] = {
    Time_style::full_iso_time_style, Time_style::long_iso_time_style, Time_style::iso_time_style,
    Time_style::locale_time_style, Time_style::relative_time_style};
// A "posix-" word is described by the word it is made from.
inline constexpr const char *const time_style_descriptions[] = {
    "2026-03-02 09:15:42.500000000 and the offset from UTC", "2026-03-02 09:15",
    "03-02 09:15, older files 2026-03-02", "the format of the locale", "5 minutes ago, in 3 days"};

// Every word is described.
static_assert(std::size(format_descriptions) == std::size(format_args) - 1);
static_assert(std::size(sort_descriptions) == std::size(sort_args) - 1);
static_assert(std::size(time_descriptions) == std::size(time_args) - 1);
static_assert(std::size(color_descriptions) == std::size(color_args) - 1);
static_assert(std::size(hyperlink_descriptions) == std::size(color_args) - 1);
static_assert(std::size(icons_descriptions) == std::size(color_args) - 1);
static_assert(std::size(indicator_style_descriptions) == std::size(indicator_style_args) - 1);
static_assert(std::size(quoting_style_descriptions) == std::size(quoting_style_args) - 1);
static_assert(std::size(time_style_descriptions) == std::size(time_style_args) - 1);

}  // namespace vek
